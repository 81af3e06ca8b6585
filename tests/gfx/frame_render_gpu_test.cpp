// The whole 3-D frame on the GPU: a tiny scene through render and present under each
// combination of settings that changes the pass list, without GL errors, and the drawn
// surface where it should be.
#include <cmath>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"

namespace {

// Reversed depth with an infinite far plane: depth = near / distance.
Mat4 reversedProjection(float fov, float aspect, float nearZ) {
    Mat4 p;
    float f = 1.0f / std::tan(fov * 0.5f);
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = 0;
    p.m[11] = -1;
    p.m[14] = nearZ;
    p.m[15] = 0;
    return p;
}

Vertex at(float x, float y) {
    Vertex v;
    v.position = {x, y, 0};
    v.normal = {0, 0, 1};
    return v;
}

// A red unlit square in front of the camera, half as wide as the view.
void buildScene(Gfx& g) {
    g.resetLevel();
    g.staticItems.clear();
    g.frameItems.clear();
    g.particles.clear();
    g.bones.clear();
    int quad = g.addMesh({at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)}, {0, 1, 2, 0, 2, 3});
    DrawItem item;
    item.mesh = quad;
    item.material.base = {1, 0, 0, 1};
    item.material.flags = F_UNLIT;
    item.centre = {0, 0, 0};
    item.radius = 1.5f;
    g.staticItems.push_back(item);

    g.eye = {0, 0, 4};
    g.view = lookAt(g.eye, {0, 0, 0}, {0, 1, 0});
    g.fov = 1.0f;
    g.aspect = float(g.clientW) / float(g.clientH);
    g.nearZ = 0.05f;
    g.proj = reversedProjection(g.fov, g.aspect, g.nearZ);
    g.sunDir = normalize(Vec3{0.3f, 1, 0.2f});
}

struct Case {
    const char* name;
    int msaa;
    uint8_t rt, fxaa, bloom, shadows, mblur, showcase;
    int dynfps;
};

GraphicsSettings settingsOf(const Case& c) {
    GraphicsSettings s;
    s.msaa = c.msaa;
    s.scale = 1.0f;
    s.shadowRes = 256;
    s.shadows = c.shadows;
    s.rt = c.rt;
    s.fxaa = c.fxaa;
    s.bloom = c.bloom;
    s.mblur = c.mblur;
    s.dynfps = c.dynfps;
    s.clouds = 1;
    return s;
}

