// A small lit frame checked where its look is known: a box on the ground under a synthetic
// panorama (open blue sky above a band of grey terrain), with the sun behind it; the samplers
// the frame leaves on its units.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "box_scene.h"
#include "gfx/frame_passes.h"
#include "gfx/sky_image.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

constexpr float kTerrainTop = 0.2f;  // radians above the horizon

// Blue sky above kTerrainTop, dark grey terrain below it, as a processed panorama.
SkyImage syntheticSky() {
    const int w = 1024, h = 512;
    std::vector<float> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        float elevation = 1.5707963f - (float(y) + 0.5f) / float(h) * 3.14159265f;
        for (int x = 0; x < w; ++x) {
            float* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
            bool sky = elevation > kTerrainTop;
            p[0] = sky ? 0.3f : 0.12f;
            p[1] = sky ? 0.5f : 0.11f;
            p[2] = sky ? 1.0f : 0.1f;
        }
    }
    SkyImage out;
    std::string err;
    EXPECT_TRUE(processSky(w, h, rgb, 0, out, err)) << err;
    return out;
}

Gfx& sceneGfx() {
    Gfx& g = sharedGfx();
    g.onClientResize(96, 64);
    std::string err;
    if (!g.skyTexture) {
        EXPECT_TRUE(g.uploadSky(syntheticSky(), err)) << err;
    }
    if (!g.cloudVolume) g.growClouds();
    GraphicsSettings s;
    s.msaa = 1;
    s.shadowRes = 512;
    s.fxaa = 0;
    s.bloom = 0;
    g.applySettings(s);

    resetToBoxOnGround(g, 200, 4, {0, 1, 0}, {1, 1, 1});
    g.setCamera({6, 2.2f, 9}, {0, 2.2f, 0}, {0, 1, 0}, 1.05f, 0.08f);
    g.sunDir = normalize(Vec3{0.6f, 0.9f, -1.0f});  // behind the box and to its right
    g.sunColor = {1, 1, 1};
    g.sunIntensity = 3;
    g.cloudCoverage = 0.95f;
    g.time = 100;  // the same dither and cloud drift in every frame
    return g;
}

std::vector<uint8_t> drawFrame(Gfx& g) {
    for (int k = 0; k < 2; ++k) g.render();
    std::vector<uint8_t> px(size_t(g.clientW) * size_t(g.clientH) * 4);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    return px;
}

// The frame's pixel that shows a world point (the back buffer's row 0 is the top).
const uint8_t* pixelAt(const Gfx& g, const std::vector<uint8_t>& px, const Vec3& p) {
    int x = 0, y = 0;
    EXPECT_TRUE(clientPixelOf(g, p, x, y)) << p.x << " " << p.y << " " << p.z;
    x = std::min(std::max(x, 0), g.clientW - 1);
    y = std::min(std::max(y, 0), g.clientH - 1);
    return &px[(size_t(y) * size_t(g.clientW) + size_t(x)) * 4];
}

int brightness(const uint8_t* p) { return int(p[0]) + int(p[1]) + int(p[2]); }

// Elevation of the view ray through a pixel's centre, in radians.
float pixelElevation(const Gfx& g, int x, int y) {
    Mat4 cam = g.view.inverse();  // columns: right, up, back
    float t = std::tan(g.fov * 0.5f);
    float nx = ((float(x) + 0.5f) / float(g.clientW) * 2 - 1) * t * g.aspect;
    float ny = (1 - (float(y) + 0.5f) / float(g.clientH) * 2) * t;
    float dy = cam.at(1, 0) * nx + cam.at(1, 1) * ny - cam.at(1, 2);
    float dx = cam.at(0, 0) * nx + cam.at(0, 1) * ny - cam.at(0, 2);
    float dz = cam.at(2, 0) * nx + cam.at(2, 1) * ny - cam.at(2, 2);
    return std::atan2(dy, std::sqrt(dx * dx + dz * dz));
}

}  // namespace

