// The ray-query layer's command lists and queue: commands are checked as they are recorded
// and run in order on the GL context when the list is executed. Structure builds run on the
// CPU, several at once on worker threads when no barrier separates them; updates and the
// boxes of top levels are refitted by the layer's kernels.
#include <algorithm>
#include <cstring>

#include "gfx/rq/rq_device.h"
#include "platform/sdl/gl.h"

namespace {

constexpr uint32_t kInvalidArg = 0x80070057u;  // E_INVALIDARG

// A resource with a GL name owns its buffer; one without lives inside the device's shared memory
// buffer at its address. This and bufferBase() belong together: offset 16 of a structure at
// address 4096 is byte 4112 of the shared buffer.
GLuint bufferName(const RqDevice& d, const RqResource* r) { return r->name ? r->name : d.memory; }
uint64_t bufferBase(const RqResource* r) { return r->name ? 0 : r->address; }

// Binds [offset, offset + bytes) of a buffer to a storage block at the alignment GL asks for;
// returns the words between the bound start and `offset`.
uint32_t bindStorageRange(const RqDevice& d, int binding, const RqResource* r, uint64_t offset, uint64_t bytes) {
    uint64_t start = bufferBase(r) + offset;
    // The start is rounded down and the size grows by the same amount: a start of 100 is bound
    // from 64 with 36 more bytes, and 9 words are returned. The start has to be a multiple of 4
    // for that count to be exact. GL refuses an empty range, hence the minimum of 4 bytes.
    uint64_t aligned = start & ~uint64_t(63);
    uint64_t size = std::max<uint64_t>(bytes + (start - aligned), 4);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, GLuint(binding), bufferName(d, r), GLintptr(aligned), GLsizeiptr(size));
    return uint32_t((start - aligned) / 4);
}

// The bytes a CPU build reads: mapped memory, the shadow copy, or (for what shaders wrote) a
// read back from the GPU.
const uint8_t* cpuBytes(const RqDevice& d, const RqResource* r, uint64_t offset, uint64_t bytes,
                        std::vector<uint8_t>& readBack) {
    if (!r || offset + bytes > r->size) return nullptr;
    // Memory the CPU can already see comes first, since the read back makes it wait for the GPU.
    // The read back needs the GL context, and its bytes live in readBack, which the caller must
    // keep as long as it uses the pointer. For zero bytes the pointer may be null.
    if (r->mapped) return r->mapped + offset;
    if (r->shadowValid) return r->shadow.data() + offset;
    readBack.resize(size_t(bytes));
    glGetNamedBufferSubData(bufferName(d, r), GLintptr(bufferBase(r) + offset), GLsizeiptr(bytes), readBack.data());
    return readBack.data();
}

// One structure build on its way through runBuilds(): prepareJob() fills it on the GL thread,
// runJob() makes the blob, possibly on a worker, and the GL thread uploads it. A worker call
// writes to its own job alone, so the jobs share no lock.
struct BuildJob {
    const RqBuildDesc* desc = nullptr;
    std::vector<RqGeometryView> views;
    std::vector<std::vector<uint8_t>> readBacks;  // one per geometry part read from the GPU
    std::vector<RqInstance> instances;
    std::vector<RqBox> boxes;
    std::vector<uint32_t> inputs;  // a top level's bottom level per instance
    // The finished structure; for a top level prepareJob() first borrows it as room for reading
    // back the instance descriptors.
    std::vector<uint8_t> blob;
    bool usable = true;
    bool refit = false;  // a top level that keeps its tree: blob holds its instances in tree order
};

// Must make no GL calls, as it may run on a worker while the context belongs to the GL thread.
void runJob(size_t i, void* context) {
    BuildJob& j = (*static_cast<std::vector<BuildJob>*>(context))[i];
    if (!j.usable || j.refit) return;
    if (j.desc->inputs.topLevel) rqBuildTop(j.instances.data(), j.boxes.data(), j.instances.size(), j.blob);
    else
        rqBuildBottom(j.views.data(), j.views.size(), (j.desc->inputs.flags & kRqBuildAllowUpdate) != 0, j.blob);
}

