// Meshes, textures and instance batches handed over by world building, what the ray tracer
// reads back of them, and the reset to what outlives a track. Without a GL context (tests of
// the bookkeeping, a level built ahead on a worker) CPU copies are kept and no GL object is
// made.
#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

namespace {

// Meshes, textures and batches are known by their position in a vector, so a mesh or texture that
// is refused still takes a slot. The mesh list and its two CPU lists grow and shrink together, as
// do the two texture lists. With a context the data goes into GL objects; without one it stays in
// the CPU lists, and adoptLevel later feeds it through addMesh and addTexture of the receiving
// object. Instance rows collect in instRows and reach the GPU only in uploadInstances, which has
// to follow the last addInstances. resetLevel cuts the lists back to the base counts, so base
// indices stay good.
constexpr int kDynamicVertices = 10400;
constexpr int kDynamicIndices = 31200;

// Indices past the vertex list would have the GPU and the tracer read outside the mesh.
bool indicesInRange(const std::vector<uint32_t>& indices, size_t vertexCount) {
    // An empty index list passes; with no vertices, any index fails.
    for (uint32_t i : indices)
        if (i >= vertexCount) return false;
    return true;
}

// GL keeps errors until they are read. Draining them first makes the check after a creation speak
// of that creation alone.
void clearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// An immutable buffer holding `bytes`, or 0 when the driver refuses it.
GLuint immutableBuffer(const void* data, size_t bytes) {
    // Storage made with no flags cannot be refilled from the CPU, so this suits data that never
    // changes. The size must be above zero, which GL demands.
    clearGlErrors();
    GLuint b = 0;
    glCreateBuffers(1, &b);
    glNamedBufferStorage(b, GLsizeiptr(bytes), data, 0);
    if (b && glGetError() == GL_NO_ERROR) return b;
    if (b) glDeleteBuffers(1, &b);
    return 0;
}

// The storage flag is what allows refill to write into the buffer later; its size stays fixed.
GLuint dynamicBuffer(size_t bytes) {
    clearGlErrors();
    GLuint b = 0;
    glCreateBuffers(1, &b);
    glNamedBufferStorage(b, GLsizeiptr(bytes), nullptr, GL_DYNAMIC_STORAGE_BIT);
    if (b && glGetError() == GL_NO_ERROR) return b;
    if (b) glDeleteBuffers(1, &b);
    return 0;
}

// Refills a dynamic buffer: the old contents are dropped first, as a discarding map would.
void refill(GLuint buffer, const void* data, size_t bytes) {
    // Dropping the contents lets the driver hand out fresh storage instead of waiting for draws
    // that still read the old data.
    glInvalidateBufferData(buffer);
    glNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), data);
}

// The names are zeroed, so a second call does nothing and readers see that the mesh has no
// buffers.
void releaseMesh(GpuMesh& m) {
    if (m.vertexBuffer) glDeleteBuffers(1, &m.vertexBuffer);
    if (m.indexBuffer) glDeleteBuffers(1, &m.indexBuffer);
    m.vertexBuffer = m.indexBuffer = 0;
}

// The length of the full chain down to one texel, by halving the longer side: 256 gives 9 levels,
// 5 by 3 gives 3 (5, 2, 1).
int mipCount(int width, int height) {
    int n = 1;
    for (int s = std::max(width, height); s > 1; s >>= 1) ++n;
    return n;
}

}  // namespace

int Gfx::addMesh(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    GpuMesh mesh;
    bool usable = !vertices.empty() && !indices.empty() && indicesInRange(indices, vertices.size());
    if (usable) {
        // The box starts inside out, so the first vertex sets both corners.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const Vertex& v : vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
        }
        mesh.centre = (lo + hi) * 0.5f;
        // Half the diagonal of the box, so the sphere around its centre holds all vertices, if not
        // tightly.
        mesh.radius = (hi - lo).length() * 0.5f;
        mesh.boxMin = lo;
        mesh.boxMax = hi;
        // Worked out here: a renderer with a device keeps no CPU copy to work it out later.
        mesh.triangleSize = meshTriangleSize(vertices, indices);
        if (context) {
            mesh.vertexBuffer = immutableBuffer(vertices.data(), vertices.size() * sizeof(Vertex));
            mesh.indexBuffer = immutableBuffer(indices.data(), indices.size() * sizeof(uint32_t));
            // Both buffers or neither: if one is refused the other is released, and the counts
            // keep their defaults.
            if (mesh.vertexBuffer && mesh.indexBuffer) {
                mesh.indexCount = uint32_t(indices.size());
                mesh.vertexCount = uint32_t(vertices.size());
            } else {
                releaseMesh(mesh);
            }
        }
    }
    // A list with no indices is not damaged, so its vertices are kept even though it draws
    // nothing.
    if ((usable || indices.empty()) && !context) {
        cpuVertices.push_back(vertices);
        cpuIndices.push_back(indices);
    } else {
        // Damaged indices, or the device holds the mesh: the slot is kept so later indices
        // stay put, but holds nothing.
        cpuVertices.emplace_back();
        cpuIndices.emplace_back();
    }
    meshes.push_back(mesh);
    return int(meshes.size()) - 1;
}