TEST(FrameSceneGpu, ABoxOnTheGroundIsLitShadowedAndUnderTheSky) {
    Gfx& g = sceneGfx();
    g.settings.clouds = 0;
    std::vector<uint8_t> px = drawFrame(g);

    const uint8_t* sideLit = pixelAt(g, px, {1.0f, 1.0f, 0.0f});    // faces the sun (+x)
    const uint8_t* sideShade = pixelAt(g, px, {0.0f, 1.0f, 1.0f});  // faces away (+z)
    EXPECT_GT(brightness(sideLit), brightness(sideShade) + 60)
        << "lit " << brightness(sideLit) << " shaded " << brightness(sideShade);

    const uint8_t* inShadow = pixelAt(g, px, {-0.9f, 0, 2.2f});  // the box lies between it and the sun
    const uint8_t* inSun = pixelAt(g, px, {3.0f, 0, 2.2f});
    EXPECT_GT(brightness(inSun), brightness(inShadow) + 60)
        << "sun " << brightness(inSun) << " shadow " << brightness(inShadow);

    int skyPixels = 0;
    for (int y = 0; y < g.clientH; ++y)
        for (int x = 0; x < g.clientW; ++x) {
            if (pixelElevation(g, x, y) < kTerrainTop + 0.1f) continue;
            const uint8_t* p = &px[(size_t(y) * size_t(g.clientW) + size_t(x)) * 4];
            EXPECT_GT(int(p[2]), int(p[0]) + 20) << "blue sky at " << x << "," << y;
            ++skyPixels;
        }
    EXPECT_GT(skyPixels, 100);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameSceneGpu, CloudsCoverOnlyTheOpenSky) {
    Gfx& g = sceneGfx();
    g.settings.clouds = 0;
    std::vector<uint8_t> clear = drawFrame(g);
    g.settings.clouds = 1;
    std::vector<uint8_t> cloudy = drawFrame(g);

    int openChanged = 0, open = 0, terrain = 0;
    for (int y = 0; y < g.clientH; ++y)
        for (int x = 0; x < g.clientW; ++x) {
            float e = pixelElevation(g, x, y);
            size_t i = (size_t(y) * size_t(g.clientW) + size_t(x)) * 4;
            int diff = std::abs(brightness(&clear[i]) - brightness(&cloudy[i]));
            if (e > 0.03f && e < kTerrainTop - 0.08f) {
                ++terrain;
                EXPECT_LE(diff, 3) << "no cloud in front of the terrain at " << x << "," << y;
            } else if (e > kTerrainTop + 0.1f) {
                ++open;
                if (diff > 12) ++openChanged;
            }
        }
    EXPECT_GT(terrain, 50);
    EXPECT_GT(openChanged, open / 10) << openChanged << " of " << open << " open-sky pixels show clouds";
}

// The march runs after the shading and leaves out the blocks that the box covers, with the
// blocks round them: every cloud pixel the sky reads for a pixel where the sky
// shows is the one a march of every block gives.
TEST(FrameSceneGpu, TheCloudMarchLeavesOutOnlyWhatNoSkyPixelReads) {
    Gfx& g = sceneGfx();
    g.settings.clouds = 1;
    g.setCamera({3, 0.4f, 4}, {0, 1.4f, 0}, {0, 1, 0}, 1.05f, 0.08f);  // the box stands against the sky
    g.render();
    const int w = g.renderW, h = g.renderH, cw = (w + 1) / 2, ch = (h + 1) / 2;
    auto readClouds = [&] {
        std::vector<float> c(size_t(cw) * size_t(ch) * 4);
        glGetTextureSubImage(g.cloudTarget.texture, 0, 0, 0, 0, cw, ch, 1, GL_RGBA, GL_FLOAT,
                             GLsizei(c.size() * sizeof(float)), c.data());
        return c;
    };
    std::vector<float> skipped = readClouds();
    std::vector<float> depth(size_t(w) * size_t(h));
    glGetTextureSubImage(g.sceneDepth, 0, 0, 0, 0, w, h, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                         GLsizei(depth.size() * sizeof(float)), depth.data());
    // The same frame's march over every block: a multisampled scene depth is not read.
    g.settings.msaa = 2;
    ASSERT_TRUE(cloudPass(g));
    g.settings.msaa = 1;
    std::vector<float> every = readClouds();

    int read = 0, leftOut = 0;
    for (int Y = 0; Y < ch; ++Y)
        for (int X = 0; X < cw; ++X) {
            bool skyReads = false;
            for (int y = std::max(2 * Y - 2, 0); y <= std::min(2 * Y + 3, h - 1); ++y)
                for (int x = std::max(2 * X - 2, 0); x <= std::min(2 * X + 3, w - 1); ++x)
                    skyReads = skyReads || depth[size_t(y) * size_t(w) + size_t(x)] <= 0.0f;
            const float* a = &skipped[(size_t(Y) * size_t(cw) + size_t(X)) * 4];
            const float* b = &every[(size_t(Y) * size_t(cw) + size_t(X)) * 4];
            bool same = std::equal(a, a + 4, b);
            if (skyReads) {
                ++read;
                EXPECT_TRUE(same) << "cloud pixel " << X << "," << Y << " is read by the sky";
            } else {
                leftOut += !same;
            }
        }
    EXPECT_GT(read, 20);
    EXPECT_GT(leftOut, 20) << "the box's blocks are left out";
}

