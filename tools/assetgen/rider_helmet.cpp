// The full-face helmet, in the head joint's frame: about 0.30 m from the chin bar to the crown,
// 0.26 m across (narrower than the shoulders) and 0.33 m long. The shell is an egg that turns
// square and reaches forward under the visor to make the chin bar; its lower edge runs from
// under the chin up along the jaw to the nape. The eye port sits where the helmet view puts
// the eye (0.06 m above and 0.13 m ahead of the joint).
#include <algorithm>
#include <cmath>

#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/rider_parts.h"

namespace {

const Vec3 kCentre{0, 0.065f, -0.01f};  // the shell's centre above the head joint

// The direction at polar angle th from the crown and azimuth ph (0 ahead, pi/2 the right).
Vec3 direction(float th, float ph) { return {std::sin(th) * std::sin(ph), std::cos(th), -std::sin(th) * std::cos(ph)}; }

// Distance from the centre to the shell along a unit direction.
float shellRadius(const Vec3& d) {
    float ahead = std::max(-d.z, 0.0f), below = std::max(-d.y, 0.0f);
    float chin = smoothstep(0.1f, 0.8f, ahead) * smoothstep(0.05f, 0.6f, below);
    float ax = 0.132f - 0.022f * smoothstep(0.35f, 0.9f, below);
    float ay = d.y > 0 ? 0.152f : 0.17f;
    float az = d.z < 0 ? 0.168f + 0.022f * chin : 0.156f;
    float p = 2.2f + 1.6f * chin;
    float s = std::pow(std::fabs(d.x) / ax, p) + std::pow(std::fabs(d.y) / ay, p) + std::pow(std::fabs(d.z) / az, p);
    return std::pow(s, -1.0f / p);
}

// Height of the lower edge below the centre at azimuth ph: lowest under the chin bar.
float edgeHeight(float ph) {
    float c = std::cos(ph);
    return c > 0 ? lerp(-0.128f, -0.162f, c * c) : lerp(-0.128f, -0.12f, c * c);
}

// The shell's point at azimuth ph and height y above the centre, raised off it by lift.
Vec3 shellAt(float ph, float y, float lift = 0) {
    float lo = 0.0f, hi = kPi;
    for (int i = 0; i < 40; ++i) {
        float mid = (lo + hi) / 2;
        Vec3 d = direction(mid, ph);
        if (d.y * shellRadius(d) > y) lo = mid;
        else hi = mid;
    }
    Vec3 d = direction((lo + hi) / 2, ph);
    return kCentre + d.scale(shellRadius(d) + lift);
}

Vec3 shellPoint(float th, float ph, float lift = 0) {
    Vec3 d = direction(th, ph);
    return kCentre + d.scale(shellRadius(d) + lift);
}

// A patch of the shell between azimuths ph0..ph1 and heights y0(ph)..y1(ph), raised by lift.
template <class Lo, class Hi>
Mesh shellPatch(float ph0, float ph1, Lo y0, Hi y1, float lift, int rows, int cols) {
    std::vector<std::vector<Vec3>> grid;
    for (int k = 0; k <= rows; ++k) {
        std::vector<Vec3> row;
        for (int i = 0; i <= cols; ++i) {
            float ph = lerp(ph0, ph1, float(i) / float(cols));
            row.push_back(shellAt(ph, lerp(y0(ph), y1(ph), float(k) / float(rows)), lift));
        }
        grid.push_back(std::move(row));
    }
    Mesh m;
    addSheet(m, Mat4{}, grid, shellAt((ph0 + ph1) / 2, (y0(ph0) + y1(ph0)) / 2) - kCentre, {1, 1, 1, 1});
    return m;
}

// The eye port's edges: the brow arches up in the middle, the lower edge dips over the chin.
float portTop(float ph) { return 0.042f - 0.022f * ph * ph / 1.6f; }
float portBottom(float ph) { return -0.036f + 0.014f * ph * ph / 1.6f; }

}  // namespace

