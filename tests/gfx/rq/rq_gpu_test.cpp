// The ray-query layer on the GPU: structures built through its command lists and traversed
// by the GLSL ray queries (one ray at a time, and four from one origin) give the CPU
// traversal's answers over the same memory, and the brute-force ones; a refitted structure
// answers like a fresh build of the moved geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/rq/rq_device.h"
#include "tests/gfx/gpu_fixture.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/rq/rq_soup.h"

using namespace rq_test;

namespace {

// One ray per thread: origin and tMin, direction and tMax, mask; out the closest hit's t, u, v,
// primitive, geometry, instance index and id, and both answers.
const char* const kRayKernel = R"(
layout(local_size_x = 64) in;
struct TestRay { vec4 o; vec4 d; uvec4 m; };
struct TestOut { vec4 tuv; uvec4 ids; uvec4 flags; };
layout(std430, binding = 20) readonly buffer Rays { TestRay rays[]; };
layout(std430, binding = 21) writeonly buffer Outs { TestOut outs[]; };
layout(location = 50) uniform uint structure;
layout(location = 51) uniform uint rayCount;
void RQTestRays() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= rayCount) return;
    TestRay r = rays[i];
    RqHit h;
    bool closest = rayQueryClosest(structure, r.o.xyz, r.d.xyz, r.o.w, r.d.w, r.m.x, h);
    bool any = rayQueryAny(structure, r.o.xyz, r.d.xyz, r.o.w, r.d.w, r.m.x);
    outs[i].tuv = vec4(h.t, h.bary, 0.0);
    outs[i].ids = uvec4(h.primitive, h.geometry, h.instanceIndex, h.instanceId);
    outs[i].flags = uvec4(closest ? 1u : 0u, any ? 1u : 0u, 0u, 0u);
}
)";

// Four rays from the first one's origin with its reach and mask: which of them hit anything.
const char* const kBundleKernel = R"(
layout(local_size_x = 64) in;
struct TestRay { vec4 o; vec4 d; uvec4 m; };
layout(std430, binding = 20) readonly buffer Rays { TestRay rays[]; };
layout(std430, binding = 21) writeonly buffer Outs { uvec4 outs[]; };
layout(location = 50) uniform uint structure;
layout(location = 51) uniform uint rayCount;
void RQTestBundles() {
    uint i = gl_GlobalInvocationID.x;
    if (4u * i + 3u >= rayCount) return;
    TestRay r = rays[4u * i];
    mat4x3 d = mat4x3(r.d.xyz, rays[4u * i + 1u].d.xyz, rays[4u * i + 2u].d.xyz, rays[4u * i + 3u].d.xyz);
    outs[i] = uvec4(rayQueryAny4(structure, r.o.xyz, d, r.o.w, r.d.w, r.m.x));
}
)";

struct GpuRay {
    float o[4], d[4];
    uint32_t m[4];
};
struct GpuOut {
    float tuv[4];
    uint32_t ids[4];
    uint32_t flags[4];
};

struct LayerFixture {
    Gfx& g = sharedGfx();
    RqDevice dev;
    RqQueue queue;
    RqCommandAllocator alloc;
    RqCommandList list;
    std::vector<RqResource*> owned;
    uint32_t kernel = 0, bundleKernel = 0;

