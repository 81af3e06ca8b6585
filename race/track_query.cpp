/*
 * Answers position, loop, ramp and surface questions from the built track. Two measures run
 * through it: centre-line distance, wrapped at track.length, and race distance, wrapped at
 * track.lapLength, which also counts the extra road ridden in loops. raceToCentre and centreToRace
 * convert between them, and trackPointRace goes through the first to reach trackPoint and trackAt.
 * The loop functions build on loopAt, which finds the zone, and loopAngle, which turns distance
 * into an angle.
 */
#include "race/track_query.h"

#include <cmath>

namespace {

// 14 / (2 pi): the rider drifts 14 m across the road over one turn of a loop.
constexpr float kLoopDrift = 2.2281692f;
// The centre line advances 17.27876 m over the 87.9646 m ridden in a loop.
constexpr float kLoopAdvance = 0.19642857f;
constexpr float kInvApproach = 0.022222223f;  // 1 / 45

float smooth(float t) { return (3 - 2 * t) * t * t; }

}  // namespace

float wrapDistance(float s, float L) {
    float r = std::fmod(s, L);
    if (r < 0) {
        r += L;
        if (r >= L) r = 0;  // a tiny negative remainder rounds up to a whole lap
    }
    return r;
}

const TrackSample& trackAt(float s) {
    float c = wrapDistance(s, track.length);
    float u = c / track.spacing;
    float kf = std::floor(u);
    // A track not built yet (or a non-finite distance) has no sample to name: use sample 0.
    if (!(kf >= 0 && kf <= static_cast<float>(kTrackSamples))) u = kf = 0;
    // Rounding can make kf equal to kTrackSamples; the modulo takes that back to sample 0, and the
    // last sample blends into the first.
    int i0 = static_cast<int>(kf) % kTrackSamples;
    int i1 = (i0 + 1) % kTrackSamples;
    float f = u - kf;
    TrackSample& out = track.sample;
    out.x = track.x[i0] + (track.x[i1] - track.x[i0]) * f;
    out.z = track.z[i0] + (track.z[i1] - track.z[i0]) * f;
    out.curvature = track.curvature[i0] + (track.curvature[i1] - track.curvature[i0]) * f;
    float h0 = track.heading[i0];
    // The difference is brought within half a turn so the blend takes the short way: from 3.1 to
    // -3.1 it is about 0.083, not -6.2.
    float g = track.heading[i1] - h0;
    while (g > kPi) g -= kTwoPi;
    while (g < -kPi) g += kTwoPi;
    out.heading = h0 + g * f;
    return out;
}

const GroundPoint& trackPoint(float s, float d) {
    const TrackSample& smp = trackAt(s);
    // (cos, -sin) is a unit vector, so d is in metres; at heading 0 it points along +x.
    track.point.x = smp.x + std::cos(smp.heading) * d;
    track.point.z = smp.z - std::sin(smp.heading) * d;
    return track.point;
}

const GroundPoint& trackPointRace(float r, float d) { return trackPoint(raceToCentre(r), d); }

float centreToRace(float c) {
    int passed = 0;
    for (const TrackLoop& loop : track.loops)
        if (loop.centre < c) ++passed;
    // A loop whose centre equals c is not counted, so its own centre maps to the start of its
    // ride.
    return c + kLoopExtra * static_cast<float>(passed);
}

float raceToCentre(float r) {
    float c = wrapDistance(r, track.lapLength);
    float passed = 0;
    for (const TrackLoop& loop : track.loops) {
        // Stopping here relies on track.loops being in ascending race order.
        if (c < loop.race) break;
        passed += kLoopExtra;
        // Inside a loop the centre line moves on slowly: 28 m ridden is 28 * 0.19642857 = 5.5 m
        // past the loop's centre.
        if (c < loop.race + kLoopRide) return loop.centre + (c - loop.race) * kLoopAdvance;
    }
    return c - passed;
}

bool loopAt(float r, LoopInfo& info) {
    float c = wrapDistance(r, track.lapLength);
    for (const TrackLoop& loop : track.loops) {
        float into = c - loop.race;
        if (into >= -kLoopApproach && into < kLoopRide + kLoopApproach) {
            info.loop = &loop;
            info.into = into;
            info.inside = into >= 0 && into < kLoopRide;
            return true;
        }
    }
    return false;
}

// Five Newton steps, starting from the angle of a plain circle of radius 14. The divisor is at
// least 8.5, so it cannot reach zero. Half a turn is 14 pi, about 43.98 m.
float loopAngle(float into) {
    float theta = into / 14.0f;
    for (int i = 0; i < 5; ++i)
        theta = theta - (14 * theta + 5.5f * std::sin(theta) - into) / (14 + 5.5f * std::cos(theta));
    return theta;
}

float loopLateral(float r, float d, float w) {
    LoopInfo info;
    if (!loopAt(r, info) || !(w > 0)) return d;
    // The offset is narrowed to 0.45 d, led to 7 m left of centre on the approach, carried 14 m
    // across during the turn and eased back to d afterwards. With w = 1 and d = 4 it goes 4, -5.2,
    // 8.8, 4; a smaller w shortens only the approach shift.
    float f = 0.45f * d;
    float u = info.into;
    if (u < 0) {
        float t = clamp(u * kInvApproach + 1, 0, 1);
        return d + smooth(t) * w * (f - 7 - d);
    }
    if (u < kLoopRide) return loopAngle(u) * kLoopDrift + f - 7;
    float t = clamp((u - kLoopRide) * kInvApproach, 0, 1);
    return (f + 7) + smooth(t) * (d - (f + 7));
}

float jumpHeight(float r) {
    float c = wrapDistance(r, track.lapLength);
    for (const TrackJump& jump : track.jumps) {
        float into = c - jump.race;
        if (into >= 0 && into <= jump.length) {
            // The square makes the ramp start level and steepen: 3 m over 20 m is 0.75 m high
            // halfway. Past the lip the height is 0 at once, which updateFeatures takes as the
            // ground falling away.
            float k = into / jump.length;
            return jump.height * k * k;
        }
    }
    return 0;
}

float surfaceBump(float s, float d) {
    float a = std::fabs(d);
    if (a > 9.3f) return 0.04f * std::sin(2.3f * s + d) * std::sin(0.91f * s) + 0.024f * std::sin(5.1f * s + 3 * d);
    // The strip between 8.25 and 9.3 m has ribs repeating every 0.6 m (pi / 5.2359877); beyond it
    // lies rough ground, and inside it the road stays within about 0.016 m.
    if (a > 8.25f) return 0.03f * std::fabs(std::sin(5.2359877f * s));
    return 0.003f * std::sin(3.7f * s + 1.7f) + 0.005f * std::sin(1.3f * s) + 0.0075f * std::sin(0.37f * s);
}

float shortcutProgress(float) { return -1; }
float shortcutInnerEdge(float) { return 1e9f; }
float shortcutOuterEdge(float) { return -1e9f; }
bool onShortcutIce(float, float) { return false; }
float shortcutWidthScale(float, float) { return 1.0f; }
bool gapAt(float, float&) { return false; }
bool inGap(float, float) { return false; }

int gapBoxes(Vec4 boxes[8], Vec4 extents[8]) {
    for (int k = 0; k < 8; ++k) boxes[k] = extents[k] = Vec4{};
    return 0;
}