void buildHelmet(BikeBuilder& b, int head) {
    constexpr int around = 28, rows = 14;
    // Rings from a point's width off the crown down to the lower edge.
    std::vector<std::vector<Vec3>> rings(rows + 1);
    std::vector<Vec3> edge;
    for (int j = 0; j < around; ++j) {
        float ph = kTwoPi * float(j) / float(around);
        Vec3 bottom = shellAt(ph, edgeHeight(ph));
        float thEdge = std::acos(clamp(normalize(bottom - kCentre).y, -1, 1));
        for (int i = 0; i <= rows; ++i)
            rings[size_t(i)].push_back(shellPoint(lerp(0.03f, thEdge, float(i) / float(rows)), ph));
        edge.push_back(bottom);
    }
    Mesh shell, trim, visor, spoiler;
    addRingLoft(shell, Mat4{}, rings, kWhite, true, true);
    // The rubber trim round the lower edge, rolled under it.
    std::vector<std::vector<Vec3>> lip(3);
    for (int j = 0; j <= around; ++j) {
        const Vec3& e = edge[size_t(j % around)];
        Vec3 out = normalize(Vec3{e.x - kCentre.x, 0, e.z - kCentre.z});
        lip[0].push_back(e + out.scale(0.001f) + Vec3{0, 0.004f, 0});
        lip[1].push_back(e + out.scale(0.006f) + Vec3{0, -0.008f, 0});
        lip[2].push_back(e - out.scale(0.014f) + Vec3{0, -0.011f, 0});
    }
    addSheet(trim, Mat4{}, lip, {0, -1, 0}, kWhite);
    // The chin bar's vent, the visor's pivots and the vents on the crown.
    auto level = [](float y) { return [y](float) { return y; }; };
    trim += shellPatch(-0.17f, 0.17f, level(-0.142f), level(-0.124f), 0.003f, 1, 4);
    for (int side = -1; side <= 1; side += 2) {
        float s = float(side);
        Vec3 pivot = shellAt(s * 1.42f, 0.005f, 0.0f);
        addCylinder(trim, translation(pivot).mul(rotationZ(-s * kPi / 2)), 0.02f, 0.016f, 0.006f, 10, kWhite);
        float ph = s * 0.35f;
        trim += shellPatch(ph - 0.06f, ph + 0.06f, level(0.12f), level(0.136f), 0.003f, 1, 2);
    }
    b.part("Helmet", head, Parts{{"Helmet", shell}, {"PaintBlack", trim}});
    // The visor over the eye port, standing just proud of the shell and reaching back to its
    // pivots.
    auto below = [](float ph) { return portBottom(ph) - 0.006f; };
    auto above = [](float ph) { return portTop(ph) + 0.008f; };
    visor = shellPatch(-1.38f, 1.38f, below, above, 0.005f, 3, 12);
    b.part("Visor", head, "Visor", visor);
    // A small spoiler off the back of the crown, its edge swept up.
    std::vector<Section> fin;
    Vec3 root = shellAt(kPi, 0.112f, -0.003f), tip = shellAt(kPi, 0.062f, 0.016f);
    for (int k = 0; k <= 3; ++k) {
        float t = float(k) / 3.0f;
        Section s;
        s.centre = Vec3::lerp(root, tip, t) + Vec3{0, 0.012f * std::sin(kPi * t), 0};
        s.halfWidth = lerp(0.058f, 0.042f, t);
        s.top = lerp(0.016f, 0.005f, t);
        s.bottom = 0.008f;
        s.power = 3;
        s.up = normalize(Vec3{0, 1, 0.8f});
        fin.push_back(s);
    }
    addSectionLoft(spoiler, Mat4{}, fin, 10, kWhite, true, true);
    b.part("HelmetSpoiler", head, "Helmet", spoiler);
}