int Gfx::addDynamicMesh() {
    GpuMesh mesh;
    // The contents change without new bounds being worked out, so the radius is made large enough
    // to stand for whatever is put in.
    mesh.radius = 1e6f;
    if (context) {
        mesh.vertexBuffer = dynamicBuffer(size_t(kDynamicVertices) * sizeof(Vertex));
        mesh.indexBuffer = dynamicBuffer(size_t(kDynamicIndices) * sizeof(uint32_t));
        if (!mesh.vertexBuffer || !mesh.indexBuffer) releaseMesh(mesh);
    }
    cpuVertices.emplace_back();
    cpuIndices.emplace_back();
    meshes.push_back(mesh);
    int index = int(meshes.size()) - 1;
    // This entry is what marks the mesh as refillable, and it holds the limits updates are checked
    // against.
    dynamicSlots.push_back({index, kDynamicVertices, kDynamicIndices});
    return index;
}

void Gfx::updateDynamicMesh(int mesh, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    if (mesh < 0 || size_t(mesh) >= meshes.size()) return;
    DynamicMeshSlot* slot = nullptr;
    for (DynamicMeshSlot& s : dynamicSlots)
        if (s.mesh == mesh) slot = &s;
    GpuMesh& m = meshes[size_t(mesh)];
    // Oversized or damaged data, or a mesh that was not made as dynamic, ends with an index count
    // of 0: nothing is drawn rather than a mix of old and new.
    if (!slot || !m.vertexBuffer || !m.indexBuffer || vertices.size() > size_t(slot->vertexCapacity) ||
        indices.size() > size_t(slot->indexCapacity) || !indicesInRange(indices, vertices.size())) {
        m.indexCount = 0;
        return;
    }
    if (!vertices.empty()) refill(m.vertexBuffer, vertices.data(), vertices.size() * sizeof(Vertex));
    if (!indices.empty()) refill(m.indexBuffer, indices.data(), indices.size() * sizeof(uint32_t));
    m.indexCount = uint32_t(indices.size());
    m.vertexCount = uint32_t(vertices.size());
    // The buffer's size tells only its capacity, so readMesh needs this count.
    slot->vertexCount = int(vertices.size());
}

int Gfx::addTexture(std::vector<uint8_t> pixels, int width, int height) {
    SceneTexture tex;
    CpuTexture copy;
    // Dividing avoids an overflow of width * height * 4, and the sign tests come first so the
    // division is never by zero. For 4 by 4, 64 bytes give 64 / 4 / 4 = 4 rows, which is enough.
    bool sized = width > 0 && height > 0 && pixels.size() / 4 / size_t(width) >= size_t(height);
    if (sized && context) {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        sized = width <= maxSize && height <= maxSize;
    }
    if (sized) {
        if (context) {
            clearGlErrors();
            GLuint t = 0;
            glCreateTextures(GL_TEXTURE_2D, 1, &t);
            // Immutable storage cannot gain levels later, so the whole chain is reserved at once.
            glTextureStorage2D(t, mipCount(width, height), GL_SRGB8_ALPHA8, width, height);
            // Unpack settings are global, so they are set for tightly packed rows whatever was
            // used before.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTextureSubImage2D(t, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // The smaller levels are made from level 0, so this has to come after the upload.
            glGenerateTextureMipmap(t);
            if (t && glGetError() == GL_NO_ERROR) tex.texture = t;
            else if (t) glDeleteTextures(1, &t);
        }
        if (!context) {
            // Bytes beyond the image are cut off, so the copy is exactly width * height * 4 long.
            pixels.resize(size_t(width) * size_t(height) * 4);
            copy.pixels = std::move(pixels);
            copy.width = width;
            copy.height = height;
        }
    }
    textures.push_back(tex);
    cpuTextures.push_back(std::move(copy));
    return int(textures.size()) - 1;
}

