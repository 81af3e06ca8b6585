// Cascade fitting and the redraw schedule: plain math on a renderer without a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"

namespace {

Vec4 apply(const Mat4& m, const Vec3& p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14], m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}

struct Camera {
    Vec3 eye, target;
};

void place(Gfx& g, const Camera& c) {
    g.eye = c.eye;
    g.view = lookAt(c.eye, c.target, {0, 1, 0});
    g.nearZ = 0.05f;
    g.fov = 1.0f;
    g.aspect = 16.0f / 9.0f;
    g.shadowSize = 1024;
}

// The frustum slice corners, built from the camera directly rather than from the view matrix.
void sliceCorners(const Gfx& g, const Camera& c, float n, float f, Vec3 out[8]) {
    Vec3 fwd = normalize(c.target - c.eye);
    Vec3 right = normalize(cross(fwd, {0, 1, 0}));
    Vec3 up = cross(right, fwd);
    float t = std::tan(g.fov / 2), th = t * g.aspect;
    int k = 0;
    for (float d : {n, f})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) out[k++] = c.eye + right * (sx * th * d) + up * (sy * t * d) + fwd * d;
}

bool sameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

}  // namespace

TEST(ShadowCascades, EachSliceIsCoveredAndSnappedToTexels) {
    const Camera cam{{10, 2, -5}, {40, -1, -60}};
    for (Vec3 sun : {Vec3{0.3f, 0.8f, 0.2f}, Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{0.05f, 0.9999f, 0}}) {
        Gfx g;
        place(g, cam);
        g.sunDir = sun;
        g.fitCascades();
        Vec3 L = normalize(sun);
        float n = g.nearZ;
        for (int c = 0; c < 4; ++c) {
            const ShadowCascade& s = g.cascades[c];
            float r = s.sphereRadius;
            SCOPED_TRACE(testing::Message() << "cascade " << c << " sun " << sun.x << "," << sun.y << "," << sun.z);
            EXPECT_EQ(std::fmod(r, 0.125f), 0.0f);
            EXPECT_FLOAT_EQ(s.texelSize, 2 * r / 1024);
            Vec3 corners[8];
            sliceCorners(g, cam, n, g.splits[c], corners);
            for (const Vec3& p : corners) {
                EXPECT_LE((p - s.sphereCentre).length(), r + 1e-3f);
                Vec4 q = apply(s.fitted, p);
                EXPECT_LE(std::fabs(q.x), 1.001f);
                EXPECT_LE(std::fabs(q.y), 1.001f);
                EXPECT_GT(q.z, 0.0f);
                EXPECT_LT(q.z, 1.0f);
                EXPECT_FLOAT_EQ(q.w, 1.0f);
            }
            // Depth 0 one metre in front of the light, 1 at r + 50 m behind the centre.
            Vec3 light = s.sphereCentre + L * (r + 700);
            EXPECT_NEAR(apply(s.fitted, light - L * 1.0f).z, 0.0f, 1e-4f);
            EXPECT_NEAR(apply(s.fitted, s.sphereCentre - L * (r + 50)).z, 1.0f, 1e-4f);
            // The world origin lands on a texel corner.
            for (int row = 0; row < 2; ++row) {
                float texels = s.fitted.m[12 + row] * 512.0f;
                EXPECT_NEAR(texels, std::round(texels), 2e-2f);
            }
            n = g.splits[c];
        }
    }
}