// Gathers what a CPU build reads, on the GL thread.
void prepareJob(RqDevice& d, BuildJob& j) {
    const RqBuildInputs& in = j.desc->inputs;
    if (in.topLevel) {
        const uint8_t* src =
            cpuBytes(d, in.instances, in.instancesOffset, uint64_t(in.instanceCount) * sizeof(RqInstanceDesc),
                     j.blob);
        if (in.instanceCount && !src) {
            j.usable = false;
            return;
        }
        // Pointers into the device's map, which stay good because nothing is added to it or
        // removed from it while jobs are prepared.
        std::vector<const RqDevice::StructureInfo*> bottoms(in.instanceCount);
        for (uint32_t k = 0; k < in.instanceCount; ++k) {
            RqInstanceDesc desc;
            std::memcpy(&desc, src + size_t(k) * sizeof desc, sizeof desc);
            // An address without a known structure becomes 0, but the instance keeps its place, so
            // that k stays its index and the counts agree.
            auto info = d.structures.find(desc.structure);
            uint32_t blas = info == d.structures.end() ? 0 : uint32_t(desc.structure);
            bottoms[k] = blas ? &info->second : nullptr;
            // The identifier is the low 24 bits and the mask the top 8: 0xFF000007 gives
            // identifier 7 and mask 255.
            j.instances.push_back(rqInstance(desc.transform, desc.idAndMask & 0xFFFFFFu, desc.idAndMask >> 24,
                                             desc.contributionAndFlags >> 24, blas, k));
            j.inputs.push_back(blas);
        }
        // The same bottom levels in the same places as the tree was made for: it still holds
        // them, with new transforms, and its boxes are refitted on the GPU.
        auto last = d.structures.find(j.desc->dest->address);
        // Inputs are compared place by place, so the same bottom levels in another order mean a
        // new build. The refit count bounds how long a tree is kept while its instances move away
        // from the arrangement it was split for.
        if (last != d.structures.end() && in.instanceCount > 0 && last->second.refits < kRqTopRefits &&
            last->second.inputs == j.inputs && last->second.order.size() == in.instanceCount) {
            j.refit = true;
            // src may point into the blob, which can be resized here only because every descriptor
            // has been copied out by now.
            j.blob.resize(size_t(in.instanceCount) * sizeof(RqInstance));
            auto* out = reinterpret_cast<RqInstance*>(j.blob.data());
            // order maps a tree position to an instance: with {2, 0, 1} instance 2 is written
            // first. The leaves of the kept tree then still name the right instances.
            for (size_t i = 0; i < last->second.order.size(); ++i) out[i] = j.instances[last->second.order[i]];
            return;
        }
        for (uint32_t k = 0; k < in.instanceCount; ++k)
            j.boxes.push_back(bottoms[k] ? rqTransformBox(bottoms[k]->bounds, j.instances[k].objectToWorld) : RqBox{});
        return;
    }
    // Geometry g has slot 3g for its vertices, 3g + 1 for its indices and 3g + 2 for its
    // transform.
    j.readBacks.resize(size_t(in.geometryCount) * 3);
    for (uint32_t g = 0; g < in.geometryCount; ++g) {
        const RqGeometryDesc& geo = in.geometries[g];
        RqGeometryView v;
        v.stride = geo.vertexStride;
        v.vertexCount = geo.vertexCount;
        v.indexCount = geo.indexCount;
        // The last vertex needs only its 12 bytes of position and not a whole stride: 3 vertices
        // at a stride of 32 need 2 * 32 + 12 = 76. A buffer may thus end right after the last
        // position.
        uint64_t vbytes = geo.vertexCount ? uint64_t(geo.vertexCount - 1) * geo.vertexStride + 12 : 0;
        v.positions = cpuBytes(d, geo.vertexBuffer, geo.vertexOffset, vbytes, j.readBacks[g * 3]);
        v.indices = reinterpret_cast<const uint32_t*>(
            cpuBytes(d, geo.indexBuffer, geo.indexOffset, uint64_t(geo.indexCount) * 4, j.readBacks[g * 3 + 1]));
        if (geo.transformBuffer)
            v.transform = reinterpret_cast<const float*>(
                cpuBytes(d, geo.transformBuffer, geo.transformOffset, 48, j.readBacks[g * 3 + 2]));
        // A null pointer is a failure only where bytes were asked for. One unreadable geometry
        // gives up the whole structure.
        if ((vbytes && !v.positions) || (geo.indexCount && !v.indices) || (geo.transformBuffer && !v.transform)) {
            j.usable = false;
            return;
        }
        j.views.push_back(v);
    }
}

// One dispatch of a row: its workgroups and its root constants.
struct RowDispatch {
    uint32_t groups = 0;
    uint32_t constants[16] = {};
};

// Runs a row of one-dimensional dispatches of `program` (built with RQ_DISPATCH_ROW) as few
// dispatches as GL's group count allows; the program and its other bindings are set.
void runRow(RqDevice& d, uint32_t program, const RowDispatch* row, size_t count) {
    static std::vector<uint32_t> table;
    for (size_t first = 0; first < count;) {
        table.clear();
        uint32_t groups = 0;
        size_t n = 0;
        // Takes dispatches as long as their groups fit together. The first is taken whatever its
        // size, or one above the limit would keep the loop from advancing.
        for (; first + n < count && (n == 0 || groups + row[first + n].groups <= kRqMaxRowGroups); ++n) {
            const RowDispatch& r = row[first + n];
            // An entry is 20 words: the first workgroup of this dispatch within the merged one,
            // three zeros and 16 constants. Dispatches of 3, 5 and 2 groups start at 0, 3 and 8 in
            // one dispatch of 10.
            table.insert(table.end(), {groups, 0, 0, 0});
            table.insert(table.end(), r.constants, r.constants + 16);
            groups += r.groups;
        }
        if (!d.rowTable) glCreateBuffers(1, &d.rowTable);
        // Specified anew each time, so that a dispatch still reading the last table keeps it.
        glNamedBufferData(d.rowTable, GLsizeiptr(table.size() * 4), table.data(), GL_STREAM_DRAW);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqRowBinding, d.rowTable);
        glProgramUniform1ui(program, kRqRowLengthLocation, GLuint(n));
        if (groups) glDispatchCompute(groups, 1, 1);
        first += n;
    }
}

