/*
 * Turns a frame's measurements and camera into plain numbers and text, with no graphics call
 * anywhere. Both timing lines share one path: the stamps go through sectionSpans to become
 * per-section times, which are blended into the caller's smoothed array and printed from there.
 * That array must therefore survive from frame to frame, and each call advances it by one step.
 * Apart from it, the only thing kept between calls is the scratch list in selectLamps.
 */
#include "gfx/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Indexed by sectionEndedBy(stamp), so the order must follow FrameStamp without its start. A
// missing entry would be a null pointer handed to %s.
const char* const kFrameSectionNames[kFrameSections] = {"shadow", "pre",   "rt",  "cloud", "zpre", "shade",
                                                        "sky",    "trans", "ssr", "bloom", "tone"};
const char* const kPassNames[kPassCount] = {"shadow", "pre", "zpre", "shade", "trans"};

float nextDynScale(float dynScale, int dynfps, float gpuSumMs) {
    // The negated test also catches a NaN time, which would otherwise pass into the scale.
    if (dynfps <= 0 || !(gpuSumMs > 0)) return 1.0f;
    // The scale applies to each side while the cost is taken to grow with the area, hence the
    // root. At 60 fps and 20 ms, 900 / 1200 gives 0.866, which the next line holds to 0.985; at 15
    // ms the ratio is 1 and the scale rests.
    float f = std::sqrt(900.0f / (float(dynfps) * gpuSumMs));
    f = clamp(f, 0.985f, 1.01f);
    return clamp(dynScale * f, 0.75f, 1.0f);
}

int renderedSize(int alloc, float dynScale) {
    return std::max(16, int(std::lround(double(alloc) * double(dynScale))));
}

bool motionBlurReset(float eyeMovedSq, double dt, bool showcase) {
    return eyeMovedSq > 36.0f || dt > 0.1 || showcase;
}

float motionBlurStrength(bool enabled, bool reset, double dt) {
    if (!enabled || reset) return 0.0f;
    // The floor on dt keeps a zero or negative step out of the division. A 1/60 s frame gives 0.5;
    // the cap of 1.5 is reached at 1/180 s.
    return clamp(float((1.0 / 120.0) / std::max(dt, 0.0025)), 0.0f, 1.5f);
}

// lightP and lightC need room for 32 entries; those past the returned count keep their old
// contents.
int selectLamps(const std::vector<Lamp>& lamps, size_t first, float lampScale, const Vec3& eye, Vec4* lightP,
                Vec4* lightC) {
    struct Candidate {
        float d2;
        size_t index;
    };
    // Being static, it is shared by all callers, so two threads must not run this at once.
    static std::vector<Candidate> scratch;  // kept to spare an allocation per frame
    scratch.clear();
    for (size_t i = first; i < lamps.size(); ++i) {
        const Lamp& l = lamps[i];
        if (!l.alwaysOn && !(lampScale > 0.01f)) continue;
        float d2 = (l.position - eye).lengthSq();
        // Compares squares (160 * 160). A NaN distance fails the test too, which keeps it out of
        // the sort, whose ordering it would break.
        if (d2 < 25600.0f) scratch.push_back({d2, i});
    }
    size_t n = std::min(scratch.size(), size_t(32));
    // Only the first n places are put in order. The index settles ties because partial_sort is not
    // stable, and lamps could otherwise swap places between frames.
    std::partial_sort(scratch.begin(), scratch.begin() + std::ptrdiff_t(n), scratch.end(),
                      [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2 || (a.d2 == b.d2 && a.index < b.index); });
    for (size_t k = 0; k < n; ++k) {
        const Lamp& l = lamps[scratch[k].index];
        float s = l.alwaysOn ? 1.0f : lampScale;
        lightP[k] = {l.position.x, l.position.y, l.position.z, l.reach};
        lightC[k] = {l.color.x * s, l.color.y * s, l.color.z * s, 0};
    }
    return int(n);
}

void frustumPlanes(const Mat4& vp, Vec4 out[5]) {
    auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto comb = [](const Vec4& a, const Vec4& b, float s) { return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    // Each plane is a clip-space inequality, positive inside: r3 + r0 is x >= -w, r3 - r0 is x <=
    // w. Depth is reversed, so the near plane is z <= w, or r3 - r2.
    Vec4 p[5] = {comb(r3, r0, 1), comb(r3, r0, -1), comb(r3, r1, 1), comb(r3, r1, -1), comb(r3, r2, -1)};
    for (int i = 0; i < 5; ++i) {
        float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z);
        // A degenerate plane becomes all zeros instead of infinities.
        float inv = len > 0 ? 1.0f / len : 0.0f;
        out[i] = {p[i].x * inv, p[i].y * inv, p[i].z * inv, p[i].w * inv};
    }
}

