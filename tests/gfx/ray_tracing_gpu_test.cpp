// The hardware ray tracing in frames: a box on a mirror-like floor under the sun, traced, with
// the occlusion, the sun's shadow and a reflection where they belong; the fence values of the
// exchange; the tracer's skinning; switching and resizing; the failures that give up for the
// run, and the debug log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "box_scene.h"
#include "gfx/dxr/dxr.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {

const Vec3 kSun = normalize(Vec3{-1, 1, 0.3f});  // towards the sun: up and to the left

// A clean start for the tracer: the tests share one renderer, and giving up lasts a run.
void restartTracing(Gfx& g) {
    g.stopRayTracing();
    g.rtGaveUp = 0;
    g.rtStatus.clear();
    g.fenceValue = 0;
}

// 64 x 48: a white box on a polished floor, a red unlit wall behind it to the right.
Gfx& tracedScene() {
    Gfx& g = sharedGfx();
    restartTracing(g);
    g.onClientResize(64, 48);
    GraphicsSettings s;
    s.msaa = 1;
    s.shadowRes = 256;
    s.fxaa = 0;
    s.bloom = 0;
    s.clouds = 0;
    s.rt = 1;
    s.hwrt = 1;
    g.applySettings(s);
    g.showcase = 0;
    g.resetLevel();
    g.frameItems.clear();
    g.bones.clear();
    Material floor;
    floor.base = {0.5f, 0.5f, 0.5f, 1};
    floor.roughness = 0.05f;
    floor.metalness = 1;
    BoxMesh ground = groundMesh(40, 4);
    g.staticItems.push_back(itemOf(g, g.addMesh(ground.vertices, ground.indices), floor));
    Material white;
    white.base = {0.8f, 0.8f, 0.8f, 1};
    white.texture = g.addTexture(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4);  // plain, so the array holds one
    BoxMesh box;
    appendBox(box, {0, 1, 0}, {1, 1, 1});
    g.staticItems.push_back(itemOf(g, g.addMesh(box.vertices, box.indices), white));
    Material red;
    red.base = {1, 0, 0, 1};
    red.flags = F_UNLIT;
    BoxMesh wall;
    appendBox(wall, {4, 1.5f, -4}, {3, 1.5f, 0.05f});
    g.staticItems.push_back(itemOf(g, g.addMesh(wall.vertices, wall.indices), red));
    g.setCamera({0, 2, 8}, {0, 0.3f, 0}, {0, 1, 0}, 1.1f, 0.08f);
    g.sunDir = kSun;
    g.sunColor = {1, 1, 1};
    g.sunIntensity = 3;
    for (Vec3& c : g.sh) c = {0, 0, 0};
    g.sh[0] = {0.4f, 0.45f, 0.5f};
    g.time = 100;
    return g;
}

// The render pixel a world point lands on.
bool pixelOf(const Gfx& g, const Vec3& p, int& x, int& y) {
    Mat4 vp = g.proj.mul(g.view);
    float cx = vp.m[0] * p.x + vp.m[4] * p.y + vp.m[8] * p.z + vp.m[12];
    float cy = vp.m[1] * p.x + vp.m[5] * p.y + vp.m[9] * p.z + vp.m[13];
    float cw = vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15];
    if (cw <= 0) return false;
    x = int((0.5f * cx / cw + 0.5f) * float(g.allocW));
    y = int((0.5f - 0.5f * cy / cw) * float(g.allocH));
    return x >= 0 && y >= 0 && x < g.allocW && y < g.allocH;
}

