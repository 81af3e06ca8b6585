// The ray-query layer's compute programs, root signatures and descriptor heaps, with the
// array texture that an unbounded range of texture views becomes.
#include <algorithm>
#include <cfloat>

#include "gfx/rq/rq_device.h"
#include "platform/sdl/gl.h"
#include "platform/sdl/gl_program.h"

namespace {

// Builds the mask from the linked program's active uniforms. An array takes consecutive locations,
// so four elements from location 8 set bits 8 to 11 (0xF00). Members of uniform blocks report
// location -1 and are skipped, as is anything past 63, which the mask has no bit for.
uint64_t activeLocations(GLuint program) {
    GLint count = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    uint64_t bits = 0;
    for (GLint i = 0; i < count; ++i) {
        const GLenum props[2] = {GL_LOCATION, GL_ARRAY_SIZE};
        GLint v[2] = {-1, 1};
        glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 2, props, 2, nullptr, v);
        for (GLint k = 0; k < std::max(v[1], 1); ++k)
            if (v[0] >= 0 && v[0] + k < 64) bits |= 1ull << (v[0] + k);
    }
    return bits;
}

}  // namespace

uint32_t rqCompileCompute(const std::string& defines, const std::string& source, const char* entry,
                          std::string& log) {
    std::string prelude = std::string("#version 450 core\n#define ENTRY_") + entry + " 1\n#define STAGE_COMPUTE 1\n" +
                          defines + "#line 1 1\n";
    std::string middle = "\n#line 1 2\n";
    std::string tail = std::string("\nvoid main() { ") + entry + "(); }\n";
    const char* parts[5] = {prelude.c_str(), kRayQuerySource, middle.c_str(), source.c_str(), tail.c_str()};
    return plat::compileProgram(GL_COMPUTE_SHADER, parts, false, entry, log);
}