namespace {

void append(std::string& out, size_t limit, const char* fmt, const char* name, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, name, v);
    out += buf;
    if (out.size() > limit) out.resize(limit);
}

}  // namespace

namespace {

// Each issued section's span, from the stamp issued just before it: the one with the
// latest time not after its own (an equal time before it when its index is lower), so a
// pass moved out of the sections' order still measures itself alone. Sections not issued,
// and a counter that ran backwards past the frame start, are empty.
void sectionSpans(const double stamps[kFrameStamps], uint32_t mask, double spans[kFrameSections]) {
    // With start 0, shadow 5 and pre 3, pre measures 3 - 0 = 3 and shadow 5 - 3 = 2, although
    // shadow has the lower index.
    for (int k = kStampStart + 1; k < kFrameStamps; ++k) {
        double& span = spans[sectionEndedBy(k)];
        span = 0;
        if (!(mask & stampBit(k))) continue;
        double before = -1;
        bool found = false;
        for (int j = 0; j < kFrameStamps; ++j) {
            if (j == k || !(mask & stampBit(j))) continue;
            bool earlier = stamps[j] < stamps[k] || (stamps[j] == stamps[k] && j < k);
            if (earlier && (!found || stamps[j] > before)) {
                before = stamps[j];
                found = true;
            }
        }
        if (found) span = stamps[k] - before;
    }
}

}  // namespace

std::string gpuStatsText(float smoothed[kFrameSections], const uint64_t stamps[kFrameStamps], uint32_t mask,
                         int renderW, int renderH, float dynScale) {
    double ns[kFrameStamps], spans[kFrameSections];
    for (int k = 0; k < kFrameStamps; ++k) ns[k] = double(stamps[k]);
    // The start bit is forced in because the first section has nothing else to measure from.
    sectionSpans(ns, mask | stampBit(kStampStart), spans);
    std::string out = "gpu";
    float sum = 0;
    for (int s = 0; s < kFrameSections; ++s) {
        // Nanoseconds to milliseconds, then the blend: 2.0 ms smoothed and a new 3,000,000 ns give
        // 1.8 + 0.3 = 2.1. A section not issued fades by a tenth a frame instead of dropping to
        // zero.
        smoothed[s] = float(smoothed[s] * 0.9 + spans[s] * 1e-6 * 0.1);
        sum += smoothed[s];
        append(out, 255, " %s %.1f", kFrameSectionNames[s], smoothed[s]);
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, " = %.1f ms (%dx%d, dyn %.2f)", double(sum), renderW, renderH, double(dynScale));
    out += tail;
    if (out.size() > 255) out.resize(255);
    return out;
}

std::string cpuStatsText(float smoothed[kFrameSections], const double stamps[kFrameStamps]) {
    uint32_t mask = stampBit(kStampStart);
    for (int k = kStampStart + 1; k < kFrameStamps; ++k)
        if (stamps[k] >= 0) mask |= stampBit(k);
    double spans[kFrameSections];
    sectionSpans(stamps, mask, spans);
    std::string out = "cpu";
    for (int s = 0; s < kFrameSections; ++s) {
        // The spans are already in milliseconds, so the GPU line's 1e-6 factor is absent here.
        smoothed[s] = float(spans[s] * 0.1 + smoothed[s] * 0.9);
        append(out, 199, " %s %.1f", kFrameSectionNames[s], smoothed[s]);
    }
    return out;
}

std::string trisStatsText(uint64_t main, uint64_t shadow, uint64_t leaf, uint64_t sway, uint64_t tree, uint64_t fan,
                          uint64_t other) {
    char buf[256];
    // All seven figures are in millions, though only the first two carry the M.
    std::snprintf(buf, sizeof buf, "tris main %.2fM shadow %.2fM | leaf %.2f sway %.2f tree %.2f fan %.2f other %.2f",
                  double(main) * 1e-6, double(shadow) * 1e-6, double(leaf) * 1e-6, double(sway) * 1e-6,
                  double(tree) * 1e-6, double(fan) * 1e-6, double(other) * 1e-6);
    return buf;
}

std::string passStatsText(const PassCounts counts[kPassCount]) {
    std::string out = "passes tris/verts/draws";
    for (int p = 0; p < kPassCount; ++p) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " %s %.2fM %.2fM %llu", kPassNames[p], double(counts[p].triangles) * 1e-6,
                      double(counts[p].vertices) * 1e-6, static_cast<unsigned long long>(counts[p].draws));
        out += buf;
    }
    return out;
}