std::vector<uint8_t> readOcclusion(const Gfx& g) {
    std::vector<uint8_t> px(size_t(halfSize(g.allocW)) * size_t(halfSize(g.allocH)) * 4);
    glGetTextureImage(g.rtShared[2], 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    return px;
}

// The occlusion texel (red ambient occlusion, green sun) of the world point on the floor.
const uint8_t* occlusionAt(const Gfx& g, const std::vector<uint8_t>& px, const Vec3& p) {
    int x = 0, y = 0;
    EXPECT_TRUE(pixelOf(g, p, x, y));
    return &px[(size_t(y / 2) * size_t(halfSize(g.allocW)) + size_t(x / 2)) * 4];
}

std::vector<float> readReflection(const Gfx& g) {
    std::vector<float> px(size_t(g.allocW) * size_t(g.allocH) * 4);
    glGetTextureImage(g.rtShared[3], 0, GL_RGBA, GL_FLOAT, GLsizei(px.size() * sizeof(float)), px.data());
    return px;
}

void drainErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

TEST(RayTracingGpu, ABoxOnAMirrorFloorIsTracedWithItsOcclusionShadowAndReflection) {
    Gfx& g = tracedScene();
    drainErrors();
    g.render();
    g.render();
    EXPECT_EQ(g.hwRtActive, 1);
    ASSERT_NE(g.dxr, nullptr);
    EXPECT_EQ(g.rtStatus.rfind("DXR 1.1 on ", 0), 0u) << g.rtStatus;
    EXPECT_NE(g.rtStatus.find(" - 3 static (1 instances) + 0 moving objects, 0 skinned, build "), std::string::npos)
        << g.rtStatus;
    // The renderer signalled 1 and 3, the tracer 2 and 4.
    EXPECT_EQ(g.fenceValue, 4u);
    glFinish();
    EXPECT_EQ(g.sharedFence->completedValue(), 4u);
    EXPECT_EQ(g.rtSharedSize[0], 64);
    EXPECT_EQ(g.rtSharedSize[1], 48);

    std::vector<uint8_t> occ = readOcclusion(g);
    // Against the box's front face the floor is occluded; out in the open it is not.
    const uint8_t* contact = occlusionAt(g, occ, {0, 0, 1.12f});
    const uint8_t* open = occlusionAt(g, occ, {-3.5f, 0, 3});
    EXPECT_LT(int(contact[0]) + 40, int(open[0])) << int(contact[0]) << " at the box, " << int(open[0]) << " open";
    EXPECT_GT(int(open[0]), 230);
    // The sun is to the left: the box shades the floor on its right, not on its left.
    EXPECT_LT(int(occlusionAt(g, occ, {2.2f, 0, -0.2f})[1]), 30);
    EXPECT_GT(int(occlusionAt(g, occ, {-2.2f, 0, -0.2f})[1]), 225);

    // The floor mirrors the red wall on the right; the sky above the wall has no reflection.
    std::vector<float> refl = readReflection(g);
    int x = 0, y = 0;
    // Where the eye's ray meets the floor on its way to the wall's mirror image.
    Vec3 eye{0, 2, 8}, image{4.5f, -1.2f, -4};
    float t = eye.y / (eye.y - image.y);
    ASSERT_TRUE(pixelOf(g, eye + (image - eye) * t, x, y));
    const float* hit = &refl[(size_t(y) * size_t(g.allocW) + size_t(x)) * 4];
    EXPECT_GT(hit[3], 0.9f) << "weight";
    EXPECT_GT(hit[0], 0.8f * hit[3]) << "red";
    EXPECT_LT(hit[1], 0.1f);
    const float* sky = &refl[size_t(1) * size_t(g.allocW) * 4 + 4];
    EXPECT_EQ(sky[3], 0.0f);
    // The renderer's copy, with its mips.
    std::vector<float> mip0(size_t(g.allocW) * size_t(g.allocH) * 4);
    glGetTextureImage(g.reflMip.texture, 0, GL_RGBA, GL_FLOAT, GLsizei(mip0.size() * sizeof(float)), mip0.data());
    EXPECT_EQ(mip0[(size_t(y) * size_t(g.allocW) + size_t(x)) * 4], hit[0]);
    // A frame that changes no scene texture leaves the texture array as it is.
    uint64_t arrays = g.dxr->heap.arrayBuilds;
    g.render();
    EXPECT_EQ(g.dxr->heap.arrayBuilds, arrays);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(RayTracingGpu, TheOptionsAndTheMenuSceneLeaveTheTracerAloneAndSwitchingBackResumesIt) {
    Gfx& g = tracedScene();
    g.settings.hwrt = 0;
    g.render();
    EXPECT_EQ(g.rtStatus, "") << "not asked for while the option is off";
    EXPECT_EQ(g.dxr, nullptr);
    g.settings.hwrt = 1;
    g.showcase = 1;
    g.render();
    EXPECT_EQ(g.dxr, nullptr) << "nor in the menu scene";
    g.showcase = 0;
    g.render();
    Dxr* first = g.dxr;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g.hwRtActive, 1);
    g.settings.hwrt = 0;
    g.render();
    EXPECT_EQ(g.hwRtActive, 0);
    EXPECT_EQ(g.fenceValue, 2u);
    g.settings.hwrt = 1;
    g.render();
    EXPECT_EQ(g.dxr, first) << "the same tracer resumes";
    EXPECT_EQ(g.hwRtActive, 1);
    EXPECT_EQ(g.fenceValue, 4u);

    // A resize: the shared textures and the tracer's targets follow before anything is traced.
    g.onClientResize(41, 27);
    g.render();
    EXPECT_EQ(g.hwRtActive, 1);
    EXPECT_EQ(g.rtSharedSize[0], 41);
    EXPECT_EQ(g.dxr->width, 41);
    EXPECT_EQ(g.dxr->occlusion->width, 21);
    EXPECT_EQ(g.dxr->occlusion->height, 14);
    EXPECT_EQ(g.dxr, first);
}

TEST(RayTracingGpu, SkinnedVerticesComeOutAsTheCpuSkinsThem) {
    Gfx& g = tracedScene();
    // Three figures of different sizes, skinned side by side: each bends between its own two
    // bones, 70 and 30 in a hundred.
    struct Figure {
        Vec3 centre;
        int cells;
        int32_t boneOffset;
        BoxMesh mesh;
    };
    Figure figures[3] = {{{0, 1, 0}, 3, 1, {}}, {{-3, 1, 1}, 1, 3, {}}, {{3, 1, 2}, 5, 5, {}}};
    for (Figure& f : figures) {
        appendBox(f.mesh, f.centre, {0.4f, 1, 0.3f}, 0, f.cells, true);
        for (Vertex& v : f.mesh.vertices) {
            v.weights[0] = 0.7f;
            v.joints[1] = uint8_t(1 - v.joints[0]);
            v.weights[1] = 0.3f;
        }
        Material paint;
        DrawItem it = itemOf(g, g.addMesh(f.mesh.vertices, f.mesh.indices), paint);
        it.boneOffset = f.boneOffset;
        it.centre = f.centre;
        it.radius = 3;
        g.frameItems.push_back(it);
    }
    g.bones = {Mat4::identity(),
               Mat4::fromTRS({2, 0, 1}, Quat::fromAxisAngle({0, 1, 0}, 0.4f), {1, 1, 1}),
               Mat4::fromTRS({2, 0.2f, 1}, Quat::fromAxisAngle({1, 0, 0}, 0.5f), {1.1f, 1, 1}),
               Mat4::fromTRS({-1, 0, 0}, Quat::fromAxisAngle({0, 0, 1}, 0.3f), {1, 1, 1}),
               Mat4::fromTRS({0, 0.5f, -1}, Quat{}, {0.9f, 1.2f, 1}),
               Mat4::fromTRS({1, 0, 0}, Quat::fromAxisAngle({0, 1, 0}, -0.7f), {1, 1, 1}),
               Mat4::fromTRS({0, -0.1f, 0}, Quat::fromAxisAngle({1, 0, 0}, -0.2f), {1, 1, 1.3f})};
    g.render();
    g.render();
    ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
    ASSERT_EQ(g.dxr->skinned.size(), 3u);
    EXPECT_NE(g.rtStatus.find("+ 3 moving objects, 3 skinned"), std::string::npos) << g.rtStatus;
    glFinish();
    for (size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const SkinnedBlas& s = g.dxr->skinned[f];
        const std::vector<Vertex>& in = figures[f].mesh.vertices;
        ASSERT_EQ(s.outCount, in.size());
        std::vector<Vertex> out(in.size());
        glGetNamedBufferSubData(g.dxr->skinOutput.resource->name, GLintptr(s.outFirst * sizeof(Vertex)),
                                GLsizeiptr(out.size() * sizeof(Vertex)), out.data());
        for (size_t i = 0; i < out.size(); ++i) {
            const Vertex& v = in[i];
            Vec3 p, n;
            for (int k = 0; k < 4; ++k) {
                const Mat4& b = g.bones[size_t(figures[f].boneOffset + v.joints[k])];
                p = p + b.transformPoint(v.position) * v.weights[k];
                n = n + b.transformDir(v.normal) * v.weights[k];
            }
            ASSERT_NEAR(out[i].position.x, p.x, 1e-4f) << i;
            ASSERT_NEAR(out[i].position.y, p.y, 1e-4f) << i;
            ASSERT_NEAR(out[i].position.z, p.z, 1e-4f) << i;
            ASSERT_NEAR(out[i].normal.x, n.x, 1e-4f) << i;
            ASSERT_NEAR(out[i].normal.y, n.y, 1e-4f) << i;
            ASSERT_NEAR(out[i].normal.z, n.z, 1e-4f) << i;
            EXPECT_EQ(out[i].uv[0], v.uv[0]);
            EXPECT_EQ(std::memcmp(out[i].joints, v.joints, 4), 0);
            EXPECT_EQ(out[i].weights[1], v.weights[1]);
        }
    }
    // A moved pose is refitted: the first figure's shadow follows it, and the others'
    // structures follow theirs (the third one lifted 50 m).
    g.bones[1] = Mat4::fromTRS({-2.5f, 0, 2}, Quat{}, {1, 1, 1});
    g.bones[2] = g.bones[1];
    g.bones[5] = g.bones[6] = Mat4::fromTRS({0, 50, 0}, Quat{}, {1, 1, 1});
    g.render();
    g.render();
    EXPECT_EQ(g.hwRtActive, 1);
    std::vector<uint8_t> occ = readOcclusion(g);
    EXPECT_LT(int(occlusionAt(g, occ, {-2.5f + 0.9f, 0, 2.2f})[1]), 30) << "shadow of the moved figure";
    RqHeader lifted;
    glGetNamedBufferSubData(g.dxr->device.memory, GLintptr(g.dxr->skinned[2].blas.resource->address), sizeof lifted,
                            &lifted);
    EXPECT_NEAR(lifted.lo[1], 50.0f, 1e-3f);
    EXPECT_NEAR(lifted.hi[1], 52.0f, 1e-3f);
    g.frameItems.clear();
    g.bones.clear();
}

TEST(RayTracingGpu, FailuresGiveUpForTheRunWithTheirReasonAndTheScreenSpacePathServes) {
    enum Change { kNewLevel, kSkinnedItem, kMoreStaticItems };
    struct Case {
        const char* what;
        Change change;      // a new level (with `textures` more), a skinned item, 2000 more static boxes
        int textures;
        uint64_t slack;     // bytes the tracer may still take after its first frame
        const char* status;
    };
    const Case cases[] = {
        {"a texture past the descriptor heap", kNewLevel, 1985, ~0ull >> 1, "scene too large"},
        {"no memory for the merged buffers", kNewLevel, 0, 0, "out of video memory for the ray tracing scene"},
        {"no memory for a mesh's structure", kNewLevel, 0, 75000, "out of video memory for acceleration structures"},
        {"no memory for the skinned output", kSkinnedItem, 0, 0, "out of memory for ray tracing"},
        {"no memory for the static upload", kMoreStaticItems, 0, 0, "out of memory for the static ray tracing scene"},
        {"no memory for a merged structure", kMoreStaticItems, 0, 400000, "out of memory for merged structures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gfx& g = tracedScene();
        g.render();
        ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
        g.dxr->device.memoryBudget = g.dxr->device.memoryUsed + c.slack;
        if (c.change == kSkinnedItem) {
            DrawItem it = g.staticItems[1];
            it.boneOffset = 0;
            g.frameItems.push_back(it);
            g.bones = {Mat4::identity()};
        } else if (c.change == kMoreStaticItems) {
            for (int k = 0; k < 2000; ++k) {
                DrawItem it = g.staticItems[1];
                it.world = Mat4::fromTRS({float(k % 50) * 3 - 75, 0, -float(k / 50) * 3 - 5}, Quat{}, {0.3f, 0.3f, 0.3f});
                g.staticItems.push_back(it);
            }
        } else {
            // A new level: the scene is built again.
            g.resetLevel();
            Material m;
            BoxMesh box;
            appendBox(box, {0, 1, 0}, {1, 1, 1}, 0, 8);
            g.staticItems.push_back(itemOf(g, g.addMesh(box.vertices, box.indices), m));
            for (int t = 0; t < c.textures; ++t) g.addTexture(std::vector<uint8_t>(4, 255), 1, 1);
        }
        g.render();
        EXPECT_EQ(g.hwRtActive, 0) << "this frame falls back";
        EXPECT_EQ(g.dxr->status, c.status);
        g.render();
        EXPECT_EQ(g.rtStatus, std::string("Hardware ray tracing stopped: ") + c.status);
        EXPECT_EQ(g.rtGaveUp, 1);
        EXPECT_EQ(g.hwRtActive, 0);
        // Switching the option off and on does not try again.
        g.settings.hwrt = 0;
        g.render();
        g.settings.hwrt = 1;
        g.render();
        EXPECT_EQ(g.hwRtActive, 0);
        g.frameItems.clear();
        g.bones.clear();
    }
    Gfx& g = sharedGfx();
    restartTracing(g);
    g.resetLevel();
    EXPECT_EQ(g.rtSharedSize[0], 0);
}

// The floor mirrors a banner as it is: a texture 128 times wider than high keeps its rows
// in the tracer's textures, so its four bands, bright and dark, show in the reflection.
TEST(RayTracingGpu, AReflectedBannerShowsItsBands) {
    Gfx& g = tracedScene();
    g.onClientResize(128, 96);
    const int w = 4096, h = 32;
    std::vector<uint8_t> px(size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y / 8) % 2) std::fill_n(&px[(size_t(y) * w + size_t(x)) * 4], 3, uint8_t(20));
    DrawItem& wall = g.staticItems[2];
    wall.material.base = {1, 1, 1, 1};
    wall.material.texture = g.addTexture(px, w, h);
    g.render();
    g.render();
    ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
    std::vector<float> refl = readReflection(g);
    // Where the eye sees each band's middle mirrored in the floor: the wall's front face runs
    // from y 0 to 3 with the texture once over it.
    Vec3 eye{0, 2, 8};
    float bright = 0, dark = 1e9f;
    for (int band = 0; band < 4; ++band) {
        float y = 3.0f * (float(band) + 0.5f) / 4.0f;
        Vec3 image{4, -y, -3.95f};
        int x = 0, row = 0;
        ASSERT_TRUE(pixelOf(g, eye + (image - eye) * (eye.y / (eye.y + y)), x, row));
        const float* hit = &refl[(size_t(row) * size_t(g.allocW) + size_t(x)) * 4];
        ASSERT_GT(hit[3], 0.9f) << "band " << band;
        float seen = (hit[0] + hit[1] + hit[2]) / hit[3];
        bright = std::max(bright, seen);
        dark = std::min(dark, seen);
    }
    EXPECT_GT(bright, 4 * dark) << "bright " << bright << ", dark " << dark;
}

// A vertical cylinder of `sides` faces with smooth normals, from the ground to `height`.
BoxMesh poleMesh(const Vec3& foot, float radius, float height, int sides) {
    BoxMesh pole;
    for (int k = 0; k <= sides; ++k)
        for (int e = 0; e < 2; ++e) {
            float a = 2.0f * 3.14159265f * float(k) / float(sides);
            Vertex v;
            v.position = {foot.x + radius * std::cos(a), height * float(e), foot.z + radius * std::sin(a)};
            v.normal = {std::cos(a), 0, std::sin(a)};
            pole.vertices.push_back(v);
        }
    for (uint32_t k = 0; k < uint32_t(sides); ++k)
        for (uint32_t i : {2 * k, 2 * k + 1, 2 * k + 3, 2 * k, 2 * k + 3, 2 * k + 2}) pole.indices.push_back(i);
    return pole;
}

// The floor mirrors a chrome pole, a painted one and the scene behind them: every pixel that
// shows something reflected shows it lit (no black pixel, no value that is not a number),
// and each pole's mirror image is whole from foot to top.
TEST(RayTracingGpu, AMirrorFloorReflectsPolesLitAndWhole) {
    Gfx& g = tracedScene();
    g.onClientResize(128, 96);
    Material chrome, paint;
    chrome.base = {0.9f, 0.9f, 0.9f, 1};
    chrome.metalness = 1;
    chrome.roughness = 0.2f;
    paint.base = {0.8f, 0.2f, 0.2f, 1};
    const Vec3 feet[2] = {{-1.6f, 0, 2.5f}, {1.6f, 0, 2.5f}};
    for (int k = 0; k < 2; ++k) {
        BoxMesh pole = poleMesh(feet[k], 0.12f, 3, 12);
        g.staticItems.push_back(itemOf(g, g.addMesh(pole.vertices, pole.indices), k ? paint : chrome));
    }
    g.render();
    g.render();
    ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
    std::vector<float> refl = readReflection(g);
    int hits = 0;
    for (size_t i = 0; i < refl.size(); i += 4) {
        ASSERT_TRUE(std::isfinite(refl[i]) && std::isfinite(refl[i + 1]) && std::isfinite(refl[i + 2]) &&
                    std::isfinite(refl[i + 3]))
            << "pixel " << i / 4;
        if (refl[i + 3] < 0.5f) continue;
        ++hits;
        EXPECT_GT((refl[i] + refl[i + 1] + refl[i + 2]) / refl[i + 3], 0.05f)
            << "a black pixel at " << (i / 4) % size_t(g.allocW) << ", " << (i / 4) / size_t(g.allocW);
    }
    EXPECT_GT(hits, 500);
    Vec3 eye{0, 2, 8};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k ? "painted" : "chrome");
        for (float y = 0.2f; y < 2.9f; y += 0.1f) {
            // The axis of the pole's mirror image, seen from the eye on the floor.
            Vec3 image{feet[k].x, -y, feet[k].z};
            int x = 0, row = 0;
            ASSERT_TRUE(pixelOf(g, eye + (image - eye) * (eye.y / (eye.y + y)), x, row));
            const float* hit = &refl[(size_t(row) * size_t(g.allocW) + size_t(x)) * 4];
            ASSERT_GT(hit[3], 0.9f) << "height " << y;
            EXPECT_GT((hit[0] + hit[1] + hit[2]) / hit[3], 0.3f) << "height " << y;
        }
    }
}