// Room for `words` visit counts of the refits, all cleared.
void clearVisits(RqDevice& d, uint64_t words) {
    uint64_t bytes = std::max<uint64_t>(words, 1) * 4;
    if (d.refitVisitsSize < bytes) {
        if (d.refitVisits) glDeleteBuffers(1, &d.refitVisits);
        // Storage made by glNamedBufferStorage cannot be resized, so growth means a new buffer, at
        // least doubled to keep this rare: from 1000 bytes a need of 1200 gives 2000. The old
        // counts need no copy, as each refit starts from zeros.
        d.refitVisitsSize = std::max(bytes, d.refitVisitsSize * 2);
        glCreateBuffers(1, &d.refitVisits);
        glNamedBufferStorage(d.refitVisits, GLsizeiptr(d.refitVisitsSize), nullptr, GL_DYNAMIC_STORAGE_BIT);
    }
    glClearNamedBufferSubData(d.refitVisits, GL_R32UI, 0, GLsizeiptr(bytes), GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 28, d.refitVisits, 0, GLsizeiptr(bytes));
}

void refitTop(RqDevice& d, const RqResource* dest, const RqDevice::StructureInfo& info) {
    if (info.leaves == 0) return;
    clearVisits(d, info.nodes);
    glUseProgram(d.refitTop);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqMemoryBinding, d.memory);
    RowDispatch r;
    // A workgroup stands for 64 leaves, rounded up: 65 leaves take 2.
    r.groups = (info.leaves + 63) / 64;
    // Addresses go to the shaders in units of 16 bytes, so a structure has to start at a multiple
    // of 16.
    r.constants[0] = uint32_t(dest->address / 16);
    runRow(d, d.refitTop, &r, 1);
    // Later dispatches read the boxes written here, and GL does not order such accesses by itself.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// Updates: each structure's topology (copied over from its source when that is another
// structure), its triangles and boxes refitted to the geometry as it is now. The bottom
// levels whose vertices and indices lie in the same two buffers are refitted in one row.
void update(RqDevice& d, const RqBuildDesc* const* updates, size_t count) {
    struct Refit {
        const RqBuildDesc* desc;
        RqDevice::StructureInfo info;
    };
    static std::vector<Refit> bottoms;
    bottoms.clear();
    for (size_t i = 0; i < count; ++i) {
        const RqBuildDesc& b = *updates[i];
        auto info = d.structures.find(b.source ? b.source->address : b.dest->address);
        if (info == d.structures.end() || !b.scratch) continue;
        RqDevice::StructureInfo copy = info->second;
        // Both structures lie in the shared buffer, where GL requires that the copied ranges do
        // not overlap. The smaller size keeps the copy inside both.
        if (b.source && b.source != b.dest) {
            glCopyNamedBufferSubData(d.memory, d.memory, GLintptr(b.source->address), GLintptr(b.dest->address),
                                     GLsizeiptr(std::min(b.source->size, b.dest->size)));
            d.structures[b.dest->address] = copy;
        }
        // Top levels are refitted at once, while bottom levels are gathered for the rows below. A
        // leaf count of 0 is also what a bottom level built without kRqBuildAllowUpdate records,
        // as it has no leaf table.
        if (b.inputs.topLevel) refitTop(d, b.dest, copy);
        else if (b.inputs.geometryCount == 1 && copy.leaves > 0) bottoms.push_back({&b, copy});
    }
    static std::vector<RowDispatch> row;
    // Only neighbours are merged and the recorded order is kept: updates on buffers A, A, B, A
    // make three rows.
    for (size_t first = 0; first < bottoms.size();) {
        const RqGeometryDesc& g0 = bottoms[first].desc->inputs.geometries[0];
        GLuint vertices = bufferName(d, g0.vertexBuffer), indices = bufferName(d, g0.indexBuffer);
        // The bytes of both buffers the refits of this row read.
        uint64_t vlo = ~0ull, vhi = 0, ilo = ~0ull, ihi = 0, visits = 0;
        size_t end = first;
        for (; end < bottoms.size(); ++end) {
            const RqGeometryDesc& g = bottoms[end].desc->inputs.geometries[0];
            // GL names are compared, so different resources inside the shared memory buffer count
            // as the same one.
            if (bufferName(d, g.vertexBuffer) != vertices || bufferName(d, g.indexBuffer) != indices) break;
            // A structure refitted twice in one run: the second refit follows the first.
            const RqResource* dest = bottoms[end].desc->dest;
            if (std::any_of(bottoms.begin() + ptrdiff_t(first), bottoms.begin() + ptrdiff_t(end),
                            [&](const Refit& r) { return r.desc->dest == dest; }))
                break;
            uint64_t v = bufferBase(g.vertexBuffer) + g.vertexOffset, i = bufferBase(g.indexBuffer) + g.indexOffset;
            vlo = std::min(vlo, v);
            vhi = std::max(vhi, v + uint64_t(g.vertexCount) * g.vertexStride);
            ilo = std::min(ilo, i);
            ihi = std::max(ihi, i + uint64_t(g.indexCount) * 4);
            visits += bottoms[end].info.nodes;
        }
        uint32_t vbase = bindStorageRange(d, 26, g0.vertexBuffer, vlo - bufferBase(g0.vertexBuffer), vhi - vlo);
        uint32_t ibase = bindStorageRange(d, 27, g0.indexBuffer, ilo - bufferBase(g0.indexBuffer), ihi - ilo);
        clearVisits(d, visits);
        glUseProgram(d.refitBottom);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqMemoryBinding, d.memory);
        row.clear();
        // Each structure gets its own stretch of the visit counts: with 7 and 3 nodes they start
        // at 0 and 7, and 10 counts are cleared. The sum must follow the order of the row, or two
        // trees would share counts.
        uint32_t visitsAt = 0;
        for (size_t k = first; k < end; ++k) {
            const RqGeometryDesc& g = bottoms[k].desc->inputs.geometries[0];
            RowDispatch r;
            r.groups = (bottoms[k].info.leaves + 63) / 64;
            r.constants[0] = uint32_t(bottoms[k].desc->dest->address / 16);
            // Strides and offsets are passed in words of 4 bytes, so both have to be multiples of
            // 4.
            r.constants[1] = g.vertexStride / 4;
            r.constants[2] = std::max<uint32_t>(g.vertexCount, 1);
            // Words from the bound start to this structure's first vertex. With vlo at 1000 the
            // binding starts at 960 and vbase is 10; vertices at 1240 add 240 / 4 = 60, so 70 is
            // passed.
            r.constants[3] = vbase + uint32_t((bufferBase(g.vertexBuffer) + g.vertexOffset - vlo) / 4);
            r.constants[4] = ibase + uint32_t((bufferBase(g.indexBuffer) + g.indexOffset - ilo) / 4);
            r.constants[5] = visitsAt;
            visitsAt += bottoms[k].info.nodes;
            row.push_back(r);
        }
        runRow(d, d.refitBottom, row.data(), row.size());
        // The next row may refit a structure of this one again and has to see its result.
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        first = end;
    }
}

