/*
 * Changes settings, client size and window size on a Gfx with a live GL context, then asks GL what
 * the textures really measure. Scene targets follow the client size times the scale, while the
 * FXAA target and the swap chain follow the client size itself. The tests edit a copy of the
 * current settings and apply it, so fields they do not touch carry over from whatever ran before.
 */
#include <vector>

#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {
int texWidth(GLuint tex) {
    GLint v = 0;
    glGetTextureLevelParameteriv(tex, 0, GL_TEXTURE_WIDTH, &v);
    return v;
}
int texHeight(GLuint tex) {
    GLint v = 0;
    glGetTextureLevelParameteriv(tex, 0, GL_TEXTURE_HEIGHT, &v);
    return v;
}
}  // namespace

// Scaled sizes round down: 301 x 201 at 0.5 is 150 x 100, and the half-size targets are then 75 x
// 50.
TEST(GfxTargets, FollowTheClientSizeScaleAndSettings) {
    Gfx& g = sharedGfx();
    GraphicsSettings s = g.graphicsSettings();
    s.scale = 0.5f;
    s.shadowRes = 256;
    s.msaa = 4;
    g.applySettings(s);
    g.onClientResize(301, 201);
    EXPECT_EQ(g.allocW, 150);
    EXPECT_EQ(g.allocH, 100);
    EXPECT_EQ(texWidth(g.hdrColor), 150);
    EXPECT_EQ(texHeight(g.gNorm.texture), 100);
    EXPECT_EQ(texWidth(g.rtHalf.texture), 75);
    EXPECT_EQ(texHeight(g.cloudTarget.texture), 50);
    EXPECT_EQ(texWidth(g.fxaaTarget.texture), 301);
    EXPECT_EQ(texHeight(g.fxaaTarget.texture), 201);
    EXPECT_EQ(g.swapChain.width, 301);
    EXPECT_EQ(texWidth(g.shadowMap), 256);
    EXPECT_EQ(g.shadowSize, 256);
    EXPECT_EQ(g.sceneMip.mips, 8);  // 150 -> 75 -> 37 -> 18 -> 9 -> 4 -> 2 -> 1

    // Bloom starts at half the scene size and halves again, rounding down. The next level would be
    // 4 x 3, and a side below 4 ends the chain.
    const std::vector<std::pair<int, int>> bloom = {{75, 50}, {37, 25}, {18, 12}, {9, 6}};
    ASSERT_EQ(g.bloomChain.size(), bloom.size());
    for (size_t i = 0; i < bloom.size(); ++i) {
        EXPECT_EQ(texWidth(g.bloomChain[i].texture), bloom[i].first) << i;
        EXPECT_EQ(texHeight(g.bloomChain[i].texture), bloom[i].second) << i;
    }
}

TEST(GfxTargets, TheMirrorHoldsASampleCountTheDeviceSupports) {
    Gfx& g = sharedGfx();
    GraphicsSettings s = g.graphicsSettings();
    // After applySettings the settings hold the count really used, not the one asked for, so code
    // reading them matches the textures.
    s.msaa = 16;  // more than llvmpipe offers for RGBA16F
    g.applySettings(s);
    GLint n = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, GL_RGBA16F, GL_NUM_SAMPLE_COUNTS, 1, &n);
    // The count is checked before the cast, since a negative number would turn into a huge size.
    std::vector<GLint> counts(size_t(n > 0 ? n : 0));
    if (n > 0) glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, GL_RGBA16F, GL_SAMPLES, n, counts.data());
    EXPECT_LT(g.settings.msaa, 16);
    if (g.settings.msaa > 1) {
        EXPECT_NE(std::find(counts.begin(), counts.end(), g.settings.msaa), counts.end());
        GLint samples = 0;
        glGetTextureLevelParameteriv(g.msaaColor, 0, GL_TEXTURE_SAMPLES, &samples);
        EXPECT_EQ(samples, g.settings.msaa);
        EXPECT_NE(g.msaaView, 0u);
    } else {
        // With one sample there is no multisampled texture, and its name stays 0.
        EXPECT_EQ(g.msaaColor, 0u);
    }
    s.msaa = 1;
    g.applySettings(s);
    EXPECT_EQ(g.msaaColor, 0u);
}

// The texture name stands in for the target's identity: an unchanged name is taken to mean that
// nothing was rebuilt.
TEST(GfxTargets, OnlySizeSettingsRebuildTheTargets) {
    Gfx& g = sharedGfx();
    GraphicsSettings s = g.graphicsSettings();
    uint32_t before = g.gNorm.texture;
    s.bloom = !s.bloom;
    s.fxaa = !s.fxaa;
    g.applySettings(s);
    EXPECT_EQ(g.gNorm.texture, before);
    g.onClientResize(g.clientW, g.clientH);  // the same size does nothing
    EXPECT_EQ(g.gNorm.texture, before);
    // A client size with a zero side is ignored and the existing targets stay in use.
    g.onClientResize(0, 50);
    EXPECT_EQ(g.gNorm.texture, before);
    s.scale = 0.25f;
    g.applySettings(s);
    EXPECT_EQ(g.allocW, allocatedSize(g.clientW, 0.25f));
}

TEST(GfxTargets, ATinyClientGetsOnePixelTargetsAndNoBloom) {
    Gfx& g = sharedGfx();
    GraphicsSettings s = g.graphicsSettings();
    s.scale = 0.5f;
    g.applySettings(s);
    // 1 x 0.5 rounds down to 0 and is raised to 1. Half targets round up and so stay at 1, while
    // bloom rounds down to 0 and gets no level.
    g.onClientResize(1, 1);
    EXPECT_EQ(g.allocW, 1);
    EXPECT_EQ(g.allocH, 1);
    EXPECT_EQ(texWidth(g.rtHalf.texture), 1);
    EXPECT_TRUE(g.bloomChain.empty());
}

TEST(GfxTargets, FollowTheWindowWhenItIsResized) {
    Gfx& g = sharedGfx();
    GraphicsSettings s = g.graphicsSettings();
    // At scale 1 the scene targets equal the window, so both kinds of target can be compared with
    // w and h directly.
    s.scale = 1.0f;
    g.applySettings(s);
    for (auto [w, h] : {std::pair{320, 200}, std::pair{200, 120}}) {
        plat::makePopupWindow(g.hwnd, w, h);
        // What the frame loop does with the window's events.
        plat::Event e;
        // The queue is drained completely, so when several resizes are waiting the last one
        // decides the size.
        while (plat::pollEvent(e))
            if (e.kind == plat::EventKind::Resized) g.onClientResize(e.width, e.height);
        EXPECT_EQ(g.clientW, w);
        EXPECT_EQ(g.clientH, h);
        EXPECT_EQ(g.swapChain.width, w);
        EXPECT_EQ(g.swapChain.height, h);
        EXPECT_EQ(texWidth(g.hdrColor), w);
        EXPECT_EQ(texHeight(g.fxaaTarget.texture), h);
    }
}