// Every check comes before the sampler is made, so a false return leaves `s` as it was and owning
// no GL object.
bool RqDevice::createRootSignature(RqRootSignature& s) {
    GLint storage = 0, units = 0, images = 0, blocks = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &storage);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    glGetIntegerv(GL_MAX_IMAGE_UNITS, &images);
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &blocks);
    for (const RqParameter& p : s.params) {
        if (p.kind == RqParam::ConstantBuffer && rqConstantBufferBinding(p.reg) >= blocks) return false;
        if (p.kind == RqParam::Constants && p.constants > 16) return false;
        for (const RqRange& r : p.ranges) {
            // The highest register of the range: base 2 with count 3 gives 4. An unbounded range
            // is checked by its first register alone, because all its views end up in one array
            // texture on one unit.
            uint32_t last = r.baseRegister + (r.count == kRqUnbounded ? 0 : r.count - 1);
            if (r.space > 1 || (r.count == kRqUnbounded && (r.uav || r.space != 1))) return false;
            // A range does not say whether its views will be buffers or textures, so each register
            // must fit the limits of both.
            if (r.uav && (rqBufferBinding(true, last) >= storage || rqImageUnit(last) >= images)) return false;
            // The same holds on the read side, where a register may also be a structure. Its
            // address uniform must stay below location 64, the width of the mask activeLocations
            // makes.
            if (!r.uav && (rqBufferBinding(false, last) >= storage || rqTextureUnit(last, r.space) >= units ||
                           rqStructureLocation(last) >= 64))
                return false;
        }
    }
    if (s.staticSampler) {
        glCreateSamplers(1, &s.sampler);
        glSamplerParameteri(s.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(s.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glSamplerParameteri(s.sampler, wrap, GL_REPEAT);
        glSamplerParameterf(s.sampler, GL_TEXTURE_MIN_LOD, 0.0f);
        glSamplerParameterf(s.sampler, GL_TEXTURE_MAX_LOD, FLT_MAX);
        glSamplerParameteri(s.sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        // Software GL honours anisotropy even at an explicit level, at a cost of minutes.
        if (!plat::softwareRasteriser() && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")))
            glSamplerParameterf(s.sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16.0f);
        const float white[4] = {1, 1, 1, 1};
        glSamplerParameterfv(s.sampler, GL_TEXTURE_BORDER_COLOR, white);
    }
    return true;
}

void RqDevice::destroyRootSignature(RqRootSignature& s) {
    if (s.sampler) glDeleteSamplers(1, &s.sampler);
    s.sampler = 0;
}

bool RqDevice::createPipeline(RqPipeline& p, const RqRootSignature& s, const std::string& defines,
                              const std::string& source, const char* entry, std::string& log) {
    p.program = rqCompileCompute(defines, source, entry, log);
    if (!p.program) return false;
    // Only the address is kept, so the signature must stay in place for as long as the pipeline is
    // used.
    p.signature = &s;
    GLint size[3] = {1, 1, 1};
    glGetProgramiv(p.program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i) p.groupSize[i] = size[i];
    p.activeLocations = activeLocations(p.program);
    bool constants = std::any_of(s.params.begin(), s.params.end(),
                                 [](const RqParameter& prm) { return prm.kind == RqParam::Constants; });
    if (constants) {
        // Compiled from the same source with one more define. The two programs can differ in which
        // uniforms are active, hence a mask for each. If this one fails, the first is deleted too,
        // so a pipeline is never left half made.
        p.rowProgram = rqCompileCompute(defines + "#define RQ_DISPATCH_ROW 1\n", source, entry, log);
        if (!p.rowProgram) {
            destroyPipeline(p);
            return false;
        }
        p.rowLocations = activeLocations(p.rowProgram);
    }
    return true;
}

void RqDevice::destroyPipeline(RqPipeline& p) {
    if (p.program) glDeleteProgram(p.program);
    if (p.rowProgram) glDeleteProgram(p.rowProgram);
    p = RqPipeline{};
}

void RqDevice::createDescriptorHeap(RqDescriptorHeap& h, int count) {
    h.entries.assign(size_t(std::max(count, 0)), RqDescriptor{});
}

void RqDevice::destroyDescriptorHeap(RqDescriptorHeap& h) {
    if (h.textureArray) glDeleteTextures(1, &h.textureArray);
    if (h.layerTable) glDeleteBuffers(1, &h.layerTable);
    h = RqDescriptorHeap{};
}

// An index past the end is ignored. The array texture is not touched here; rqTextureArray notices
// a changed view by comparing serials and write counts.
void RqDevice::writeDescriptor(RqDescriptorHeap& h, uint32_t index, const RqDescriptor& d) {
    if (index >= h.entries.size()) return;
    h.entries[index] = d;
}

// Walks down the levels until one fits. For 1024 x 512 with a full mip chain, level 0 fails
// because 512 exceeds a layer; level 1 is 512 x 256, and (640 + 255) / 256 gives 3 pieces across
// the width.
RqTexturePieces rqTexturePieces(int width, int height, int mips) {
    RqTexturePieces p;
    p.axis = width >= height ? 0 : 1;
    // Pieces carry an eighth of a piece of margin on each side.
    auto pieces = [](int along) {
        return along <= kRqLayerSize ? 1 : (along * 5 / 4 + kRqLayerSize - 1) / kRqLayerSize;
    };
    for (p.level = 0;; ++p.level) {
        int w = std::max(1, width >> p.level), h = std::max(1, height >> p.level);
        int along = std::max(w, h), across = std::min(w, h);
        p.pieces = std::min(pieces(along), kRqMaxPieces);
        // When the levels run out, the last one is taken even if it does not fit, with its pieces
        // already held to kRqMaxPieces, so the level returned exists in the texture.
        if ((across <= kRqLayerSize && pieces(along) <= kRqMaxPieces) || p.level + 1 >= mips) return p;
    }
}

uint32_t rqTextureArray(RqDevice& d, RqDescriptorHeap& heap, uint32_t base) {
    // A renderer's texture opened by handle is written behind the layer's back: an array
    // holding one is never taken as current.
    static std::vector<std::pair<uint64_t, uint64_t>> sources;
    sources.clear();
    bool followed = true;
    for (uint32_t i = base; i < heap.entries.size(); ++i) {
        const RqDescriptor& e = heap.entries[i];
        // The range ends at the first entry that is not a texture with a resource; textures after
        // such a gap are left out.
        if (e.kind != RqView::Texture || !e.resource) break;
        sources.emplace_back(e.resource->serial, e.resource->writes);
        followed = followed && !e.resource->opened;
    }
    if (heap.textureArray && followed && heap.arrayBase == base && heap.arraySources == sources)
        return heap.textureArray;
    if (heap.textureArray) glDeleteTextures(1, &heap.textureArray);
    heap.arrayBase = base;
    heap.arraySources = sources;
    heap.arrayBuilds += 1;
    const uint32_t count = uint32_t(sources.size());

    // The layers each texture takes; past the driver's layer count a texture gets one, from the
    // level whose longer side fits it.
    GLint maxLayers = 2048;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    std::vector<RqTexturePieces> pieces(count);
    // Four values per texture, the fourth staying 0. One record is kept even for an empty range,
    // since GL refuses buffer storage of zero bytes.
    heap.layers.assign(size_t(std::max<uint32_t>(count, 1)) * 4, 0);
    uint32_t layers = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const RqResource* t = heap.entries[base + i].resource;
        RqTexturePieces& p = pieces[i];
        p = rqTexturePieces(t->width, t->height, t->mips);
        // One layer is held back for each texture still to come. With a limit of 2048, 2040 layers
        // used, 8 pieces wanted and 3 textures left, 2051 is too many, so this texture falls back
        // to a single layer.
        if (layers + uint32_t(p.pieces) + (count - i - 1) > uint32_t(maxLayers)) {
            p = RqTexturePieces{};
            while (p.level + 1 < t->mips && std::max(t->width >> p.level, t->height >> p.level) > kRqLayerSize)
                ++p.level;
        }
        heap.layers[i * 4] = layers;
        heap.layers[i * 4 + 1] = uint32_t(p.pieces);
        heap.layers[i * 4 + 2] = uint32_t(p.axis);
        layers += uint32_t(p.pieces);
    }
    if (heap.layerTable) glDeleteBuffers(1, &heap.layerTable);
    glCreateBuffers(1, &heap.layerTable);
    glNamedBufferStorage(heap.layerTable, GLsizeiptr(heap.layers.size() * 4), heap.layers.data(), 0);

    // Nine levels take 256 down to 1.
    const int size = kRqLayerSize, mips = 9;
    GLuint array = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &array);
    glTextureStorage3D(array, mips, GL_SRGB8_ALPHA8, size, size, GLsizei(std::max<uint32_t>(layers, 1)));
    heap.textureArray = array;
    // An empty range stops here with its one-layer array, as a view of zero layers would be an
    // error.
    if (count == 0 || !d.fillLayers) return array;
    // Plain RGBA8 views on both sides move the stored bytes as they are, as the mip chains are
    // made; the source repeats, as the shaders' sampler does.
    GLuint dstView = 0, sampler = 0;
    // glTextureView needs a name that has no target yet, so these come from glGenTextures and not
    // glCreateTextures. The view is also what allows image writes, which GL does not support on
    // sRGB formats.
    glGenTextures(1, &dstView);
    glTextureView(dstView, GL_TEXTURE_2D_ARRAY, array, GL_RGBA8, 0, 1, 0, layers);
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The source goes on the structure memory's unit, which no pass of the renderer samples.
    glUseProgram(d.fillLayers);
    glBindImageTexture(0, dstView, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glBindSampler(kRqMemoryUnit, sampler);
    for (uint32_t i = 0; i < count; ++i) {
        const RqResource* t = heap.entries[base + i].resource;
        GLuint srcView = 0;
        glGenTextures(1, &srcView);
        // Making this view requires the source to have immutable storage in a format of the same
        // 32-bit class as RGBA8.
        glTextureView(srcView, GL_TEXTURE_2D, t->name, GL_RGBA8, 0, GLuint(t->mips), 0, 1);
        glBindTextureUnit(kRqMemoryUnit, srcView);
        glProgramUniform1ui(d.fillLayers, 40, heap.layers[i * 4]);
        glProgramUniform1ui(d.fillLayers, 41, heap.layers[i * 4 + 1]);
        glProgramUniform1ui(d.fillLayers, 42, heap.layers[i * 4 + 2]);
        glProgramUniform1f(d.fillLayers, 43, float(pieces[i].level));
        // 32 x 32 groups for each layer and one group deep per piece; the divisor 8 has to agree
        // with the kernel's group size. Each texture writes layers of its own, so no barrier is
        // needed between dispatches.
        glDispatchCompute(GLuint(size / 8), GLuint(size / 8), GLuint(pieces[i].pieces));
        glDeleteTextures(1, &srcView);
    }
    // The image writes must land before glGenerateTextureMipmap below reads level 0 of the same
    // storage.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // A sampler object left bound would override the parameters of whatever is sampled on this
    // unit next. The structure memory's buffer texture then goes back on it for the ray queries.
    glBindSampler(kRqMemoryUnit, 0);
    glBindTextureUnit(kRqMemoryUnit, d.memoryTexels);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glUseProgram(0);
    glDeleteSamplers(1, &sampler);
    glDeleteTextures(1, &dstView);
    glGenerateTextureMipmap(array);
    return array;
}
