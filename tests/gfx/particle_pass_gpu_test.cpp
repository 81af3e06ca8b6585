// Flames over a glossy floor that mirrors the scene: a trail of exhaust flames like the one
// a boosting bike leaves towards the chase camera, drawn with the screen-space reflections on.
// What the flames add to the frame is their own light, inside their own quads: no grey lines
// of another particle kind's shading and no lit column below them in the floor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "box_scene.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

constexpr int kW = 200, kH = 150;

struct Rgb {
    float r, g, b;
};

// The scene image the post-processing starts from (after the reflections), in linear HDR.
std::vector<Rgb> sceneImage(Gfx& g) {
    std::vector<float> px(size_t(g.allocW) * size_t(g.allocH) * 4);
    glGetTextureImage(g.ssrTarget.texture, 0, GL_RGBA, GL_FLOAT, GLsizei(px.size() * sizeof(float)), px.data());
    std::vector<Rgb> out(size_t(kW) * size_t(kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float* c = &px[(size_t(y) * size_t(g.allocW) + size_t(x)) * 4];
            out[size_t(y) * kW + size_t(x)] = {c[0], c[1], c[2]};
        }
    return out;
}

// A dark glossy floor under a camera at a rider's chase height.
Gfx& floorGfx() {
    Gfx& g = sharedGfx();
    g.onClientResize(kW, kH);
    GraphicsSettings s;
    s.msaa = 4;
    s.rt = 1;
    s.hwrt = 0;
    s.wet = 1;
    s.shadowRes = 1024;
    s.fxaa = 0;
    s.bloom = 0;  // bloom would spread the flames' light beyond their quads
    s.clouds = 0;
    g.applySettings(s);
    g.resetLevel();
    g.staticItems.clear();
    g.frameItems.clear();
    g.particles.clear();
    Material floor;
    floor.base = {0.06f, 0.06f, 0.065f, 1};
    floor.roughness = 0.05f;
    BoxMesh ground = groundMesh(200, 20);
    g.staticItems.push_back(itemOf(g, g.addMesh(ground.vertices, ground.indices), floor));
    g.setCamera({0, 1.95f, 0}, {0, 0.9f, 8}, {0, 1, 0}, 0.9f, 0.08f);
    g.sunDir = normalize(Vec3{0.3f, 1, 0.2f});
    g.sunColor = {1, 1, 1};
    g.time = 8;
    return g;
}

// Exhaust flames from 1.8 m to 7 m ahead of the camera at exhaust height, young and old,
// small and large, as a bike at speed leaves them.
std::vector<Part> flameTrail() {
    std::vector<Part> parts;
    for (int i = 0; i < 40; ++i) {
        float f = float(i) / 39.0f;
        Part p;
        p.posSize = {0.25f * std::sin(7.3f * f), 0.42f + 0.07f * std::cos(5.1f * f), 1.8f + 5.2f * f,
                     0.1f + 0.3f * std::fabs(std::sin(11.7f * f))};
        p.col = {1, 1, 1, 1};
        float age = std::fmod(0.37f * float(i), 0.95f);
        p.extra = {0, 6.2832f * std::fmod(0.618f * float(i), 1.0f), 1, 1 + age};
        parts.push_back(p);
    }
    return parts;
}

// The client-pixel rectangle a flame's quad covers: upright in the world (the camera's up
// turned to the vertical), 0.8 wide and 1.15 tall in units of its size, pulled towards the
// camera by up to 0.7 of its size.
struct Box {
    int x0, y0, x1, y1;
};

Box quadBox(const Gfx& g, const Part& p) {
    Vec3 back{g.view.at(2, 0), g.view.at(2, 1), g.view.at(2, 2)};
    Vec3 up = normalize(Vec3{0, 1, 0} - back * back.y);
    Vec3 right = normalize(cross(up, back));
    Vec3 c{p.posSize.x, p.posSize.y, p.posSize.z};
    float s = p.posSize.w;
    Vec3 toEye = g.eye - c;
    Vec3 pull = toEye * (std::min(0.7f * s, 0.4f * toEye.length()) / toEye.length());
    Box b{kW, kH, -1, -1};
    for (float dx : {-0.8f, 0.8f})
        for (float dy : {-1.15f, 1.15f}) {
            int x = 0, y = 0;
            clientPixelOf(g, c + right * (dx * s) + up * (dy * s) + pull, x, y);
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    return {b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1};
}

}  // namespace

TEST(ParticlePassGpu, FlamesOverAGlossyFloorAddOnlyTheirOwnLightInsideTheirQuads) {
    Gfx& g = floorGfx();
    const std::vector<Part> trail = flameTrail();
    auto frame = [&](bool withFlames) {
        for (int k = 0; k < 2; ++k) {
            g.particles.clear();
            if (withFlames) g.particles = trail;
            g.render();
        }
        return sceneImage(g);
    };
    const std::vector<Rgb> bare = frame(false), lit = frame(true);
    std::vector<Box> boxes;
    for (const Part& p : trail) boxes.push_back(quadBox(g, p));

    int litPixels = 0, greyPixels = 0, outsidePixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb& a = bare[size_t(y) * kW + size_t(x)];
            const Rgb& b = lit[size_t(y) * kW + size_t(x)];
            float dr = b.r - a.r, db = b.b - a.b;
            float added = std::max({dr, b.g - a.g, db});
            if (added < 0.004f) continue;  // unchanged or only darkened by soot
            ++litPixels;
            // Fire glows from dull red to a yellow-white core: always far more red than blue.
            if (db > 0.8f * dr + 0.002f) ++greyPixels;
            bool inside = std::any_of(boxes.begin(), boxes.end(),
                                      [&](const Box& q) { return x >= q.x0 && x <= q.x1 && y >= q.y0 && y <= q.y1; });
            if (!inside) ++outsidePixels;
        }
    std::printf("lit by the flames %d pixels: %d not in fire colours, %d outside their quads\n", litPixels, greyPixels,
                outsidePixels);
    EXPECT_GT(litPixels, 200) << "the trail shows";
    EXPECT_EQ(greyPixels, 0) << "pixels lit in another colour than the flames'";
    EXPECT_EQ(outsidePixels, 0) << "light beyond the flames' quads (a streak or smear in the floor)";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    g.particles.clear();
    g.applySettings(GraphicsSettings{});
}
