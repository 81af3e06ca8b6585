// A depth-only draw list on the GPU: an instanced batch lands where its rows put it, or where
// this frame's culled rows put it, items without uploaded rows or buffers are skipped, and
// the pixel shader follows the items.
#include <vector>

#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

Vertex corner(float x, float y) {
    Vertex v;
    v.position = {x, y, 0};
    return v;
}

Inst placed(float x, float z) {
    Inst r;
    r.r0 = {0.25f, 0, 0, x};
    r.r1 = {0, 2, 0, 0};
    r.r2 = {0, 0, 1, z};
    r.color = {1, 1, 1, 1};
    return r;
}

struct DepthTarget {
    GLuint tex = 0, fbo = 0;
    DepthTarget() {
        glCreateTextures(GL_TEXTURE_2D, 1, &tex);
        glTextureStorage2D(tex, 1, GL_DEPTH_COMPONENT32F, 8, 8);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, tex, 0);
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    }
    ~DepthTarget() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
    std::vector<float> read() const {
        std::vector<float> d(64);
        glGetTextureImage(tex, 0, GL_DEPTH_COMPONENT, GL_FLOAT, GLsizei(d.size() * 4), d.data());
        return d;
    }
};

}  // namespace

TEST(DrawListsGpu, AnInstancedBatchDrawsEachRowWhereItStands) {
    Gfx& g = sharedGfx();
    g.baseMeshCount = g.meshes.size();
    g.baseTextureCount = g.textures.size();
    int quad = g.addMesh({corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, {0, 1, 2, 0, 2, 3});
    int batch = g.addInstances(quad, Material{}, {placed(-0.5f, 0.25f), placed(0.5f, 0.75f)}, 1);
    g.sunDir = {0, 0, 1};
    g.cascades[2].sphereCentre = {0, 0, 0};
    g.cascades[2].sphereRadius = 10;
    DrawItem item;
    item.mesh = quad;
    item.batch = batch;
    item.centre = g.batches[size_t(batch)].centre;
    item.radius = g.batches[size_t(batch)].radius;
    std::vector<DrawItem> list = {item};

    DepthTarget target;
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, 8, 8);
    applyDepth(g.dsShadow);
    applyBlend(g.bsOpaque);
    const float one = 1;
    glClearNamedFramebufferfv(target.fbo, GL_DEPTH, 0, &one);
    PassConstants pass;  // identity: clip space is world space
    pass.passInfo = {8, 0, 0, 0};
    glNamedBufferSubData(g.PassCB, 0, sizeof pass, &pass);
    g.bindStages(g.VSMain, 0);
    g.boundPS = 0;

    // Not uploaded yet: nothing is drawn.
    g.trisShadow = 0;
    g.drawList(list, true, 2, 0, nullptr, 0);
    EXPECT_EQ(g.trisShadow, 0u);

    g.uploadInstances();
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, g.instBuffer);
    g.drawList(list, true, 2, 0, nullptr, 0);
    EXPECT_EQ(g.trisShadow, 4u);  // two triangles, two rows
    std::vector<float> depth = target.read();
    EXPECT_NEAR(depth[4 * 8 + 2], 0.25f, 1e-3f);  // left half
    EXPECT_NEAR(depth[4 * 8 + 5], 0.75f, 1e-3f);  // right half
    EXPECT_NEAR(depth[4 * 8 + 0], 1.0f, 1e-6f);   // left of the first row

    // Culled rows come from the frame's own buffer, here only the second; the position-only
    // vertex stage of depth-only draws puts it at the same depth.
    glClearNamedFramebufferfv(target.fbo, GL_DEPTH, 0, &one);
    g.frameRows = {g.instRows[size_t(g.batches[size_t(batch)].firstRow) + 1]};
    g.uploadFrameRows();
    DrawItem culled = item;
    culled.frameRow = 0;
    culled.frameRowCount = 1;
    g.trisShadow = 0;
    g.pickShadowPS = 1;
    g.drawList({culled}, true, 2, 0, nullptr, 0);
    g.pickShadowPS = 0;
    EXPECT_EQ(g.trisShadow, 2u);
    depth = target.read();
    EXPECT_NEAR(depth[4 * 8 + 2], 1.0f, 1e-6f);  // the first row is not drawn
    EXPECT_NEAR(depth[4 * 8 + 5], 0.75f, 1e-3f);
    culled.frameRowCount = 2;  // past the rows uploaded: skipped
    g.drawList({culled}, true, 2, 0, nullptr, 0);
    EXPECT_EQ(g.trisShadow, 2u);

    // The pixel shader is switched only while depth-only draws pick it.
    DrawItem needle = item;
    needle.batch = -1;
    needle.material.flags = F_NEEDLE;
    g.pickShadowPS = 1;
    g.drawList({needle}, true, 2, 0, nullptr, 0);
    EXPECT_EQ(g.boundPS, g.PSShadowFixed[0]);  // its copy without the cards' reads
    g.drawList({item}, true, 2, 0, nullptr, 0);
    EXPECT_EQ(g.boundPS, 0u);
    g.pickShadowPS = 0;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    g.resetLevel();
}
