// Soft shadows are percentage-closer: the penumbra grows with the distance between the
// receiver and the blocker, so a tall pillar's shadow is sharp at its foot and soft at its
// far end. Measured on the ground across the shadow's side edge, looking straight down.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "box_scene.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

constexpr float kHalfWidth = 0.5f;  // the pillar's half width; its side edge is at z = 0.5
constexpr float kHeight = 6.0f;

Gfx& pillarGfx() {
    Gfx& g = sharedGfx();
    g.onClientResize(160, 160);
    GraphicsSettings s;
    s.msaa = 1;
    s.shadowRes = 2048;
    s.fxaa = 0;
    s.bloom = 0;
    s.clouds = 0;
    s.soft = 1;
    g.applySettings(s);
    resetToBoxOnGround(g, 60, 8, {0, kHeight / 2, 0}, {kHalfWidth, kHeight / 2, kHalfWidth});
    g.sunDir = normalize(Vec3{-1.0f, 0.75f, 0.0f});  // the shadow falls along +x, 8 m long
    g.sunColor = {1, 1, 1};
    g.sunIntensity = 3;
    g.time = 100;
    return g;
}

// Mean brightness of the ground across the edge at z, over a strip of x around x0, seen
// from straight above x0 at the same height each time (the same cascade texel size).
std::vector<float> edgeProfile(Gfx& g, float x0, const std::vector<float>& zs) {
    g.setCamera({x0, 2.5f, kHalfWidth}, {x0, 0, kHalfWidth}, {1, 0, 0}, 0.6f, 0.08f);
    for (int k = 0; k < 2; ++k) g.render();
    std::vector<uint8_t> px(size_t(g.clientW) * size_t(g.clientH) * 4);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    std::vector<float> out;
    for (float z : zs) {
        float sum = 0;
        int n = 0;
        for (float x = x0 - 0.25f; x <= x0 + 0.25f; x += 0.01f) {
            int sx = 0, sy = 0;
            if (!clientPixelOf(g, {x, 0, z}, sx, sy)) continue;
            const uint8_t* q = &px[(size_t(sy) * size_t(g.clientW) + size_t(sx)) * 4];
            sum += float(q[0]) + float(q[1]) + float(q[2]);
            ++n;
        }
        out.push_back(n ? sum / float(n) : 0);
    }
    return out;
}

// The distance over which the profile climbs from a quarter to three quarters of the way
// from the shadow's level (first sample) to the sunlit level (last sample).
float penumbraWidth(const std::vector<float>& zs, const std::vector<float>& b) {
    float lo = b.front(), hi = b.back();
    auto crossing = [&](float level) {
        float v = lo + (hi - lo) * level;
        for (size_t i = 1; i < b.size(); ++i)
            if (b[i] >= v && b[i - 1] < v) return zs[i - 1] + (zs[i] - zs[i - 1]) * (v - b[i - 1]) / (b[i] - b[i - 1]);
        return zs.back();
    };
    return crossing(0.75f) - crossing(0.25f);
}

}  // namespace

TEST(SoftShadowGpu, ThePenumbraWidensWithTheDistanceFromTheCaster) {
    Gfx& g = pillarGfx();
    std::vector<float> zs;
    for (float z = kHalfWidth - 0.35f; z <= kHalfWidth + 0.35f; z += 0.005f) zs.push_back(z);
    std::vector<float> foot = edgeProfile(g, 1.2f, zs);
    std::vector<float> far = edgeProfile(g, 7.0f, zs);
    for (const std::vector<float>* b : {&foot, &far}) {
        // A shadow with a sunlit side to measure against.
        EXPECT_GT(b->back(), b->front() + 60) << b->front() << " " << b->back();
    }
    float nearWidth = penumbraWidth(zs, foot), farWidth = penumbraWidth(zs, far);
    std::printf("penumbra at the foot %.3f m, far %.3f m\n", nearWidth, farWidth);
    EXPECT_GT(farWidth, 2 * nearWidth) << "foot " << nearWidth << " m, far " << farWidth << " m";
    g.settings.soft = 0;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