TEST(ShadowCascades, FarCascadesRedrawOnTheirFramesOrWhenTheViewMoves) {
    Gfx g;
    Camera cam{{0, 2, 0}, {0, 2, -10}};
    place(g, cam);
    g.sunDir = {0.4f, 0.7f, 0.3f};
    g.fitCascades();
    g.decideCascadeRedraws(false);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(g.cascades[c].redraw) << "first frame, cascade " << c;

    struct Step {
        uint32_t counterBefore;
        float moveZ;  // camera moved along -z this frame
        bool sizeChanged;
        uint8_t showcase;
        bool expected[4];
    };
    const Step steps[] = {
        {4, 0.5f, false, 0, {true, true, false, true}},    // frame 5
        {5, 0.5f, false, 0, {true, true, true, false}},    // frame 6
        {6, 0.5f, true, 0, {true, true, true, true}},      // size change
        {6, 0.5f, false, 1, {true, true, true, true}},     // menu scene
        {6, 400.0f, false, 0, {true, true, true, true}},   // moved past the cascade
    };
    for (const Step& st : steps) {
        cam.eye.z -= st.moveZ;
        cam.target.z -= st.moveZ;
        place(g, cam);
        g.showcase = st.showcase;
        g.cascadeFrame = st.counterBefore;
        Mat4 drawnBefore[4];
        for (int c = 0; c < 4; ++c) drawnBefore[c] = g.cascades[c].drawn;
        g.fitCascades();
        g.decideCascadeRedraws(st.sizeChanged);
        EXPECT_EQ(g.cascadeFrame, st.counterBefore + 1);
        for (int c = 0; c < 4; ++c) {
            const ShadowCascade& s = g.cascades[c];
            SCOPED_TRACE(testing::Message() << "frame " << g.cascadeFrame << " cascade " << c);
            EXPECT_EQ(bool(s.redraw), st.expected[c]);
            // What the Frame constants read always describes the slice's contents.
            EXPECT_TRUE(sameMatrix(s.fitted, s.drawn));
            EXPECT_EQ(s.sphereRadius, s.drawnRadius);
            EXPECT_EQ(s.texelSize, s.drawnTexel);
            if (!s.redraw) {
                EXPECT_TRUE(sameMatrix(s.drawn, drawnBefore[c]));
            }
        }
    }
}

// A slice beyond everything in view (the menus' room ends within the first) is read by no
// pixel: it is left as it is, and drawn on the first frame the view reaches it again.
TEST(ShadowCascades, SlicesBeyondEverythingInViewWaitUntilTheViewReachesThem) {
    Gfx g;
    Camera cam{{0, 2, 0}, {0, 2, -10}};
    place(g, cam);
    g.proj = reversedPerspective(g.fov, g.aspect, g.nearZ);
    g.sunDir = {0.4f, 0.7f, 0.3f};
    GpuMesh triangle;
    triangle.indexCount = 3;
    g.meshes.push_back(triangle);
    auto item = [](const Vec3& centre, float radius) {
        DrawItem it;
        it.mesh = 0;
        it.centre = centre;
        it.radius = radius;
        return it;
    };
    Vec4 planes[5];
    frustumPlanes(g.proj.mul(g.view), planes);
    // 30 m ahead with a radius of 2; one farther behind the eye and one far to the side are
    // out of view.
    std::vector<DrawItem> room{item({0, 2, -30}, 2), item({0, 2, 300}, 5), item({500, 2, -40}, 5)};
    EXPECT_NEAR(g.viewReach({&room}, planes, 1e9f), 32.0f, 1e-3f);
    std::vector<DrawItem> far{item({0, 2, -900}, 10)};
    EXPECT_EQ(g.viewReach({&room, &far}, planes, 201.0f), 201.0f) << "no farther than enough";

    g.fitCascades();
    g.decideCascadeRedraws(false, 10.0f);
    EXPECT_TRUE(g.cascades[0].redraw);
    for (int c = 1; c < 4; ++c) EXPECT_FALSE(g.cascades[c].redraw) << "cascade " << c;
    g.showcase = 1;  // the menu scene forces every slice it reaches
    g.fitCascades();
    g.decideCascadeRedraws(false, 13.0f);
    EXPECT_TRUE(g.cascades[0].redraw);
    for (int c = 1; c < 4; ++c) EXPECT_FALSE(g.cascades[c].redraw) << "cascade " << c;
    g.showcase = 0;

    // The view reaches 100 m on a frame where neither far slice is due: the second and third
    // are drawn, having been left out, the fourth still waits.
    g.cascadeFrame = 2;
    g.fitCascades();
    g.decideCascadeRedraws(false, 100.0f);
    const bool expected[4] = {true, true, true, false};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bool(g.cascades[c].redraw), expected[c]) << "cascade " << c;
    g.cascadeFrame = 4;
    g.fitCascades();
    g.decideCascadeRedraws(false, 100.0f);
    EXPECT_FALSE(g.cascades[2].redraw) << "drawn once, it keeps its own schedule again";
}