// A run of builds with no barrier between them: the builds on the CPU, side by side on the
// workers when there are several, then the updates on the GPU.
void runBuilds(RqDevice& d, const RqBuildDesc* const* builds, size_t count) {
    static std::vector<BuildJob> jobs;
    static std::vector<const RqBuildDesc*> updates;
    jobs.clear();
    updates.clear();
    for (size_t i = 0; i < count; ++i) {
        // Updates wait until the run's builds are in place, whatever the order they were recorded
        // in.
        if (builds[i]->inputs.flags & kRqBuildPerformUpdate) {
            updates.push_back(builds[i]);
            continue;
        }
        jobs.emplace_back();
        jobs.back().desc = builds[i];
        // The GL reads for the builds happen here, before any worker starts. Adding a job may move
        // the earlier ones, but the bytes their views point at stay where they are.
        prepareJob(d, jobs.back());
    }
    rqParallelFor(jobs.size(), jobs.size() > 1 ? d.workers : 1, runJob, &jobs);
    for (BuildJob& j : jobs) {
        const RqBuildDesc& b = *j.desc;
        // The topology in GPU memory stays as it is: only the instances are replaced, in tree
        // order, and then the boxes are refitted around them.
        if (j.refit) {
            RqDevice::StructureInfo& info = d.structures[b.dest->address];
            glNamedBufferSubData(d.memory, GLintptr(b.dest->address + info.primsAt), GLsizeiptr(j.blob.size()),
                                 j.blob.data());
            info.refits += 1;
            refitTop(d, b.dest, info);
            continue;
        }
        // The exact size is known only now. A skipped build leaves the old contents of the
        // destination and their record as they were.
        if (!j.usable || j.blob.size() > b.dest->size) {
            d.note(1, "structure build skipped: its inputs could not be read or it outgrew its buffer");
            continue;
        }
        glNamedBufferSubData(d.memory, GLintptr(b.dest->address), GLsizeiptr(j.blob.size()), j.blob.data());
        RqHeader h;
        std::memcpy(&h, j.blob.data(), sizeof h);
        RqDevice::StructureInfo info;
        // A top level takes its instances' boxes from these bounds while it is prepared, which is
        // before any blob of its own run is stored. It therefore has to come in a later run than
        // the bottom levels it names, with a barrier in between.
        info.bounds = rqBounds(j.blob.data());
        info.nodes = h.nodeCount;
        info.leaves = h.leafCount;
        if (b.inputs.topLevel) {
            info.primsAt = h.primsAt;
            info.inputs = std::move(j.inputs);
            const auto* prims = reinterpret_cast<const RqInstance*>(j.blob.data() + h.primsAt);
            // Each instance carries its index in the caller's list, so reading them in tree order
            // gives the permutation that a later refit needs.
            for (uint32_t i = 0; i < h.primCount; ++i) info.order.push_back(prims[i].index);
        }
        d.structures[b.dest->address] = std::move(info);
        if (b.inputs.topLevel && b.scratch) refitTop(d, b.dest, d.structures[b.dest->address]);
    }
    if (!updates.empty()) update(d, updates.data(), updates.size());
    glUseProgram(0);
}

// The bindings of one dispatch from the root arguments.
struct Root {
    // The argument of one root parameter; the parameter's kind in the signature decides which
    // fields are read. A constant buffer uses buffer and offset, a table its start in the heap,
    // and constants a range of the allocator's list.
    RqResource* buffer = nullptr;
    uint64_t offset = 0;
    uint32_t table = 0;
    uint32_t first = 0, count = 0;
    bool set = false;
};