    LayerFixture() {
        std::string why;
        EXPECT_TRUE(dev.create(g.context, false, why)) << why;
        queue.device = &dev;
        list.device = &dev;
        std::string log;
        kernel = rqCompileCompute("", kRayKernel, "RQTestRays", log);
        bundleKernel = rqCompileCompute("", kBundleKernel, "RQTestBundles", log);
        EXPECT_NE(kernel, 0u) << log;
        EXPECT_NE(bundleKernel, 0u) << log;
    }
    ~LayerFixture() {
        for (RqResource*& r : owned) dev.release(r);
        if (kernel) glDeleteProgram(kernel);
        if (bundleKernel) glDeleteProgram(bundleKernel);
        dev.destroy();
    }
    RqResource* keep(RqResource* r) {
        EXPECT_NE(r, nullptr);
        owned.push_back(r);
        return r;
    }
    RqResource* upload(const void* data, size_t bytes) {
        RqResource* r = keep(dev.createBuffer(std::max<size_t>(bytes, 4), RqHeap::Upload, 0, RqState::GenericRead));
        std::memcpy(r->mapped, data, bytes);
        return r;
    }
    // A default buffer filled through an upload buffer (shaders may write it when uav is set).
    RqResource* filled(const void* data, size_t bytes, bool uav) {
        RqResource* src = upload(data, bytes);
        RqResource* dst = keep(dev.createBuffer(std::max<size_t>(bytes, 4), RqHeap::Default,
                                                uav ? kRqAllowUnorderedAccess : 0, RqState::CopyDest));
        list.reset(alloc);
        list.copyBufferRegion(dst, 0, src, 0, bytes);
        EXPECT_EQ(list.close(), 0u);
        queue.execute(list);
        return dst;
    }
    // A soup's triangles as one geometry (its vertices writable by shaders when uav is set).
    RqGeometryDesc soupGeometry(const Soup& soup, bool uav) {
        RqGeometryDesc geo;
        geo.vertexBuffer = filled(soup.positions.data(), soup.positions.size() * sizeof(Vec3), uav);
        geo.vertexCount = uint32_t(soup.positions.size());
        geo.indexBuffer = filled(soup.indices.data(), soup.indices.size() * 4, false);
        geo.indexCount = uint32_t(soup.indices.size());
        return geo;
    }
    // A structure from inputs: its buffer and scratch sized by the prebuild query.
    RqResource* build(const RqBuildInputs& in, RqResource** scratchOut = nullptr) {
        RqPrebuildInfo info = dev.prebuildInfo(in);
        RqResource* dest = keep(dev.createBuffer(info.resultSize, RqHeap::Default, kRqAllowUnorderedAccess,
                                                 RqState::AccelerationStructure));
        RqResource* scratch = keep(dev.createBuffer(std::max(info.scratchSize, info.updateScratchSize), RqHeap::Default,
                                                    kRqAllowUnorderedAccess, RqState::UnorderedAccess));
        RqBuildDesc d;
        d.inputs = in;
        d.dest = dest;
        d.scratch = scratch;
        list.reset(alloc);
        list.buildStructure(d);
        list.barrier();
        EXPECT_EQ(list.close(), 0u);
        queue.execute(list);
        if (scratchOut) *scratchOut = scratch;
        return dest;
    }
    // The structure memory as the GPU holds it.
    std::vector<uint8_t> memory() {
        std::vector<uint8_t> m(size_t(dev.memorySize));
        glGetNamedBufferSubData(dev.memory, 0, GLsizeiptr(m.size()), m.data());
        return m;
    }
    // Runs `program` over the rays; `outBytes` of results per ray (or per four rays).
    std::vector<uint8_t> run(uint32_t program, uint32_t structure, const std::vector<RqRay>& rays, size_t outBytes,
                             size_t threads) {
        std::vector<GpuRay> in;
        for (const RqRay& r : rays)
            in.push_back({{r.origin.x, r.origin.y, r.origin.z, r.tMin}, {r.dir.x, r.dir.y, r.dir.z, r.tMax}, {r.mask, 0, 0, 0}});
        GLuint b[2];
        glCreateBuffers(2, b);
        glNamedBufferStorage(b[0], GLsizeiptr(in.size() * sizeof(GpuRay)), in.data(), 0);
        glNamedBufferStorage(b[1], GLsizeiptr(threads * outBytes), nullptr, 0);
        glUseProgram(program);
        glBindTextureUnit(kRqMemoryUnit, dev.memoryTexels);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 20, b[0]);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 21, b[1]);
        glProgramUniform1ui(program, 50, structure / 16);
        glProgramUniform1ui(program, 51, GLuint(in.size()));
        glDispatchCompute(GLuint((threads + 63) / 64), 1, 1);
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        glUseProgram(0);
        std::vector<uint8_t> out(threads * outBytes);
        glGetNamedBufferSubData(b[1], 0, GLsizeiptr(out.size()), out.data());
        glDeleteBuffers(2, b);
        return out;
    }
    std::vector<GpuOut> trace(uint32_t structure, const std::vector<RqRay>& rays) {
        std::vector<uint8_t> bytes = run(kernel, structure, rays, sizeof(GpuOut), rays.size());
        std::vector<GpuOut> out(rays.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
};

// The GPU's answers equal the CPU's over the same memory.
void expectSameAnswers(LayerFixture& f, uint32_t structure, const std::vector<RqRay>& rays, int minHits) {
    std::vector<GpuOut> gpu = f.trace(structure, rays);
    std::vector<uint8_t> mem = f.memory();
    int hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        RqHit h;
        bool cpu = rqTraceClosest(mem.data(), structure, rays[i], h);
        ASSERT_EQ(gpu[i].flags[0], cpu ? 1u : 0u) << "ray " << i;
        ASSERT_EQ(gpu[i].flags[1], cpu ? 1u : 0u) << "ray " << i;
        if (!cpu) continue;
        ++hits;
        EXPECT_NEAR(gpu[i].tuv[0], h.t, 1e-4f) << "ray " << i;
        EXPECT_EQ(gpu[i].ids[0], h.primitive) << "ray " << i;
        EXPECT_EQ(gpu[i].ids[1], h.geometry) << "ray " << i;
        EXPECT_EQ(gpu[i].ids[2], h.instanceIndex) << "ray " << i;
        EXPECT_EQ(gpu[i].ids[3], h.instanceId) << "ray " << i;
    }
    EXPECT_GE(hits, minHits);
}