std::vector<uint8_t> readBackBuffer(const Gfx& g) {
    std::vector<uint8_t> px(size_t(g.swapChain.width) * size_t(g.swapChain.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    return px;
}

void drainErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

TEST(FrameRenderGpu, EveryPassListDrawsTheSceneWithoutErrors) {
    Gfx& g = sharedGfx();
    g.onClientResize(48, 32);
    if (!g.cloudVolume) g.growClouds();  // so the cloud pass runs too
    const Case cases[] = {
        {"plain", 1, 0, 0, 0, 0, 0, 0, 0},
        {"everything", 4, 1, 1, 1, 1, 1, 0, 0},
        {"screen-space lighting without msaa", 1, 1, 0, 1, 1, 0, 0, 0},
        {"fxaa and shadows", 2, 0, 1, 0, 1, 0, 0, 0},
        {"menu scene", 4, 1, 1, 1, 1, 1, 1, 0},
        {"dynamic resolution", 1, 1, 1, 1, 1, 0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.applySettings(settingsOf(c));
        buildScene(g);
        g.showcase = c.showcase;
        if (c.showcase) std::swap(g.staticItems, g.frameItems);  // the menu draws only the frame's items
        drainErrors();
        for (int frame = 0; frame < 3; ++frame) {
            g.render();
            g.present();
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // With screen-space lighting the picture comes through the reflection pass, whose
        // shader is checked by the shader tests; here only the plain chain's pixels.
        if (c.rt) {
            g.showcase = 0;
            continue;
        }
        std::vector<uint8_t> px = readBackBuffer(g);
        int w = g.swapChain.width, h = g.swapChain.height;
        const uint8_t* mid = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
        const uint8_t* corner = &px[(size_t(1) * size_t(w) + 1) * 4];
        EXPECT_GT(int(mid[0]), 100) << "the square is red";
        EXPECT_GT(int(mid[0]), int(mid[1]) + 50);
        EXPECT_LT(int(corner[0]), 40) << "no sky image: the background stays dark";
        g.showcase = 0;
    }
    g.applySettings(GraphicsSettings{});
}

TEST(FrameRenderGpu, SkinnedTranslucentBatchedAndParticleDrawsRunTogether) {
    Gfx& g = sharedGfx();
    g.onClientResize(40, 30);
    GraphicsSettings s;
    s.msaa = 4;
    s.rt = 1;
    s.shadowRes = 256;
    g.applySettings(s);
    buildScene(g);
    drainErrors();

    DrawItem skinned = g.staticItems[0];
    skinned.boneOffset = 0;
    skinned.material.flags = 0;
    g.frameItems.push_back(skinned);
    DrawItem glass = g.staticItems[0];
    glass.material.translucent = 1;
    glass.material.base = {0, 0, 1, 0.5f};
    g.frameItems.push_back(glass);
    g.bones.assign(300, Mat4::identity());  // more than the first buffer holds: it grows

    Inst row;
    row.r0 = {0.2f, 0, 0, 0.5f};
    row.r1 = {0, 0.2f, 0, 0};
    row.r2 = {0, 0, 0.2f, 1};
    row.color = {1, 1, 1, 1};
    g.addInstances(g.staticItems[0].mesh, Material{}, {row, row}, 1);
    g.uploadInstances();

    for (int k = 0; k < 7; ++k) {
        Part p;
        p.posSize = {0.1f * float(k), 0, 1, 0.3f};
        p.col = {1, 0.5f, 0.2f, 1};
        p.extra = {float(k & 1), 0, 0, float(k) + 0.5f};
        g.particles.push_back(p);
    }
    for (int frame = 0; frame < 10; ++frame) {
        g.render();
        g.present();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GE(g.boneCapacity, size_t(300));
    EXPECT_GE(g.partCapacity, size_t(7));
    // Particles were sorted far to near for the blend.
    for (size_t i = 1; i < g.particles.size(); ++i)
        EXPECT_GE((Vec3{g.particles[i - 1].posSize.x, 0, 1} - g.eye).lengthSq(),
                  (Vec3{g.particles[i].posSize.x, 0, 1} - g.eye).lengthSq());

    // Ten frames in, the timing ring has come round: every line is filled.
    EXPECT_EQ(g.gpuText.rfind("gpu shadow ", 0), 0u) << g.gpuText;
    EXPECT_NE(g.gpuText.find(" tone "), std::string::npos);
    EXPECT_EQ(g.cpuText.rfind("cpu shadow ", 0), 0u) << g.cpuText;
    EXPECT_EQ(g.trisText.rfind("tris main 0.00M shadow 0.00M", 0), 0u) << g.trisText;  // a handful of triangles
    EXPECT_LT(g.trisMain, 100u) << "the counters restart each frame";
    EXPECT_GT(g.trisMain, 0u);
    // Per pass: the glass alone among the translucent items; the shading draws the square,
    // its skinned copy and the two instances in one call.
    EXPECT_EQ(g.passCounts[kPassTrans].draws, 1u);
    EXPECT_EQ(g.passCounts[kPassTrans].vertices, 4u);
    EXPECT_EQ(g.passCounts[kPassTrans].triangles, 2u);
    EXPECT_EQ(g.passCounts[kPassShade].draws, 3u);
    EXPECT_EQ(g.passCounts[kPassShade].vertices, 16u);
    EXPECT_EQ(g.passCounts[kPassShade].triangles, 8u);
    EXPECT_EQ(g.passText.rfind("passes tris/verts/draws shadow ", 0), 0u) << g.passText;
    EXPECT_GT(g.cpuFrameMs, 0.0f);

    // Units the frame leaves without a texture hold the all-zero one, never nothing (GL would
    // read alpha 1 from an empty unit).
    for (int unit : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13}) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), g.noTexture) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);

    g.resetLevel();
    g.frameItems.clear();
    g.particles.clear();
    g.bones.clear();
    g.applySettings(GraphicsSettings{});
}