void bindDescriptor(const RqDevice& d, const RqPipeline& p, const RqDescriptor& desc, bool uav, uint32_t reg) {
    const RqResource* r = desc.resource;
    switch (desc.kind) {
        case RqView::Structure: {
            int loc = rqStructureLocation(reg);
            // GL raises an error for a uniform location the program does not have, so only those
            // in the mask are set; a location must be below 64 to have a bit there. No structure
            // is passed as 0.
            if (p.activeLocations & (1ull << loc)) glProgramUniform1ui(p.program, loc, r ? GLuint(r->address / 16) : 0);
            break;
        }
        case RqView::RawBuffer:
        case RqView::StructuredBuffer:
        case RqView::RawBufferUav:
            if (r)
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, GLuint(rqBufferBinding(uav, reg)), bufferName(d, r),
                                  GLintptr(bufferBase(r) + desc.first * desc.stride),
                                  GLsizeiptr(std::max<uint64_t>(desc.count * desc.stride, 4)));
            break;
        case RqView::Texture:
            if (r) glBindTextureUnit(GLuint(rqTextureUnit(reg, 0)), r->name);
            break;
        case RqView::TextureUav:
            if (r) {
                glBindImageTexture(GLuint(rqImageUnit(reg)), r->name, 0, GL_FALSE, 0, GL_READ_WRITE, r->format);
                desc.resource->writes += 1;  // what shaders store in it
            }
            break;
        case RqView::None:
            break;
    }
}

// Binds a dispatch's root arguments for `program`, a build of the pipeline whose uniform
// locations in use are `locations`; root constants only when `constants` is set (a row keeps
// them in its table).
void bindRoots(RqDevice& d, RqDescriptorHeap* heap, const RqPipeline& p, uint32_t program, uint64_t locations,
               const Root* roots, const RqCommandAllocator& a, bool constants) {
    const RqRootSignature& s = *p.signature;
    // A copy with the other program put in, so that bindDescriptor() tests and sets the uniforms
    // of the program about to run.
    RqPipeline build = p;
    build.program = program;
    build.activeLocations = locations;
    glUseProgram(program);
    if (d.memoryTexels) glBindTextureUnit(kRqMemoryUnit, d.memoryTexels);
    for (size_t i = 0; i < s.params.size() && i < 8; ++i) {
        const RqParameter& prm = s.params[i];
        const Root& root = roots[i];
        if (!root.set) continue;
        if (prm.kind == RqParam::ConstantBuffer && root.buffer) {
            // Binds what is left of the buffer, up to 16384 bytes: a buffer of 20000 from offset
            // 4096 gives 15904. setRootConstantBuffer() refused offsets at or past the end, so the
            // size is above zero.
            glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(rqConstantBufferBinding(prm.reg)), bufferName(d, root.buffer),
                              GLintptr(bufferBase(root.buffer) + root.offset),
                              GLsizeiptr(std::min<uint64_t>(root.buffer->size - root.offset, 16384)));
        } else if (prm.kind == RqParam::Constants) {
            if (!constants) continue;
            for (uint32_t c = 0; c < root.count && c < 16; ++c)
                if (locations & (1ull << c)) glProgramUniform1ui(program, GLint(c), a.constants[root.first + c]);
        } else if (prm.kind == RqParam::Table && heap) {
            // Ranges follow one another in the heap: a table at 20 with ranges of 3 and 2 reads
            // entries 20 to 22, then 23 and 24. An unbounded range has no length to advance by, so
            // the position stays at its start.
            uint32_t at = root.table;
            for (const RqRange& r : prm.ranges) {
                if (r.count == kRqUnbounded) {
                    glBindTextureUnit(GLuint(rqTextureUnit(r.baseRegister, 1)), rqTextureArray(d, *heap, at));
                    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqLayerTableBinding, heap->layerTable);
                    if (s.sampler) glBindSampler(GLuint(rqTextureUnit(r.baseRegister, 1)), s.sampler);
                    continue;
                }
                for (uint32_t k = 0; k < r.count && at + k < heap->entries.size(); ++k) {
                    const RqDescriptor& desc = heap->entries[at + k];
                    // The shader may write this buffer, which its CPU copy would not show, so
                    // cpuBytes() must no longer take the shadow.
                    if (desc.kind == RqView::RawBufferUav && desc.resource) desc.resource->shadowValid = false;
                    bindDescriptor(d, build, desc, r.uav, r.baseRegister + k);
                }
                at += r.count;
            }
        }
    }
}

// The root parameter that holds the signature's root constants, or -1.
int constantsParam(const RqRootSignature& s) {
    for (size_t i = 0; i < s.params.size() && i < 8; ++i)
        if (s.params[i].kind == RqParam::Constants) return int(i);
    return -1;
}

// The last dispatch of the row that starts with the dispatch at `k`: those recorded right
// after it with nothing but new root constants between them, all one-dimensional. `k`
// itself when there is no row to run (or the pipeline has no build for rows).
size_t rowEnd(const RqCommandAllocator& a, size_t k, const RqPipeline& p) {
    int param = constantsParam(*p.signature);
    auto flat = [](const RqOp& op) { return op.y == 1 && op.z == 1 && op.x <= kRqMaxRowGroups; };
    if (!p.rowProgram || param < 0 || !flat(a.ops[k])) return k;
    size_t end = k;
    // Steps over pairs of new constants and a dispatch, so the dispatches are at k, k + 2 and so
    // on. With dispatches at 10, 12 and 14, constants at 11 and 13 and a barrier at 15 the result
    // is 14. Any other op ends the row, since its effect has to fall between two dispatches.
    while (end + 2 < a.ops.size() && a.ops[end + 1].kind == RqOp::SetConstants && a.ops[end + 1].i == uint32_t(param) &&
           a.ops[end + 2].kind == RqOp::Dispatch && flat(a.ops[end + 2]))
        end += 2;
    return end;
}