// Four rays at a time from one origin, reach and mask: each answers as a ray of its own.
void expectSameBundleAnswers(LayerFixture& f, uint32_t structure, std::vector<RqRay> rays) {
    for (size_t i = 0; i < rays.size(); ++i) {
        const RqRay& lead = rays[i / 4 * 4];
        rays[i].origin = lead.origin;
        rays[i].tMin = lead.tMin;
        rays[i].tMax = std::min(lead.tMax, 2.5f);
        rays[i].mask = lead.mask;
    }
    std::vector<uint8_t> bytes = f.run(f.bundleKernel, structure, rays, 16, rays.size() / 4);
    std::vector<uint8_t> mem = f.memory();
    int hits = 0;
    for (size_t i = 0; i + 3 < rays.size(); ++i) {
        uint32_t got;
        std::memcpy(&got, &bytes[(i / 4) * 16 + (i % 4) * 4], 4);
        bool want = rqTraceAny(mem.data(), structure, rays[i]);
        ASSERT_EQ(got, want ? 1u : 0u) << "ray " << i;
        hits += want;
    }
    EXPECT_GT(hits, int(rays.size() / 40));
}

}  // namespace

TEST(RqGpu, TopAndBottomLevelsTraceAsOnTheCpu) {
    LayerFixture f;
    Rand r(5);
    Soup soups[2] = {randomSoup(r, 2000, 3), randomSoup(r, 300, 1)};
    RqResource* blas[2];
    RqBox bounds[2];
    for (int i = 0; i < 2; ++i) {
        RqGeometryDesc geo = f.soupGeometry(soups[i], false);
        RqBuildInputs in;
        in.geometries = &geo;
        in.geometryCount = 1;
        in.flags = kRqBuildPreferFastTrace;
        blas[i] = f.build(in);
        bounds[i] = f.dev.structures[blas[i]->address].bounds;
        EXPECT_FALSE(bounds[i].empty());
    }
    // The bottom level alone, then 40 instances of both with masks.
    expectSameAnswers(f, uint32_t(blas[0]->address), randomRays(r, 2000, 3), 200);

    std::vector<RqInstanceDesc> descs;
    for (int k = 0; k < 40; ++k) {
        RqInstanceDesc d{};
        rowsOf(0.7f * float(k), 0.6f + 0.05f * float(k % 9), {float(k % 8) * 4.0f - 14, float(k / 8) * 3.0f - 6, 0},
               d.transform);
        d.idAndMask = uint32_t(500 + k) | (uint32_t(1 + k % 3) << 24);
        d.contributionAndFlags = kRqInstanceCullDisable << 24;
        d.structure = k == 7 ? 0 : blas[k % 2]->address;
        descs.push_back(d);
    }
    RqBuildInputs top;
    top.topLevel = true;
    top.instances = f.upload(descs.data(), descs.size() * sizeof(RqInstanceDesc));
    top.instanceCount = uint32_t(descs.size());
    RqResource* tlas = f.build(top);
    std::vector<RqRay> rays = randomRays(r, 3000, 14);
    for (size_t i = 0; i < rays.size(); ++i) rays[i].mask = uint32_t(1 + i % 3);
    expectSameAnswers(f, uint32_t(tlas->address), rays, 300);
    expectSameBundleAnswers(f, uint32_t(tlas->address), rays);
    expectSameBundleAnswers(f, uint32_t(blas[0]->address), randomRays(r, 2000, 3));

    // And the brute-force answer over the instances with the ray's mask.
    std::vector<uint8_t> mem = f.memory();
    for (size_t i = 0; i < 300; ++i) {
        float best = rays[i].tMax;
        bool any = false;
        for (int k = 0; k < 40; ++k) {
            if (k == 7 || !((1u + uint32_t(k % 3)) & rays[i].mask)) continue;
            float inv[12];
            rqInvertRows(descs[size_t(k)].transform, inv);
            const Vec3& o = rays[i].origin;
            const Vec3& d = rays[i].dir;
            Vec3 lo{inv[0] * o.x + inv[1] * o.y + inv[2] * o.z + inv[3], inv[4] * o.x + inv[5] * o.y + inv[6] * o.z + inv[7],
                    inv[8] * o.x + inv[9] * o.y + inv[10] * o.z + inv[11]};
            Vec3 ld{inv[0] * d.x + inv[1] * d.y + inv[2] * d.z, inv[4] * d.x + inv[5] * d.y + inv[6] * d.z,
                    inv[8] * d.x + inv[9] * d.y + inv[10] * d.z};
            float t;
            if (bruteClosest(soups[k % 2], lo, ld, rays[i].tMin, best, t)) {
                best = t;
                any = true;
            }
        }
        RqHit h;
        ASSERT_EQ(rqTraceClosest(mem.data(), uint32_t(tlas->address), rays[i], h), any) << "ray " << i;
        if (any) {
            EXPECT_NEAR(h.t, best, 1e-4f);
        }
    }
}