int Gfx::addInstances(int mesh, const Material& material, const std::vector<Inst>& rows, uint8_t castsShadow) {
    // No batch is made for an empty list, and callers get -1 instead of an index.
    if (rows.empty()) return -1;
    InstanceBatch b;
    b.mesh = mesh;
    b.material = material;
    // Taken before the rows are appended, so it is the batch's first place in the shared list.
    b.firstRow = int(instRows.size());
    b.rowCount = int(rows.size());
    b.castsShadow = castsShadow;
    instRows.insert(instRows.end(), rows.begin(), rows.end());

    // The mesh has to be added before its instances; an unknown index counts as radius 0.
    float meshRadius = (mesh >= 0 && size_t(mesh) < meshes.size()) ? meshes[size_t(mesh)].radius : 0.0f;
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    float spread = 1.2f * meshRadius;
    for (const Inst& r : rows) {
        Vec3 o{r.r0.w, r.r1.w, r.r2.w};
        lo = {std::min(lo.x, o.x), std::min(lo.y, o.y), std::min(lo.z, o.z)};
        hi = {std::max(hi.x, o.x), std::max(hi.y, o.y), std::max(hi.z, o.z)};
        // The sum of a row's absolute values limits how far it can move a point along that axis. A
        // uniform scale of 2 gives 2, and a mesh of radius 3 then reaches 6.
        float s0 = std::fabs(r.r0.x) + std::fabs(r.r0.y) + std::fabs(r.r0.z);
        float s1 = std::fabs(r.r1.x) + std::fabs(r.r1.y) + std::fabs(r.r1.z);
        float s2 = std::fabs(r.r2.x) + std::fabs(r.r2.y) + std::fabs(r.r2.z);
        spread = std::max(spread, std::max(s0, std::max(s1, s2)) * meshRadius);
    }
    b.centre = (lo + hi) * 0.5f;
    // Origins at x = 0 and x = 10, unscaled, with a mesh radius of 2: the centre is x = 5, half
    // the diagonal 5, the spread 1.2 * 2 = 2.4, the radius 7.4.
    b.radius = (hi - lo).length() * 0.5f + spread;
    batches.push_back(b);
    return int(batches.size()) - 1;
}

// Replaces the instance buffer as a whole, since its storage is immutable. With no rows, or when
// the driver refuses, the buffer and its capacity stay 0.
void Gfx::uploadInstances() {
    if (instBuffer && context) glDeleteBuffers(1, &instBuffer);
    instBuffer = 0;
    instCapacity = 0;
    computeRowBounds();
    if (context) bakeCards();
    if (instRows.empty() || !context) return;
    instBuffer = immutableBuffer(instRows.data(), instRows.size() * sizeof(Inst));
    if (instBuffer) instCapacity = instRows.size();
}

bool Gfx::adoptLevel(Gfx& built) {
    // This object must hold exactly the base that the level was built upon, so that indices in its
    // batches mean the same meshes here. All checks come before any change, so false leaves both
    // objects as they were.
    if (meshes.size() != built.baseMeshCount || textures.size() != built.baseTextureCount ||
        built.meshes.size() < built.baseMeshCount || built.textures.size() < built.baseTextureCount ||
        built.cpuVertices.size() != built.meshes.size() || built.cpuIndices.size() != built.meshes.size() ||
        built.cpuTextures.size() != built.textures.size())
        return false;
    // The start is read once. addMesh appends exactly one slot per call, even for refused data, so
    // meshes[i] below is the one just made.
    for (size_t i = meshes.size(); i < built.meshes.size(); ++i) {
        addMesh(built.cpuVertices[i], built.cpuIndices[i]);
        // These fields are not worked out by addMesh and have to be carried over by hand; a new
        // field of this kind needs a line here.
        meshes[i].coarser = built.meshes[i].coarser;
        meshes[i].card = built.meshes[i].card;
        meshes[i].cardCarrier = built.meshes[i].cardCarrier;
        meshes[i].casterOnly = built.meshes[i].casterOnly;
    }
    for (size_t i = textures.size(); i < built.textures.size(); ++i) {
        CpuTexture& t = built.cpuTextures[i];
        // The pixels are moved out, so the built object is used up by this call.
        addTexture(std::move(t.pixels), t.width, t.height);
    }
    staticItems = std::move(built.staticItems);
    batches = std::move(built.batches);
    cards = std::move(built.cards);
    instRows = std::move(built.instRows);
    staticLamps = std::move(built.staticLamps);
    std::copy(std::begin(built.gapA), std::end(built.gapA), gapA);
    std::copy(std::begin(built.gapB), std::end(built.gapB), gapB);
    gapCount = built.gapCount;
    winter = built.winter;
    // Comes last because it works from the rows, batches and cards moved in above.
    uploadInstances();
    return true;
}

