// Scene resources on the GPU: buffer sizes, what is measured of a mesh the device alone holds,
// the dynamic mesh's capacity edge, texture mips and the release of a level's objects.
#include <cstring>
#include <vector>

#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

GLint64 bufferBytes(GLuint b) {
    GLint64 n = 0;
    glGetNamedBufferParameteri64v(b, GL_BUFFER_SIZE, &n);
    return n;
}

std::vector<Vertex> vertices(size_t n) {
    std::vector<Vertex> v(n);
    for (size_t i = 0; i < n; ++i) v[i].position = {float(i % 7), 0, float(i % 5)};
    return v;
}

// Resets to the renderer's start-up state so every test sees the same base.
struct SceneGpu : ::testing::Test {
    Gfx& g = sharedGfx();
    void SetUp() override {
        g.baseMeshCount = g.meshes.size();
        g.baseTextureCount = g.textures.size();
    }
    void TearDown() override { g.resetLevel(); }
};

}  // namespace

TEST_F(SceneGpu, MeshBuffersHoldTheListsGiven) {
    int m = g.addMesh(vertices(5), {0, 1, 2, 2, 3, 4});
    const GpuMesh& mesh = g.meshes[size_t(m)];
    ASSERT_NE(mesh.vertexBuffer, 0u);
    ASSERT_NE(mesh.indexBuffer, 0u);
    EXPECT_EQ(mesh.indexCount, 6u);
    EXPECT_EQ(bufferBytes(mesh.vertexBuffer), 5 * 52);
    EXPECT_EQ(bufferBytes(mesh.indexBuffer), 6 * 4);
    uint32_t back[6] = {};
    glGetNamedBufferSubData(mesh.indexBuffer, 0, sizeof back, back);
    EXPECT_EQ(back[4], 3u);

    int empty = g.addMesh(vertices(3), {});
    EXPECT_EQ(g.meshes[size_t(empty)].vertexBuffer, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The device keeps the only copy of a mesh, so its typical triangle is measured when it is
// handed over: far instances still go to the coarser mesh of its chain.
TEST_F(SceneGpu, AMeshOnlyTheDeviceHoldsGivesWayToItsCoarserMeshFarAway) {
    std::vector<Vertex> tri(3);
    tri[1].position = {0.1f, 0, 0};
    tri[2].position = {0, 0.1f, 0};
    int fine = g.addMesh(tri, {0, 1, 2});
    int coarse = g.addMesh(tri, {0, 1, 2});
    ASSERT_TRUE(g.cpuIndices[size_t(fine)].empty());
    ASSERT_TRUE(g.setCoarserMesh(fine, coarse));
    EXPECT_NEAR(g.meshes[size_t(fine)].triangleSize, 0.0707107f, 1e-6f);
    EXPECT_EQ(g.meshForDetail(fine, 20.0f, false), fine);
    EXPECT_EQ(g.meshForDetail(fine, 10.0f, false), coarse);
}

TEST_F(SceneGpu, DynamicMeshAcceptsUpToItsCapacity) {
    int m = g.addDynamicMesh();
    const GpuMesh& mesh = g.meshes[size_t(m)];
    EXPECT_EQ(bufferBytes(mesh.vertexBuffer), 540800);
    EXPECT_EQ(bufferBytes(mesh.indexBuffer), 124800);
    EXPECT_EQ(mesh.indexCount, 0u);

    std::vector<uint32_t> full(31200);
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint32_t(i % 10400);
    g.updateDynamicMesh(m, vertices(10400), full);
    EXPECT_EQ(g.meshes[size_t(m)].indexCount, 31200u);
    uint32_t last = 0;
    glGetNamedBufferSubData(mesh.indexBuffer, 124796, 4, &last);
    EXPECT_EQ(last, full.back());

    g.updateDynamicMesh(m, vertices(10401), full);
    EXPECT_EQ(g.meshes[size_t(m)].indexCount, 0u);
    full.push_back(0);
    g.updateDynamicMesh(m, vertices(10400), full);
    EXPECT_EQ(g.meshes[size_t(m)].indexCount, 0u);
    g.updateDynamicMesh(m, vertices(3), {0, 1, 2});
    EXPECT_EQ(g.meshes[size_t(m)].indexCount, 3u);
    EXPECT_FLOAT_EQ(g.meshes[size_t(m)].radius, 1e6f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGpu, TexturesAreSrgbWithAFullMipChain) {
    std::vector<uint8_t> px(5 * 3 * 4, 200);
    int t = g.addTexture(px, 5, 3);
    GLuint tex = g.textures[size_t(t)].texture;
    ASSERT_NE(tex, 0u);
    GLint format = 0, levels = 0;
    glGetTextureLevelParameteriv(tex, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTextureParameteriv(tex, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
    EXPECT_EQ(format, GL_SRGB8_ALPHA8);
    EXPECT_EQ(levels, 3);  // 5 -> 2 -> 1
    uint8_t top[4] = {};
    glGetTextureImage(tex, 2, GL_RGBA, GL_UNSIGNED_BYTE, sizeof top, top);
    EXPECT_NEAR(top[0], 200, 2);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int tooWide = g.addTexture(std::vector<uint8_t>(size_t(maxSize + 1) * 4), maxSize + 1, 1);
    EXPECT_EQ(g.textures[size_t(tooWide)].texture, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGpu, InstancesUploadAndALevelResetReleasesItsObjects) {
    Inst row;
    row.r0 = {1, 0, 0, 0};
    row.r1 = {0, 1, 0, 0};
    row.r2 = {0, 0, 1, 0};
    g.addInstances(-1, Material{}, {row, row, row}, 1);
    g.uploadInstances();
    ASSERT_NE(g.instBuffer, 0u);
    EXPECT_EQ(bufferBytes(g.instBuffer), 3 * 64);

    int m = g.addMesh(vertices(3), {0, 1, 2});
    GLuint vb = g.meshes[size_t(m)].vertexBuffer;
    int t = g.addTexture(std::vector<uint8_t>(4, 1), 1, 1);
    GLuint tex = g.textures[size_t(t)].texture;
    GLuint inst = g.instBuffer;
    g.resetLevel();
    EXPECT_FALSE(glIsBuffer(vb));
    EXPECT_FALSE(glIsTexture(tex));
    EXPECT_FALSE(glIsBuffer(inst));
    EXPECT_EQ(g.instBuffer, 0u);
    EXPECT_EQ(g.meshes.size(), size_t(g.baseMeshCount));
}

// With a device the renderer keeps no CPU copies: what the ray tracer builds from is read
// back, the same bytes it was handed, and nothing for a mesh refilled every frame.
TEST_F(SceneGpu, MeshesAndTexturesReadBackAsTheyWereHandedOver) {
    std::vector<Vertex> v = vertices(5);
    v[3].uv[0] = 0.25f;
    v[3].uv[1] = 0.75f;
    const std::vector<uint32_t> idx{0, 1, 2, 2, 3, 4};
    int m = g.addMesh(v, idx);
    EXPECT_TRUE(g.cpuVertices[size_t(m)].empty());
    std::vector<Vertex> backV;
    std::vector<uint32_t> backI;
    g.readMesh(size_t(m), backV, backI);
    ASSERT_EQ(backV.size(), v.size());
    EXPECT_EQ(std::memcmp(backV.data(), v.data(), v.size() * sizeof(Vertex)), 0);
    EXPECT_EQ(backI, idx);

    // A dynamic mesh reads back as it was last filled, not its whole capacity.
    int dynamic = g.addDynamicMesh();
    g.updateDynamicMesh(dynamic, vertices(7), {0, 1, 2, 4, 5, 6});
    g.updateDynamicMesh(dynamic, vertices(4), {0, 1, 2, 2, 3, 0});
    g.readMesh(size_t(dynamic), backV, backI);
    ASSERT_EQ(backV.size(), 4u);
    EXPECT_EQ(std::memcmp(backV.data(), vertices(4).data(), 4 * sizeof(Vertex)), 0);
    EXPECT_EQ(backI, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    // A fill it refused (an index past its vertices) leaves it empty.
    g.updateDynamicMesh(dynamic, vertices(3), {0, 1, 3});
    g.readMesh(size_t(dynamic), backV, backI);
    EXPECT_TRUE(backI.empty());
    g.readMesh(g.meshes.size(), backV, backI);
    EXPECT_TRUE(backI.empty());

    std::vector<uint8_t> px(3 * 2 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37);
    int t = g.addTexture(px, 3, 2);
    EXPECT_TRUE(g.cpuTextures[size_t(t)].pixels.empty());
    CpuTexture back = g.readTexture(size_t(t));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, px);
    EXPECT_TRUE(g.readTexture(g.textures.size()).pixels.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