TEST(RqGpu, ARefittedStructureAnswersLikeAFreshBuildOfTheMovedGeometry) {
    LayerFixture f;
    Rand r(9);
    Soup soup = randomSoup(r, 1500, 2);
    // Vertices that shaders may write: the build reads them back from the GPU.
    RqGeometryDesc geo = f.soupGeometry(soup, true);
    RqBuildInputs in;
    in.geometries = &geo;
    in.geometryCount = 1;
    in.flags = kRqBuildAllowUpdate | kRqBuildPreferFastBuild;
    RqResource* scratch = nullptr;
    RqResource* blas = f.build(in, &scratch);

    // The geometry moves: every vertex stretched and bent, as skinning would.
    Soup moved = soup;
    for (Vec3& p : moved.positions) p = {p.x * 1.3f + 0.2f * p.y * p.y, p.y + 0.5f * std::sin(p.x), p.z * 0.8f - 1};
    glNamedBufferSubData(geo.vertexBuffer->name, 0, GLsizeiptr(moved.positions.size() * sizeof(Vec3)),
                         moved.positions.data());
    RqBuildDesc d;
    d.inputs = in;
    d.inputs.flags |= kRqBuildPerformUpdate;
    d.dest = blas;
    d.source = blas;
    d.scratch = scratch;
    f.list.reset(f.alloc);
    f.list.buildStructure(d);
    f.list.barrier();
    ASSERT_EQ(f.list.close(), 0u);
    f.queue.execute(f.list);

    // A top level over it, as the frame's moving objects are traced.
    RqInstanceDesc inst{};
    rowsOf(0, 1, {0, 0, 0}, inst.transform);
    inst.idAndMask = 3u << 24;
    inst.structure = blas->address;
    RqBuildInputs top;
    top.topLevel = true;
    top.instances = f.upload(&inst, sizeof inst);
    top.instanceCount = 1;
    RqResource* tlas = f.build(top);

    std::vector<RqRay> rays = randomRays(r, 2000, 3);
    RqGeometryView fresh = moved.view();
    std::vector<uint8_t> blob;
    rqBuildBottom(&fresh, 1, false, blob);
    Memory cpu;
    uint32_t at = cpu.place(blob);
    for (uint32_t structure : {uint32_t(blas->address), uint32_t(tlas->address)}) {
        std::vector<GpuOut> gpu = f.trace(structure, rays);
        int hits = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            RqHit h;
            bool want = rqTraceClosest(cpu.bytes.data(), at, rays[i], h);
            ASSERT_EQ(gpu[i].flags[0], want ? 1u : 0u) << "ray " << i;
            ASSERT_EQ(gpu[i].flags[1], want ? 1u : 0u) << "ray " << i;
            if (!want) continue;
            ++hits;
            EXPECT_NEAR(gpu[i].tuv[0], h.t, 1e-4f) << "ray " << i;
        }
        EXPECT_GT(hits, 200);
    }
}