// A mesh refilled every frame (the tyre marks) enters the traced scene with what it held at
// the scene build, and keeps that until the next build.
TEST(RayTracingGpu, ADynamicMeshKeepsWhatItHeldAtTheSceneBuild) {
    Gfx& g = tracedScene();
    int marks = g.addDynamicMesh();
    BoxMesh quad = groundMesh(1, 1);
    g.updateDynamicMesh(marks, quad.vertices, quad.indices);
    g.render();
    ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
    const Dxr& d = *g.dxr;
    ASSERT_LT(size_t(marks), d.vertexCount.size());
    EXPECT_EQ(d.vertexCount[size_t(marks)], quad.vertices.size());
    EXPECT_EQ(d.indexCount[size_t(marks)], quad.indices.size());
    EXPECT_NE(d.meshBlas[size_t(marks)].resource, nullptr);
    BoxMesh more = groundMesh(2, 3);
    g.updateDynamicMesh(marks, more.vertices, more.indices);
    g.render();
    EXPECT_EQ(d.indexCount[size_t(marks)], quad.indices.size()) << "the geometry of the last build";
}

// CTest runs this under Mesa's overrides that take compute shaders away from an OpenGL 4.5
// context (kv_gfx_gpu_tests.no_compute_shaders); the status says what the driver lacks.
TEST(RayTracingGpu, AContextWithoutComputeShadersNamesWhatItLacks) {
    if (!std::getenv("KV_EXPECT_NO_COMPUTE_SHADERS")) GTEST_SKIP() << "only on a context without compute shaders";
    Gfx& g = tracedScene();
    g.render();
    EXPECT_EQ(g.hwRtActive, 0);
    EXPECT_EQ(g.dxr, nullptr);
    EXPECT_EQ(g.rtStatus, "Hardware ray tracing unavailable: GPU or driver lacks DXR 1.1 (no compute shaders)");
    EXPECT_EQ(g.rtGaveUp, 1);
}