void dispatch(RqDevice& d, RqDescriptorHeap* heap, const RqPipeline& p, const Root* roots, const RqCommandAllocator& a,
              const RqOp& op) {
    bindRoots(d, heap, p, p.program, p.activeLocations, roots, a, true);
    glDispatchCompute(GLuint(op.x), GLuint(op.y), GLuint(op.z));
}

// The dispatches from `k` to `end` (a row) as one; the root constants are left as the last
// of them set them.
void dispatchRow(RqDevice& d, RqDescriptorHeap* heap, const RqPipeline& p, Root* roots, const RqCommandAllocator& a,
                 size_t k, size_t end) {
    static std::vector<RowDispatch> row;
    row.clear();
    Root& constants = roots[constantsParam(*p.signature)];
    for (size_t i = k; i <= end; i += 2) {
        // execute() jumps over the ops of a row, so the constants recorded between its dispatches
        // have to be applied here. The first dispatch uses those already in force.
        if (i > k) {
            constants.first = a.ops[i - 1].j;
            constants.count = a.ops[i - 1].k;
            constants.set = true;
        }
        RowDispatch r;
        r.groups = uint32_t(a.ops[i].x);
        for (uint32_t c = 0; constants.set && c < constants.count && c < 16; ++c)
            r.constants[c] = a.constants[constants.first + c];
        row.push_back(r);
    }
    bindRoots(d, heap, p, p.rowProgram, p.rowLocations, roots, a, false);
    runRow(d, p.rowProgram, row.data(), row.size());
}

}  // namespace

void RqCommandAllocator::reset() {
    ops.clear();
    builds.clear();
    geometries.clear();
    constants.clear();
    footprints.clear();
}

// Throws away what the allocator still held, so an earlier list recorded in it must have been
// executed before.
void RqCommandList::reset(RqCommandAllocator& a) {
    allocator = &a;
    a.reset();
    open = true;
    error = 0;
    failedCheck.clear();
}

uint32_t RqCommandList::close() {
    open = false;
    // The ops of a failed recording are dropped; the error stays and makes execute() refuse the
    // list.
    if (error && allocator) allocator->reset();
    return error;
}

// The reference is good only until the next push, which may move the ops.
RqOp& RqCommandList::push(RqOp::Kind k) {
    allocator->ops.push_back(RqOp{});
    allocator->ops.back().kind = k;
    return allocator->ops.back();
}

void RqCommandList::fail(const char* check) {
    if (error) return;
    error = kInvalidArg;
    failedCheck = check;
    if (device) device->note(1, failedCheck);
}

void RqCommandList::barrier() {
    if (open) push(RqOp::Barrier);
}

void RqCommandList::uavBarrier(RqResource* r) {
    // The resource lets execute() carry a run of builds past a barrier that concerns none of the
    // run's destinations; a barrier without one ends the run.
    if (open) push(RqOp::Barrier).a = r;
}

void RqCommandList::copyBufferRegion(RqResource* dst, uint64_t dstOffset, RqResource* src, uint64_t srcOffset,
                                     uint64_t bytes) {
    if (!open) return;
    if (!dst || !src) return fail("copyBufferRegion: no destination or no source buffer");
    if (dst->texture || src->texture) return fail("copyBufferRegion: a texture where a buffer belongs");
    if (dstOffset + bytes > dst->size)
        return fail("copyBufferRegion: the destination range runs past its buffer's end");
    if (srcOffset + bytes > src->size) return fail("copyBufferRegion: the source range runs past its buffer's end");
    RqOp& op = push(RqOp::CopyBuffer);
    op.a = dst;
    op.b = src;
    op.x = dstOffset;
    op.y = srcOffset;
    op.z = bytes;
}

void RqCommandList::copyBufferToTexture(RqResource* dst, int mip, RqResource* src, const RqFootprint& f) {
    if (!open) return;
    if (!dst || !src) return fail("copyBufferToTexture: no destination texture or no source buffer");
    if (!dst->texture || src->texture)
        return fail("copyBufferToTexture: the destination is not a texture or the source not a buffer");
    if (mip < 0 || mip >= dst->mips) return fail("copyBufferToTexture: the level is not one the texture has");
    // The last row counts with its full pitch: 4 rows of 256 bytes from offset 512 need 1536.
    if (f.offset + uint64_t(f.rowPitch) * uint64_t(f.height) > src->size)
        return fail("copyBufferToTexture: the footprint runs past the source buffer's end");
    RqOp& op = push(RqOp::CopyToTexture);
    op.a = dst;
    op.b = src;
    op.i = uint32_t(mip);
    op.j = uint32_t(allocator->footprints.size());
    allocator->footprints.push_back(f);
}

void RqCommandList::copyTexture(RqResource* dst, RqResource* src) {
    if (!open) return;
    if (!dst || !src) return fail("copyTexture: no destination or no source texture");
    if (!dst->texture || !src->texture) return fail("copyTexture: a buffer where a texture belongs");
    if (dst->width != src->width || dst->height != src->height)
        return fail("copyTexture: the destination and source differ in size");
    RqOp& op = push(RqOp::CopyTexture);
    op.a = dst;
    op.b = src;
}

void RqCommandList::setDescriptorHeap(RqDescriptorHeap* heap) {
    if (!open) return;
    push(RqOp::SetHeap).p = heap;
}

void RqCommandList::setRootSignature(const RqRootSignature* s) {
    if (!open) return;
    if (!s) return fail("setRootSignature: no root signature");
    // At execution this only clears the root arguments, since the layout in use comes from the
    // pipeline's own signature. Arguments have to be set after it.
    push(RqOp::SetSignature).p = s;
}