// The array that an unbounded range of texture views becomes is made again only when the range
// names other textures or one of them was written: other views written around it, or the
// same views written again, as every frame writes its table, leave it as it is.
TEST(RqGpu, TheTextureArrayIsMadeAgainOnlyWhenATextureItHoldsChanges) {
    LayerFixture f;
    RqDescriptorHeap heap;
    f.dev.createDescriptorHeap(heap, 80);
    std::vector<RqFootprint> prints;
    // A 4 x 4 texture of one colour, written through the command list.
    auto fill = [&](RqResource* t, uint8_t r, uint8_t g, uint8_t b) {
        uint64_t bytes = f.dev.footprints(t->width, t->height, 1, prints);
        RqResource* up = f.keep(f.dev.createBuffer(bytes, RqHeap::Upload, 0, RqState::GenericRead));
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                uint8_t* p = up->mapped + prints[0].offset + size_t(y) * prints[0].rowPitch + size_t(x) * 4;
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        f.list.reset(f.alloc);
        f.list.copyBufferToTexture(t, 0, up, prints[0]);
        ASSERT_EQ(f.list.close(), 0u);
        f.queue.execute(f.list);
    };
    auto texture = [&](uint8_t r, uint8_t g, uint8_t b) {
        RqResource* t = f.keep(f.dev.createTexture(4, 4, 1, GL_SRGB8_ALPHA8, 0));
        fill(t, r, g, b);
        return t;
    };
    auto viewOf = [](RqResource* t) {
        RqDescriptor d;
        d.kind = RqView::Texture;
        d.resource = t;
        return d;
    };
    // Layer `layer`'s texel at the centre, as stored.
    auto texel = [&](uint32_t array, int layer) {
        uint8_t px[4] = {};
        glGetTextureSubImage(array, 0, 128, 128, layer, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, px);
        return std::vector<int>{px[0], px[1], px[2]};
    };
    RqResource* red = texture(200, 10, 10);
    RqResource* green = texture(10, 200, 10);
    f.dev.writeDescriptor(heap, 64, viewOf(red));
    f.dev.writeDescriptor(heap, 65, viewOf(green));
    uint32_t array = rqTextureArray(f.dev, heap, 64);
    EXPECT_EQ(heap.arrayBuilds, 1u);
    EXPECT_EQ(texel(array, 1), (std::vector<int>{10, 200, 10}));

    // A frame's table: other texture views, and the same ones again.
    f.dev.writeDescriptor(heap, 5, viewOf(texture(1, 2, 3)));
    f.dev.writeDescriptor(heap, 6, viewOf(green));
    f.dev.writeDescriptor(heap, 64, viewOf(red));
    EXPECT_EQ(rqTextureArray(f.dev, heap, 64), array);
    EXPECT_EQ(heap.arrayBuilds, 1u) << "nothing it holds changed";

    // A texture it holds is written: the array follows.
    fill(green, 10, 10, 200);
    array = rqTextureArray(f.dev, heap, 64);
    EXPECT_EQ(heap.arrayBuilds, 2u);
    EXPECT_EQ(texel(array, 1), (std::vector<int>{10, 10, 200}));
    // The range names another texture, or one more.
    f.dev.writeDescriptor(heap, 64, viewOf(green));
    array = rqTextureArray(f.dev, heap, 64);
    EXPECT_EQ(heap.arrayBuilds, 3u);
    EXPECT_EQ(texel(array, 0), (std::vector<int>{10, 10, 200}));
    f.dev.writeDescriptor(heap, 66, viewOf(red));
    array = rqTextureArray(f.dev, heap, 64);
    EXPECT_EQ(heap.arrayBuilds, 4u);
    EXPECT_EQ(texel(array, 2), (std::vector<int>{200, 10, 10}));
    EXPECT_EQ(rqTextureArray(f.dev, heap, 64), array);
    EXPECT_EQ(heap.arrayBuilds, 4u);
    f.dev.destroyDescriptorHeap(heap);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Dispatches of one pipeline recorded one after another with only their root constants
// between them run as one row; each thread still sees its own dispatch's constants and its
// place in that dispatch, and what comes after the row sees the last constants set.
TEST(RqGpu, ARowOfDispatchesRunsAsOneWithEachDispatchsConstants) {
    LayerFixture f;
    const char* kernel = R"(
layout(local_size_x = 64) in;
layout(std430, binding = 24) buffer Out { uint words[]; };
void RQTestRow() {
    uint i = RQ_THREAD_ID;
    if (i < rqRootConstant(2u)) words[rqRootConstant(1u) + i] += rqRootConstant(0u) * 1000u + i;
}
)";
    RqRootSignature sig;
    RqParameter constants;
    constants.kind = RqParam::Constants;
    constants.constants = 3;
    RqParameter table;
    table.ranges = {{true, 1, 0, 0}};
    sig.params = {constants, table};
    ASSERT_TRUE(f.dev.createRootSignature(sig));
    RqPipeline pipe;
    std::string log;
    ASSERT_TRUE(f.dev.createPipeline(pipe, sig, "", kernel, "RQTestRow", log)) << log;
    EXPECT_NE(pipe.rowProgram, 0u);
    const uint32_t words = 1024;
    std::vector<uint32_t> zero(words, 0);
    RqResource* out = f.filled(zero.data(), zero.size() * 4, true);
    RqDescriptorHeap heap;
    f.dev.createDescriptorHeap(heap, 4);
    RqDescriptor view;
    view.kind = RqView::RawBufferUav;
    view.resource = out;
    view.count = words;
    f.dev.writeDescriptor(heap, 0, view);

    // Dispatch k writes k * 1000 + i at first + i for i below its count; the row is the first
    // four, the barrier ends it.
    struct Run {
        uint32_t k, first, count;
    };
    const Run runs[] = {{1, 0, 10}, {2, 100, 64}, {3, 200, 130}, {4, 400, 1}, {5, 600, 70}};
    f.list.reset(f.alloc);
    f.list.setDescriptorHeap(&heap);
    f.list.setRootSignature(&sig);
    f.list.setPipeline(&pipe);
    f.list.setRootTable(1, 0);
    for (const Run& r : runs) {
        if (r.k == 5) f.list.barrier();
        const uint32_t c[3] = {r.k, r.first, r.count};
        f.list.setRootConstants(0, c, 3);
        f.list.dispatch((r.count + 63) / 64, 1, 1);
    }
    // No new constants: dispatch 5's again, adding to what it wrote.
    f.list.barrier();
    f.list.dispatch(2, 1, 1);
    ASSERT_EQ(f.list.close(), 0u);
    f.queue.execute(f.list);

    std::vector<uint32_t> want(words, 0);
    for (const Run& r : runs)
        for (uint32_t i = 0; i < r.count; ++i) want[r.first + i] += r.k * 1000 + i;
    for (uint32_t i = 0; i < 70; ++i) want[600 + i] += 5000 + i;
    std::vector<uint32_t> got(words);
    glGetNamedBufferSubData(out->name, 0, GLsizeiptr(words * 4), got.data());
    for (uint32_t i = 0; i < words; ++i) ASSERT_EQ(got[i], want[i]) << "word " << i;
    f.dev.destroyDescriptorHeap(heap);
    f.dev.destroyPipeline(pipe);
    f.dev.destroyRootSignature(sig);
}