TEST(RayTracingGpu, TheDebugOptionWritesTheContextsMessagesToTheDebugLog) {
    std::remove("dxr_debug.log");
    Gfx& g = tracedScene();
    g.render();
    g.render();
    EXPECT_FALSE(std::ifstream("dxr_debug.log").good()) << "never written without the option";

    restartTracing(g);
    g.dxrDebug = 1;
    g.render();
    ASSERT_EQ(g.hwRtActive, 1);
    std::remove("dxr_debug.log");
    g.dxr->device.messages.clear();
    g.render();
    EXPECT_FALSE(std::ifstream("dxr_debug.log").good()) << "nothing stored, nothing written";
    glBindBuffer(0x1234, 0);  // an error the debug output reports
    g.render();
    std::ifstream log("dxr_debug.log", std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line.rfind("[1] ", 0), 0u) << line;
    EXPECT_NE(line.back(), '\r') << "lines end with a line feed alone";
    restartTracing(g);
    g.dxrDebug = 0;
    std::remove("dxr_debug.log");
    drainErrors();
}

TEST(RayTracingGpu, TheStaticTopLevelMergesSmallObjectsAndKeepsTheRestApart) {
    Gfx& g = tracedScene();
    // A strip of exactly 1000 triangles.
    BoxMesh strip;
    for (int i = 0; i < 1002; ++i) {
        Vertex v;
        v.position = {float(i / 2) * 0.01f, float(i % 2) * 0.1f, 0};
        v.normal = {0, 0, 1};
        strip.vertices.push_back(v);
    }
    for (uint32_t i = 0; i < 1000; ++i) strip.indices.insert(strip.indices.end(), {i, i + 1, i + 2});
    int stripMesh = g.addMesh(strip.vertices, strip.indices);
    auto rowsAt = [](int n, float z) {
        std::vector<Inst> rows;
        for (int i = 0; i < n; ++i) {
            Inst r;
            r.r0 = {1, 0, 0, float(i % 20) * 0.5f - 5};
            r.r1 = {0, 1, 0, 0};
            r.r2 = {0, 0, 1, z - float(i / 20) * 0.3f};
            r.color = {1, 1, 1, 1};
            rows.push_back(r);
        }
        return rows;
    };
    Material plain, pigment;
    pigment.flags = F_PIGMENT;
    g.addInstances(stripMesh, plain, rowsAt(15, -6), 1);   // one instance a row
    g.addInstances(stripMesh, plain, rowsAt(16, -8), 1);   // merged
    g.addInstances(stripMesh, plain, rowsAt(401, -10), 0);  // too heavy to merge: a row each
    g.addInstances(g.staticItems[1].mesh, pigment, rowsAt(20, -12), 1);  // coloured rows stay apart
    int banded = g.addInstances(stripMesh, plain, rowsAt(16, -14), 1);
    g.batches[size_t(banded)].farDistance = 100;  // drawn in a band only: left out
    int tracedBand = g.addInstances(stripMesh, plain, rowsAt(16, -16), 1);
    g.batches[size_t(tracedBand)].farDistance = 100;
    g.batches[size_t(tracedBand)].tracedBeyondBand = 1;
    g.uploadInstances();
    // Static items left out: translucent, skinned, without indices; one that casts no shadow.
    DrawItem glass = g.staticItems[1];
    glass.material.translucent = 1;
    DrawItem skinnedStatic = g.staticItems[1];
    skinnedStatic.boneOffset = 0;
    std::vector<Vertex> lone(3);
    DrawItem empty = itemOf(g, g.addMesh(lone, {}), plain);
    DrawItem noShadow = g.staticItems[1];
    noShadow.castsShadow = 0;
    g.staticItems.insert(g.staticItems.end(), {glass, skinnedStatic, empty, noShadow});

    g.render();
    ASSERT_EQ(g.hwRtActive, 1) << g.rtStatus;
    const Dxr& d = *g.dxr;
    // Groups: the three casting items, the one that does not, the 16 rows, the traced band.
    EXPECT_EQ(d.mergedBlas.size(), 4u);
    EXPECT_EQ(d.staticInstanceCount, 4u + 15 + 401 + 20);
    EXPECT_EQ(d.staticMaterialCount, 3u + 1 + 15 + 16 + 401 + 20 + 16);
    EXPECT_NE(g.rtStatus.find(" - 472 static (440 instances)"), std::string::npos) << g.rtStatus;
    // The static top level is not rebuilt while nothing changes.
    uint64_t key = d.staticKey;
    RqResource* tlas = d.staticTlas.resource;
    g.render();
    EXPECT_EQ(d.staticTlas.resource, tlas);
    EXPECT_EQ(d.staticKey, key);
}