TEST(FrameSceneGpu, TheSkyAndVolumeUnitsReadWithoutAnisotropy) {
    Gfx& g = sceneGfx();
    g.render();
    // What the frame left bound: units 3 (sky image) and 5 (cloud volume) are read at explicit
    // levels, where software GL would still pay for anisotropic filtering. On software GL the
    // material unit 2 goes without it too: with it, a grazing surface shades for minutes.
    std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::vector<int> units = {3, 5};
    if (renderer.find("llvmpipe") != std::string::npos) units.push_back(2);
    for (int unit : units) {
        GLint sampler = 0;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        ASSERT_NE(sampler, 0) << "unit " << unit;
        GLfloat aniso = 0;
        glGetSamplerParameterfv(GLuint(sampler), GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        EXPECT_EQ(aniso, 1.0f) << "unit " << unit;
        GLint minFilter = 0;
        glGetSamplerParameteriv(GLuint(sampler), GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST(FrameSceneGpu, TheFixedCopiesOfTheEntryPointsDrawLikeTheGenericOnes) {
    Gfx& g = sceneGfx();
    g.settings.clouds = 0;  // the cloud march's jitter changes every frame
    // A skinned box and an instanced one as well, for the vertex stage's copies.
    DrawItem skinned = g.staticItems[1];
    skinned.boneOffset = 0;
    skinned.centre = {-3, 1, -2};
    g.frameItems.push_back(skinned);
    g.bones.assign(1, Mat4::fromTRS({-3, 0, -2}, Quat::fromAxisAngle({0, 1, 0}, 0.5f), {1, 1, 1}));
    Inst row;
    row.r0 = {0.5f, 0, 0, 3};
    row.r1 = {0, 0.5f, 0, 0};
    row.r2 = {0, 0, 0.5f, -3};
    row.color = {1, 0.6f, 0.3f, 1};
    g.addInstances(g.staticItems[1].mesh, Material{}, {row}, 1);
    g.uploadInstances();

    struct Case {
        const char* name;
        uint8_t winter, daySky, soft;
    };
    for (const Case& c : {Case{"plain", 0, 0, 0}, Case{"soft shadows", 0, 0, 1}, Case{"winter night", 1, 0, 0},
                          Case{"overcast day", 1, 1, 0}, Case{"overcast day, soft", 1, 1, 1}}) {
        SCOPED_TRACE(c.name);
        g.winter = c.winter;
        g.daySky = c.daySky;
        g.settings.soft = c.soft;
        std::vector<uint8_t> fixed = drawFrame(g);

        // Zeroed slots make every pick fall back to the generic entry.
        uint32_t* slots[] = {&g.VSMainFixed[0],    &g.VSMainFixed[1],    &g.VSMainFixed[2],    &g.PSMainFixed[0][0],
                             &g.PSMainFixed[0][1], &g.PSMainFixed[1][0], &g.PSMainFixed[1][1], &g.PSMainPlain[0][0],
                             &g.PSMainPlain[0][1], &g.PSMainPlain[1][0], &g.PSMainPlain[1][1], &g.PSSkyFixed[0],
                             &g.PSSkyFixed[1],     &g.PSCloudFixed[0],   &g.PSCloudFixed[1]};
        std::vector<uint32_t> kept;
        for (uint32_t* v : slots) {
            kept.push_back(*v);
            *v = 0;
        }
        std::vector<uint8_t> generic = drawFrame(g);
        for (size_t i = 0; i < kept.size(); ++i) *slots[i] = kept[i];

        int worst = 0;
        for (size_t i = 0; i < fixed.size(); ++i) worst = std::max(worst, std::abs(int(fixed[i]) - int(generic[i])));
        EXPECT_LE(worst, 2);
    }
    g.winter = g.daySky = g.settings.soft = 0;
}

// A resize deletes the targets and the driver hands their names out again: the passes'
// framebuffers must be the new targets' own, not ones kept from before under the same names.
TEST(FrameSceneGpu, ThePassesDrawIntoTheTargetsOfTheLatestResize) {
    Gfx& g = sceneGfx();
    g.settings.clouds = 0;
    g.settings.rt = 1;  // the screen-space pre-pass too
    g.settings.hwrt = 0;
    std::vector<uint8_t> first = drawFrame(g);
    for (int size : {80, 96}) {
        g.onClientResize(size, size * 2 / 3);
        std::vector<uint8_t> again = drawFrame(g);
        ASSERT_EQ(again.size(), size_t(g.clientW) * size_t(g.clientH) * 4);
        // The pre-pass wrote the box's depth into this size's target.
        std::vector<float> depth(size_t(g.gDepth.width) * size_t(g.gDepth.height));
        glGetTextureImage(g.gDepth.texture, 0, GL_DEPTH_COMPONENT, GL_FLOAT, GLsizei(depth.size() * sizeof(float)),
                          depth.data());
        EXPECT_GT(depth[size_t(g.gDepth.height * 3 / 4) * size_t(g.gDepth.width) + size_t(g.gDepth.width / 2)], 0.0f)
            << size;
        // And the shading pass lit the box in this size's scene target.
        const uint8_t* sideLit = pixelAt(g, again, {1.0f, 1.0f, 0.0f});
        const uint8_t* sideShade = pixelAt(g, again, {0.0f, 1.0f, 1.0f});
        EXPECT_GT(brightness(sideLit), brightness(sideShade) + 60) << size;
        if (size != 96) continue;
        int worst = 0;
        for (size_t i = 0; i < first.size(); ++i) worst = std::max(worst, std::abs(int(first[i]) - int(again[i])));
        EXPECT_LE(worst, 2) << "the frame at the first size again";
    }
    g.settings.rt = 0;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