// Bottom levels updated side by side in one run (their vertices in one buffer, one of them
// in another) each answer like a fresh build of their moved geometry.
TEST(RqGpu, UpdatesInOneRunRefitEveryStructureToItsOwnGeometry) {
    LayerFixture f;
    Rand r(17);
    const int kParts = 3;
    Soup soups[kParts] = {randomSoup(r, 400, 2), randomSoup(r, 90, 1), randomSoup(r, 700, 2)};
    // Parts 0 and 1 share one vertex and one index buffer, part 2 has its own.
    std::vector<Vec3> shared = soups[0].positions;
    shared.insert(shared.end(), soups[1].positions.begin(), soups[1].positions.end());
    std::vector<uint32_t> sharedIndices = soups[0].indices;
    sharedIndices.insert(sharedIndices.end(), soups[1].indices.begin(), soups[1].indices.end());
    RqResource* vb[2] = {f.filled(shared.data(), shared.size() * sizeof(Vec3), true),
                         f.filled(soups[2].positions.data(), soups[2].positions.size() * sizeof(Vec3), true)};
    RqResource* ib[2] = {f.filled(sharedIndices.data(), sharedIndices.size() * 4, false),
                         f.filled(soups[2].indices.data(), soups[2].indices.size() * 4, false)};
    RqGeometryDesc geo[kParts];
    for (int p = 0; p < kParts; ++p) {
        geo[p].vertexBuffer = vb[p / 2];
        geo[p].indexBuffer = ib[p / 2];
        geo[p].vertexOffset = p == 1 ? soups[0].positions.size() * sizeof(Vec3) : 0;
        geo[p].indexOffset = p == 1 ? soups[0].indices.size() * 4 : 0;
        geo[p].vertexCount = uint32_t(soups[p].positions.size());
        geo[p].indexCount = uint32_t(soups[p].indices.size());
    }
    RqResource* blas[kParts];
    RqResource* scratch[kParts];
    for (int p = 0; p < kParts; ++p) {
        RqBuildInputs in;
        in.geometries = &geo[p];
        in.geometryCount = 1;
        in.flags = kRqBuildAllowUpdate | kRqBuildPreferFastBuild;
        blas[p] = f.build(in, &scratch[p]);
    }
    // Each part moves its own way.
    Soup moved[kParts] = {soups[0], soups[1], soups[2]};
    for (int p = 0; p < kParts; ++p)
        for (Vec3& v : moved[p].positions)
            v = {v.x * (1.1f + 0.2f * float(p)) + 0.3f * v.y, v.y + 0.4f * std::sin(v.x + float(p)), v.z - float(p)};
    std::vector<Vec3> movedShared = moved[0].positions;
    movedShared.insert(movedShared.end(), moved[1].positions.begin(), moved[1].positions.end());
    glNamedBufferSubData(vb[0]->name, 0, GLsizeiptr(movedShared.size() * sizeof(Vec3)), movedShared.data());
    glNamedBufferSubData(vb[1]->name, 0, GLsizeiptr(moved[2].positions.size() * sizeof(Vec3)),
                         moved[2].positions.data());
    f.list.reset(f.alloc);
    for (int p = 0; p < kParts; ++p) {
        RqBuildDesc d;
        d.inputs.geometries = &geo[p];
        d.inputs.geometryCount = 1;
        d.inputs.flags = kRqBuildAllowUpdate | kRqBuildPreferFastBuild | kRqBuildPerformUpdate;
        d.dest = d.source = blas[p];
        d.scratch = scratch[p];
        f.list.buildStructure(d);
    }
    f.list.barrier();
    ASSERT_EQ(f.list.close(), 0u);
    f.queue.execute(f.list);

    std::vector<RqRay> rays = randomRays(r, 1500, 3);
    for (int p = 0; p < kParts; ++p) {
        SCOPED_TRACE(p);
        RqGeometryView fresh = moved[p].view();
        std::vector<uint8_t> blob;
        rqBuildBottom(&fresh, 1, false, blob);
        Memory cpu;
        uint32_t at = cpu.place(blob);
        std::vector<GpuOut> gpu = f.trace(uint32_t(blas[p]->address), rays);
        int hits = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            RqHit h;
            bool want = rqTraceClosest(cpu.bytes.data(), at, rays[i], h);
            ASSERT_EQ(gpu[i].flags[0], want ? 1u : 0u) << "ray " << i;
            if (!want) continue;
            ++hits;
            EXPECT_NEAR(gpu[i].tuv[0], h.t, 1e-4f) << "ray " << i;
            EXPECT_EQ(gpu[i].ids[0], h.primitive) << "ray " << i;
        }
        EXPECT_GT(hits, 50);
    }
}