void Gfx::readMesh(size_t m, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) const {
    vertices.clear();
    indices.clear();
    if (m >= meshes.size()) return;
    // The CPU copy is preferred because it costs no wait for the GPU. Both outputs were cleared,
    // so a mesh with nothing to give returns them empty.
    if (m < cpuVertices.size() && m < cpuIndices.size() && !cpuIndices[m].empty()) {
        vertices = cpuVertices[m];
        indices = cpuIndices[m];
        return;
    }
    const GpuMesh& g = meshes[m];
    if (!context || !g.vertexBuffer || !g.indexBuffer || !g.indexCount) return;
    GLint bytes = 0;
    glGetNamedBufferParameteriv(g.vertexBuffer, GL_BUFFER_SIZE, &bytes);
    // A static buffer was made to the exact size of its vertices, so its length gives the count.
    size_t count = size_t(bytes) / sizeof(Vertex);
    // A dynamic mesh holds what it was last filled with, in buffers of its capacity.
    for (const DynamicMeshSlot& s : dynamicSlots)
        if (s.mesh == int(m)) count = std::min(count, size_t(s.vertexCount));
    vertices.resize(count);
    indices.resize(g.indexCount);
    glGetNamedBufferSubData(g.vertexBuffer, 0, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data());
    glGetNamedBufferSubData(g.indexBuffer, 0, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data());
}

CpuTexture Gfx::readTexture(size_t t) const {
    if (t >= textures.size()) return {};
    if (t < cpuTextures.size() && !cpuTextures[t].pixels.empty()) return cpuTextures[t];
    CpuTexture out;
    GLuint tex = textures[t].texture;
    if (!context || !tex) return out;
    glGetTextureLevelParameteriv(tex, 0, GL_TEXTURE_WIDTH, &out.width);
    glGetTextureLevelParameteriv(tex, 0, GL_TEXTURE_HEIGHT, &out.height);
    if (out.width <= 0 || out.height <= 0) return {};
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
    // Pack settings are global too; rows must come back without padding to fit the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The stored sRGB bytes as they were handed over: a read-back does not decode them.
    glGetTextureImage(tex, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(out.pixels.size()), out.pixels.data());
    return out;
}

void Gfx::resetLevel() {
    // The smaller of the two, so the resizes below only ever shrink the lists.
    size_t keepMeshes = std::min<size_t>(size_t(baseMeshCount), meshes.size());
    size_t keepTextures = std::min<size_t>(size_t(baseTextureCount), textures.size());
    releaseCards();
    cards.clear();
    cardQuad = -1;
    if (context) {
        glFlush();
        // The GL objects go before the lists shrink, since after that their names would be lost
        // and never freed.
        for (size_t i = keepMeshes; i < meshes.size(); ++i) releaseMesh(meshes[i]);
        for (size_t i = keepTextures; i < textures.size(); ++i)
            if (textures[i].texture) glDeleteTextures(1, &textures[i].texture);
    }
    // A slot left behind would make a later mesh with the same index pass for a dynamic one.
    std::erase_if(dynamicSlots, [&](const DynamicMeshSlot& s) { return s.mesh >= 0 && uint64_t(s.mesh) >= baseMeshCount; });
    meshes.resize(keepMeshes);
    cpuVertices.resize(keepMeshes);
    cpuIndices.resize(keepMeshes);
    textures.resize(keepTextures);
    cpuTextures.resize(keepTextures);
    staticItems.clear();
    batches.clear();
    instRows.clear();
    frameRows.clear();
    staticLamps.clear();
    // With the rows gone, this frees the old instance buffer and leaves none in its place.
    uploadInstances();
    ++sceneVersion;
}