void RqCommandList::setPipeline(const RqPipeline* p) {
    if (!open) return;
    if (!p || !p->program) return fail("setPipeline: no pipeline, or one without a compiled program");
    push(RqOp::SetPipeline).p = p;
}

void RqCommandList::setRootConstantBuffer(uint32_t param, RqResource* buffer, uint64_t offset) {
    if (!open) return;
    if (param >= 8) return fail("setRootConstantBuffer: no such root parameter");
    if (!buffer) return fail("setRootConstantBuffer: no buffer");
    if (offset >= buffer->size) return fail("setRootConstantBuffer: the offset is past the buffer's end");
    RqOp& op = push(RqOp::SetConstantBuffer);
    op.a = buffer;
    op.x = offset;
    op.i = param;
}

void RqCommandList::setRootConstants(uint32_t param, const uint32_t* values, uint32_t count) {
    if (!open) return;
    if (param >= 8) return fail("setRootConstants: no such root parameter");
    if (count > 16) return fail("setRootConstants: more than 16 constants");
    RqOp& op = push(RqOp::SetConstants);
    op.i = param;
    // The values are copied and the op keeps their position, so the caller's array is free again
    // on return.
    op.j = uint32_t(allocator->constants.size());
    op.k = count;
    allocator->constants.insert(allocator->constants.end(), values, values + count);
}

void RqCommandList::setRootTable(uint32_t param, uint32_t heapIndex) {
    if (!open) return;
    if (param >= 8) return fail("setRootTable: no such root parameter");
    RqOp& op = push(RqOp::SetTable);
    op.i = param;
    op.j = heapIndex;
}

void RqCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (!open) return;
    RqOp& op = push(RqOp::Dispatch);
    op.x = x;
    op.y = y;
    op.z = z;
}

void RqCommandList::buildStructure(const RqBuildDesc& d) {
    if (!open) return;
    RqPrebuildInfo need = device ? device->prebuildInfo(d.inputs) : RqPrebuildInfo{};
    bool updating = (d.inputs.flags & kRqBuildPerformUpdate) != 0;
    // A GL name means a buffer of its own, while builds are uploaded to the shared memory buffer
    // and refitted there.
    if (!d.dest || d.dest->name) return fail("buildStructure: the destination is not structure memory");
    if (d.dest->size < need.resultSize) return fail("buildStructure: the destination is smaller than the build needs");
    if (!d.scratch) return fail("buildStructure: no scratch buffer");
    if (d.scratch->size < (updating ? need.updateScratchSize : need.scratchSize))
        return fail("buildStructure: the scratch buffer is smaller than the build needs");
    if (d.inputs.topLevel && d.inputs.instanceCount && !d.inputs.instances)
        return fail("buildStructure: a top level with instances and no instance buffer");
    if (updating && d.source && d.source->name)
        return fail("buildStructure: the update's source is not structure memory");
    RqOp& op = push(RqOp::Build);
    op.i = uint32_t(allocator->builds.size());
    // The stored description still points at the caller's geometries; j remembers where their
    // copies begin, and execute() sets the pointer. Set here it might not last, as the vector can
    // still grow.
    op.j = uint32_t(allocator->geometries.size());
    allocator->builds.push_back(d);
    allocator->geometries.insert(allocator->geometries.end(), d.inputs.geometries,
                                 d.inputs.geometries + d.inputs.geometryCount);
}

void RqCommandList::endQuery(RqQueryHeap* heap, uint32_t index) {
    if (!open) return;
    if (!heap) return fail("endQuery: no query heap");
    if (index >= heap->queries.size()) return fail("endQuery: the index is past the heap's end");
    RqOp& op = push(RqOp::EndQuery);
    op.p = heap;
    op.i = index;
}

void RqCommandList::resolveQueries(RqQueryHeap* heap, uint32_t first, uint32_t count, RqResource* dst,
                                   uint64_t offset) {
    if (!open) return;
    if (!heap || !dst) return fail("resolveQueries: no query heap or no destination buffer");
    if (first + count > heap->queries.size()) return fail("resolveQueries: the range runs past the heap's end");
    if (offset + 8ull * count > dst->size) return fail("resolveQueries: the results run past the destination's end");
    RqOp& op = push(RqOp::ResolveQueries);
    op.p = heap;
    op.a = dst;
    op.i = first;
    op.j = count;
    op.x = offset;
}

void RqQueue::wait(RqFence& fence, uint64_t value) { fence.waitGpu(value); }

void RqQueue::signal(RqFence& fence, uint64_t value) { fence.signal(value); }