// A texture much wider than high keeps every row of its level in the array: sampled through
// the layer table at the middle of its cells (2 rows by 8 columns), wrapping round, it shows
// each cell's own colour.
TEST(RqGpu, ALongTextureShowsEveryRowAndColumnThroughTheLayerTable) {
    LayerFixture f;
    const int w = 1024, h = 64;
    RqResource* banner = f.keep(f.dev.createTexture(w, h, 11, GL_SRGB8_ALPHA8, 0));
    std::vector<RqFootprint> prints;
    uint64_t bytes = f.dev.footprints(w, h, 1, prints);
    RqResource* up = f.keep(f.dev.createBuffer(bytes, RqHeap::Upload, 0, RqState::GenericRead));
    auto red = [](int x) { return (x / 8) % 2 ? 255 : 0; };
    auto green = [](int y) { return (y / 2) % 2 ? 255 : 0; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = up->mapped + size_t(y) * prints[0].rowPitch + size_t(x) * 4;
            p[0] = uint8_t(red(x)), p[1] = uint8_t(green(y)), p[2] = 0, p[3] = 255;
        }
    f.list.reset(f.alloc);
    f.list.copyBufferToTexture(banner, 0, up, prints[0]);
    ASSERT_EQ(f.list.close(), 0u);
    f.queue.execute(f.list);
    // The rest of the chain as the tracer makes it.
    glGenerateTextureMipmap(banner->name);
    RqDescriptorHeap heap;
    f.dev.createDescriptorHeap(heap, 4);
    RqDescriptor plain, view;
    plain.kind = view.kind = RqView::Texture;
    plain.resource = f.keep(f.dev.createTexture(4, 4, 1, GL_SRGB8_ALPHA8, 0));
    view.resource = banner;
    f.dev.writeDescriptor(heap, 1, plain);
    f.dev.writeDescriptor(heap, 2, view);
    uint32_t array = rqTextureArray(f.dev, heap, 1);
    EXPECT_EQ(heap.layers[4], 1u) << "after the plain texture's one layer";
    EXPECT_EQ(heap.layers[5], 5u);

    const char* kernel = R"(
layout(local_size_x = 64) in;
layout(binding = 32) uniform sampler2DArray arrayTex;
layout(std430, binding = 20) readonly buffer In { vec4 at[]; };
layout(std430, binding = 21) writeonly buffer Out { vec4 seen[]; };
layout(location = 51) uniform uint count;
void RQTestSample() {
    uint i = gl_GlobalInvocationID.x;
    if (i < count) seen[i] = textureLod(arrayTex, rqTextureLayer(uint(at[i].z), at[i].xy), 0.0);
}
)";
    std::string log;
    uint32_t program = rqCompileCompute("", kernel, "RQTestSample", log);
    ASSERT_NE(program, 0u) << log;
    struct Probe {
        float u, v;
        int x, y;  // the texel it should show
    };
    std::vector<Probe> probes;
    for (int y = 1; y < h; y += 2)
        for (int x = 4; x < w; x += 8) probes.push_back({float(x) / float(w), float(y) / float(h), x, y});
    // Round the edges: past 1, below 0.
    probes.push_back({1.0f + 12.0f / w, 0.5f + 1.0f / h, 12, 33});
    probes.push_back({-4.0f / w, -3.0f / h, w - 4, h - 3});
    std::vector<float> in;
    for (const Probe& p : probes) in.insert(in.end(), {p.u, p.v, 1.0f, 0.0f});
    GLuint b[2], sampler = 0;
    glCreateBuffers(2, b);
    glNamedBufferStorage(b[0], GLsizeiptr(in.size() * 4), in.data(), 0);
    glNamedBufferStorage(b[1], GLsizeiptr(probes.size() * 16), nullptr, 0);
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glUseProgram(program);
    glBindTextureUnit(32, array);
    glBindSampler(32, sampler);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqLayerTableBinding, heap.layerTable);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 20, b[0]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 21, b[1]);
    glProgramUniform1ui(program, 51, GLuint(probes.size()));
    glDispatchCompute(GLuint((probes.size() + 63) / 64), 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    std::vector<float> out(probes.size() * 4);
    glGetNamedBufferSubData(b[1], 0, GLsizeiptr(out.size() * 4), out.data());
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_NEAR(out[i * 4], red(probes[i].x) / 255.0f, 0.1f) << "column " << probes[i].x << " row " << probes[i].y;
        EXPECT_NEAR(out[i * 4 + 1], green(probes[i].y) / 255.0f, 0.1f)
            << "column " << probes[i].x << " row " << probes[i].y;
    }
    glUseProgram(0);
    glBindSampler(32, 0);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(2, b);
    glDeleteProgram(program);
    f.dev.destroyDescriptorHeap(heap);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A top level built again into its own structure over instances of the same bottom levels
// keeps its tree and has its boxes refitted; it answers like a fresh build of the moved
// instances, and makes its tree anew after a run of refits or when an instance names another
// bottom level.
TEST(RqGpu, ATopLevelBuiltAgainOverTheSameBottomLevelsIsRefitted) {
    LayerFixture f;
    Rand r(23);
    Soup soups[2] = {randomSoup(r, 600, 2), randomSoup(r, 200, 1)};
    RqResource* blas[2];
    for (int i = 0; i < 2; ++i) {
        RqGeometryDesc geo = f.soupGeometry(soups[i], false);
        RqBuildInputs in;
        in.geometries = &geo;
        in.geometryCount = 1;
        blas[i] = f.build(in);
    }
    const int n = 24;
    RqResource* descs = f.upload(std::vector<RqInstanceDesc>(n).data(), n * sizeof(RqInstanceDesc));
    RqBuildInputs top;
    top.topLevel = true;
    top.instances = descs;
    top.instanceCount = n;
    RqPrebuildInfo info = f.dev.prebuildInfo(top);
    RqResource* tlas = f.keep(
        f.dev.createBuffer(info.resultSize, RqHeap::Default, kRqAllowUnorderedAccess, RqState::AccelerationStructure));
    RqResource* scratch = f.keep(
        f.dev.createBuffer(info.scratchSize, RqHeap::Default, kRqAllowUnorderedAccess, RqState::UnorderedAccess));
    std::vector<RqInstanceDesc> d(n);
    // Frame `t`: instance k of bottom level k % 2 (or `swap`'s other one), moved along.
    auto frame = [&](float t, int swap) {
        for (int k = 0; k < n; ++k) {
            rowsOf(0.3f * float(k) + t, 0.7f, {float(k % 6) * 4.0f - 10 + 3 * t, float(k / 6) * 3.0f - 5, t},
                   d[k].transform);
            d[k].idAndMask = uint32_t(k) | (3u << 24);
            d[k].contributionAndFlags = kRqInstanceCullDisable << 24;
            d[k].structure = blas[(k + (k == swap ? 1 : 0)) % 2]->address;
        }
        std::memcpy(descs->mapped, d.data(), d.size() * sizeof(RqInstanceDesc));
        RqBuildDesc b;
        b.inputs = top;
        b.dest = tlas;
        b.scratch = scratch;
        f.list.reset(f.alloc);
        f.list.buildStructure(b);
        f.list.barrier();
        EXPECT_EQ(f.list.close(), 0u);
        f.queue.execute(f.list);
    };
    frame(0, -1);
    EXPECT_EQ(f.dev.structures[tlas->address].refits, 0u);
    std::vector<RqRay> rays = randomRays(r, 1500, 12);
    // Instance 5 names the other bottom level in frame 4 only: frames 4 and 5 make the tree
    // anew, and so does the frame after kRqTopRefits refits in a row.
    uint32_t want = 0;
    for (int step = 1; step <= int(kRqTopRefits) + 8; ++step) {
        SCOPED_TRACE(step);
        frame(0.25f * float(step), step == 4 ? 5 : -1);
        want = step == 4 || step == 5 || want == kRqTopRefits ? 0 : want + 1;
        EXPECT_EQ(f.dev.structures[tlas->address].refits, want);
        if (step % 3 != 1 && want != 0) continue;
        expectSameAnswers(f, uint32_t(tlas->address), rays, 30);
        // And the brute-force answer over the instances where they are now.
        std::vector<uint8_t> mem = f.memory();
        for (size_t i = 0; i < 300; ++i) {
            float best = rays[i].tMax;
            bool any = false;
            for (int k = 0; k < n; ++k) {
                float inv[12];
                rqInvertRows(d[size_t(k)].transform, inv);
                const Vec3& o = rays[i].origin;
                const Vec3& v = rays[i].dir;
                Vec3 lo{inv[0] * o.x + inv[1] * o.y + inv[2] * o.z + inv[3],
                        inv[4] * o.x + inv[5] * o.y + inv[6] * o.z + inv[7],
                        inv[8] * o.x + inv[9] * o.y + inv[10] * o.z + inv[11]};
                Vec3 lv{inv[0] * v.x + inv[1] * v.y + inv[2] * v.z, inv[4] * v.x + inv[5] * v.y + inv[6] * v.z,
                        inv[8] * v.x + inv[9] * v.y + inv[10] * v.z};
                float t;
                const Soup& soup = d[size_t(k)].structure == blas[0]->address ? soups[0] : soups[1];
                if (bruteClosest(soup, lo, lv, rays[i].tMin, best, t)) {
                    best = t;
                    any = true;
                }
            }
            RqHit h;
            ASSERT_EQ(rqTraceClosest(mem.data(), uint32_t(tlas->address), rays[i], h), any) << "ray " << i;
            if (any) {
                EXPECT_NEAR(h.t, best, 1e-4f) << "ray " << i;
            }
        }
    }
    EXPECT_EQ(want, 2u) << "the run of refits started again";
}