void RqQueue::execute(RqCommandList& list) {
    if (list.open || list.error || !list.allocator || !device) return;
    RqDevice& d = *device;
    RqCommandAllocator& a = *list.allocator;
    // Builds point at their geometries in the allocator, now that the vectors stopped growing.
    for (size_t k = 0, g = 0; k < a.ops.size(); ++k) {
        if (a.ops[k].kind != RqOp::Build) continue;
        RqBuildDesc& b = a.builds[a.ops[k].i];
        g = a.ops[k].j;
        // Without geometries g may be one past the last element, which must not be referred to,
        // hence the null.
        b.inputs.geometries = b.inputs.geometryCount ? &a.geometries[g] : nullptr;
    }
    // Heap, pipeline and root arguments start empty for every list; nothing carries over from the
    // one before.
    RqDescriptorHeap* heap = nullptr;
    const RqPipeline* pipeline = nullptr;
    Root roots[8];
    std::vector<const RqBuildDesc*> run;
    for (size_t k = 0; k < a.ops.size(); ++k) {
        const RqOp& op = a.ops[k];
        switch (op.kind) {
            case RqOp::Barrier:
                glMemoryBarrier(GL_ALL_BARRIER_BITS);
                break;
            case RqOp::CopyBuffer: {
                glCopyNamedBufferSubData(bufferName(d, op.b), bufferName(d, op.a), GLintptr(bufferBase(op.b) + op.y),
                                         GLintptr(bufferBase(op.a) + op.x), GLsizeiptr(op.z));
                // The destination's CPU copy follows along when the source's bytes are at hand on
                // the CPU; otherwise it is marked stale, so that cpuBytes() goes to the GPU for
                // them.
                if (op.a->shadowValid) {
                    const uint8_t* src = op.b->mapped ? op.b->mapped : op.b->shadowValid ? op.b->shadow.data() : nullptr;
                    if (src) std::memcpy(op.a->shadow.data() + op.x, src + op.y, size_t(op.z));
                    else op.a->shadowValid = false;
                }
                break;
            }
            case RqOp::CopyToTexture: {
                const RqFootprint& f = a.footprints[op.j];
                // With an unpack buffer bound the pointer argument is an offset into it. The row
                // length is in pixels, so a pitch of 1024 bytes gives 256. Both settings belong to
                // the context and are put back below, or later uploads from plain memory would be
                // misread.
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, op.b->name);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(f.rowPitch / 4));
                glTextureSubImage2D(op.a->name, GLint(op.i), 0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                    reinterpret_cast<const void*>(uintptr_t(f.offset)));
                op.a->writes += 1;
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                break;
            }
            case RqOp::CopyTexture:
                glCopyImageSubData(op.b->name, GL_TEXTURE_2D, 0, 0, 0, 0, op.a->name, GL_TEXTURE_2D, 0, 0, 0, 0,
                                   op.a->width, op.a->height, 1);
                op.a->writes += 1;
                break;
            case RqOp::SetHeap:
                heap = static_cast<RqDescriptorHeap*>(const_cast<void*>(op.p));
                break;
            case RqOp::SetSignature:
                for (Root& r : roots) r = Root{};
                break;
            case RqOp::SetPipeline:
                pipeline = static_cast<const RqPipeline*>(op.p);
                break;
            case RqOp::SetConstantBuffer:
                roots[op.i].buffer = op.a;
                roots[op.i].offset = op.x;
                roots[op.i].set = true;
                break;
            case RqOp::SetConstants:
                roots[op.i].first = op.j;
                roots[op.i].count = op.k;
                roots[op.i].set = true;
                break;
            case RqOp::SetTable:
                roots[op.i].table = op.j;
                roots[op.i].set = true;
                break;
            case RqOp::Dispatch: {
                if (!pipeline || !pipeline->signature) break;
                size_t end = rowEnd(a, k, *pipeline);
                if (end > k) dispatchRow(d, heap, *pipeline, roots, a, k, end);
                else dispatch(d, heap, *pipeline, roots, a, op);
                // Skips the ops the row has used up; the loop then steps to the one after.
                k = end;
                break;
            }
            case RqOp::Build: {
                // The run goes on past barriers on resources that no build of it writes.
                run.clear();
                // e looks ahead while end stays at the last build found, so barriers behind it are
                // left to the main loop. Take a build, a barrier on an unrelated buffer, a build
                // and a plain barrier: the run has 2 builds, the first barrier is absorbed and the
                // last one is executed as usual.
                size_t e = k, end = k;
                for (; e < a.ops.size(); ++e) {
                    const RqOp& next = a.ops[e];
                    if (next.kind == RqOp::Build) {
                        run.push_back(&a.builds[next.i]);
                        end = e;
                        continue;
                    }
                    bool written = std::any_of(run.begin(), run.end(), [&](const RqBuildDesc* b) { return b->dest == next.a; });
                    if (next.kind != RqOp::Barrier || !next.a || written) break;
                }
                runBuilds(d, run.data(), run.size());
                // Stands in for the barriers the run absorbed and makes the structures visible to
                // the dispatches that follow.
                glMemoryBarrier(GL_ALL_BARRIER_BITS);
                k = end;
                break;
            }
            case RqOp::EndQuery:
                glQueryCounter(static_cast<const RqQueryHeap*>(op.p)->queries[op.i], GL_TIMESTAMP);
                break;
            case RqOp::ResolveQueries: {
                const auto* q = static_cast<const RqQueryHeap*>(op.p);
                // The results go into the buffer on the GPU's side, 8 bytes each, so the CPU does
                // not wait for the queries to finish.
                glBindBuffer(GL_QUERY_BUFFER, op.a->name);
                for (uint32_t i = 0; i < op.j; ++i)
                    glGetQueryBufferObjectui64v(q->queries[op.i + i], op.a->name, GL_QUERY_RESULT,
                                                GLintptr(op.x + 8ull * i));
                glBindBuffer(GL_QUERY_BUFFER, 0);
                break;
            }
        }
    }
    glUseProgram(0);
    // Hands the commands to the GPU now; without it they could stay queued in the driver for some
    // time.
    glFlush();
}
