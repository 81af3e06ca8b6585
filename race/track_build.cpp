/*
 * Builds the shared track from a kind's control points. The centre line is resampled to equal
 * steps, its straights are ranked, and features are then placed on or around them. Loops choose
 * first, then jumps, then boost pads, and each choice joins a clearance list that later ones must
 * respect. Orbs and item rows are scattered at random in the space left. Changing the order of
 * these steps, or of the random draws, changes the layout.
 */
#include "race/track_build.h"

#include <algorithm>
#include <cmath>

#include "app/random.h"
#include "race/race_tables.h"
#include "race/track_query.h"

namespace {

constexpr int kArcSteps = 60000;

// Distances along the closed centre line of length L.
float ringDist(float a, float b, float L) {
    // Takes the shorter way round: with L 1000, positions 950 and 20 are 930 apart one way and 70
    // the other, so the result is 70.
    float f = std::fmod(std::fabs(a - b), L);
    return std::min(f, L - f);
}
// Measured forwards from a to b, so unlike ringDist the order of the arguments matters.
float aheadOf(float a, float b, float L) { return wrapDistance(b - a, L); }

float wrapTurn(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// The spline is first sampled far more finely than needed, so that walking its chord lengths gives
// evenly spaced points. Heading and curvature are then derived from those points, with indices
// wrapping at the start line.
void buildCentreLine(const std::vector<GroundPoint>& points) {
    std::vector<float> qx, qz;
    sampleTrackSpline(points, kArcSteps, qx, qz);
    std::vector<float> c;
    cumulativeChords(qx, qz, c);
    track.length = c[kArcSteps];
    // The factor is 1 / 3200 and must change together with kTrackSamples.
    track.spacing = track.length * 3.125e-4f;

    // t only grows, so j never has to go back and the whole table is walked once.
    int j = 0;
    for (int i = 0; i < kTrackSamples; ++i) {
        float t = static_cast<float>(i) * track.spacing;
        while (j < kArcSteps && t > c[j + 1]) ++j;
        // j + 1 stays within the table: j < kArcSteps whenever it can be reached.
        int j1 = std::min(j + 1, kArcSteps);
        // The lower bound avoids dividing by zero when two neighbouring points coincide or the
        // table's end is reached.
        float f = (t - c[j]) / std::max(c[j1] - c[j], 1e-6f);
        track.x[i] = qx[j] + f * (qx[j1] - qx[j]);
        track.z[i] = qz[j] + f * (qz[j1] - qz[j]);
    }

    const int n = kTrackSamples;
    for (int i = 0; i < n; ++i) {
        int prev = (i + n - 1) % n, next = (i + 1) % n;
        // Previous minus next, so heading 0 means riding towards -z.
        track.heading[i] = std::atan2(track.x[prev] - track.x[next], track.z[prev] - track.z[next]);
    }
    std::array<float, kTrackSamples> raw{};
    for (int i = 0; i < n; ++i) {
        int prev = (i + n - 1) % n, next = (i + 1) % n;
        // The wrap matters where the heading jumps between pi and -pi: from 3.1 to -3.1 is a turn
        // of about 0.08, not -6.2. The two neighbours lie two spacings apart.
        raw[i] = wrapTurn(track.heading[next] - track.heading[prev]) / (2 * track.spacing);
    }
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        // The mean of 25 samples, as 0.04 is 1 / 25. It reads from raw so that smoothed values do
        // not feed into later ones.
        for (int k = -12; k <= 12; ++k) sum += raw[(i + k + n) % n];
        track.curvature[i] = 0.04f * sum;
    }
}

// 400 windows of 240 m starting every 8 samples, straightest first.
std::vector<StraightWindow> straightWindows() {
    const long n = std::lround(240.0f / track.spacing);
    std::vector<StraightWindow> windows;
    windows.reserve(kTrackSamples / 8);
    for (int s = 0; s < kTrackSamples; s += 8) {
        float score = 0;
        // Checks every fourth sample and keeps the sharpest bend, so one tight spot spoils a
        // window. With 1 m spacing, 240 samples need 60 checks.
        for (long m = 0; 4 * m < n; ++m)
            score = std::max(score, std::fabs(track.curvature[(s + 4 * m) % kTrackSamples]));
        windows.push_back({static_cast<float>(s) * track.spacing, score});
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const StraightWindow& a, const StraightWindow& b) { return a.score < b.score; });
    return windows;
}

// Records where the thin-ice shortcut would go: the 220 m window with the largest turn
// that stays gentle and clear of the start line, the loops and the jumps.
void findShortcut(const std::vector<FeatureClearance>& clearances) {
    ShortcutSection& sc = track.shortcut;
    sc.enabled = 0;
    sc.start = sc.end = 0;
    sc.side = 1;
    sc.outline.clear();
    const float L = track.length;
    float best = 0;
    for (int e = 0;; ++e) {
        float E = 10.0f * static_cast<float>(e);
        if (!(E < L)) break;
        float turn = 0, maxCurv = 0;
        for (int k = 0;; ++k) {
            float m = static_cast<float>(k) * track.spacing;
            if (!(m < 220.0f)) break;
            const TrackSample& smp = trackAt(E + m);
            // The turn is signed, so opposite bends cancel and an S-shaped stretch scores low.
            turn += smp.curvature * track.spacing;
            maxCurv = std::max(maxCurv, std::fabs(smp.curvature));
        }
        if (!(maxCurv <= 0.013333334f) || !(std::fabs(turn) >= best)) continue;
        // Keeping the middle 300 m from the line also means the 220 m window never crosses it, so
        // start stays below end and both lie within the lap.
        if (ringDist(E + 110, 0, L) < 300) continue;
        bool clear = true;
        for (const FeatureClearance& q : clearances)
            if (ringDist(E + 110, q.position, L) < 230) clear = false;
        if (!clear) continue;
        best = std::fabs(turn);
        sc.start = E;
        sc.end = E + 220;
    }
}

// The pairs ahead of loops and jumps are placed without a clearance check. Only the up to four
// single pads are, and they join the clearances, so orbs and item rows keep away from them.
void placeBoostPads(const std::vector<StraightWindow>& windows, std::vector<FeatureClearance>& clearances) {
    const float L = track.length;
    track.boostPads.clear();
    for (const TrackLoop& loop : track.loops)
        for (float a : {-170.0f, -100.0f})
            for (float lateral : {-4.5f, 4.5f}) track.boostPads.push_back({wrapDistance(loop.centre + a, L), 0, lateral});
    for (const TrackJump& jump : track.jumps)
        for (float lateral : {-4.5f, 4.5f}) track.boostPads.push_back({wrapDistance(jump.centre - 70, L), 0, lateral});
    static const float lanes[3] = {-5, 0, 5};
    for (float spot : pickFeatureSpots(windows, clearances, 4, 120, 30, 60, 60)) {
        uint32_t g = static_cast<uint32_t>(gameRng()());
        track.boostPads.push_back({spot, 0, lanes[g % 3]});
    }
    // Done in one pass at the end, since the pads above are added with race 0.
    for (BoostPad& pad : track.boostPads) pad.race = centreToRace(pad.centre);
}

void placeNitroOrbs(const std::vector<FeatureClearance>& clearances) {
    const float L = track.length;
    track.nitroOrbs.clear();
    // The limit on attempts ends the search on a crowded track, which then simply gets fewer orbs.
    for (int attempt = 0; attempt < 900 && track.nitroOrbs.size() < 26; ++attempt) {
        float pos = randf() * L;
        if (ringDist(pos, 0, L) < 60) continue;
        bool clear = true;
        for (const FeatureClearance& q : clearances)
            if (ringDist(pos, q.position, L) < 70) clear = false;
        if (!clear) continue;
        NitroOrb orb;
        orb.centre = pos;
        orb.race = centreToRace(pos);
        orb.lateral = randf() * 14 - 7;
        track.nitroOrbs.push_back(orb);
    }
}

void placeItemRows(const std::vector<FeatureClearance>& clearances) {
    const float L = track.length;
    track.itemBoxes.clear();
    // About one row per 650 m, but at least three: 3000 m gives 4.
    const int wanted = std::max(3, static_cast<int>(L * 0.0015384615f));
    std::vector<float> rows;
    for (int attempt = 0; attempt < 900 && static_cast<int>(rows.size()) < wanted; ++attempt) {
        float pos = randf() * L;
        if (ringDist(pos, 0, L) < 120) continue;
        bool clear = true;
        for (const FeatureClearance& q : clearances)
            if (ringDist(pos, q.position, L) < 90) clear = false;
        // Orbs are not in the clearances, so they are tested here, which is why they must be
        // placed first.
        for (const NitroOrb& orb : track.nitroOrbs)
            if (ringDist(pos, orb.centre, L) < 25) clear = false;
        for (float r : rows)
            if (ringDist(pos, r, L) < 300) clear = false;
        if (!clear) continue;
        rows.push_back(pos);
        float race = centreToRace(pos);
        for (float lateral : {-5.0f, 0.0f, 5.0f}) {
            ItemBox box;
            box.centre = pos;
            box.race = race;
            box.lateral = lateral;
            track.itemBoxes.push_back(box);
        }
    }
}

}  // namespace

std::vector<float> pickFeatureSpots(const std::vector<StraightWindow>& windows,
                                    std::vector<FeatureClearance>& clearances, int maxCount,
                                    float minFromLine, float offset, float before, float after) {
    const float L = track.length;
    std::vector<float> spots;
    // Windows come straightest first, so the best free straights are taken until maxCount is
    // reached. Fewer spots, or none, may come back.
    for (const StraightWindow& w : windows) {
        if (static_cast<int>(spots.size()) >= maxCount) break;
        float s = std::fmod(w.position + offset, L);
        if (ringDist(s, 0, L) < minFromLine) continue;
        bool clear = true;
        for (const FeatureClearance& q : clearances) {
            // Between two neighbours the larger demand counts. With a loop (230 before, 90 after)
            // on the list, a jump (110 before, 330 after) must lie 110 m past it or 330 m ahead of
            // it.
            if (aheadOf(q.position, s, L) < std::max(q.after, before) ||
                aheadOf(s, q.position, L) < std::max(q.before, after)) {
                clear = false;
                break;
            }
        }
        if (!clear) continue;
        spots.push_back(s);
        clearances.push_back({s, before, after});
    }
    // Back into track order, which the loop and jump numbering in buildTrackLayout depends on.
    std::sort(spots.begin(), spots.end());
    return spots;
}

void buildTrackLayout(int kind) {
    // Kind 1 is built as kind 0.
    track.kind = kind == 1 ? 0 : kind;
    track.sceneryKind = trackTable[std::clamp(track.kind, 0, kTrackCount - 1)].sceneryKind;
    buildCentreLine(trackControlPoints(track.kind));

    const std::vector<StraightWindow> windows = straightWindows();
    std::vector<FeatureClearance> clearances;

    track.loops.clear();
    track.gaps.clear();
    for (float spot : pickFeatureSpots(windows, clearances, 4, 300, 110, 230, 90)) track.loops.push_back({spot, 0});
    for (size_t k = 0; k < track.loops.size(); ++k)
        track.loops[k].race = track.loops[k].centre + kLoopExtra * static_cast<float>(k);

    track.jumps.clear();
    const std::vector<float> jumpSpots = pickFeatureSpots(windows, clearances, 7, 200, 40, 110, 330);
    for (size_t u = 0; u < jumpSpots.size(); ++u) {
        TrackJump jump;
        jump.centre = jumpSpots[u];
        // Spots are in track order, so big and small jumps alternate along the lap, beginning with
        // a big one.
        bool big = u % 2 == 0;
        jump.height = big ? 5.0f : 3.4f;
        jump.length = big ? 50.0f : 42.5f;
        jump.big = big ? 1 : 0;
        jump.overGap = 0;
        track.jumps.push_back(jump);
    }
    track.lapLength = track.length + kLoopExtra * static_cast<float>(track.loops.size());

    // Called before the pads are placed, so the clearances hold just the loops and jumps.
    findShortcut(clearances);

    for (TrackJump& jump : track.jumps) {
        jump.race = centreToRace(jump.centre);
        jump.ringRace = jump.race + jump.length + 70;
        // A big jump gives 5 * (1 + 2.8) - 4.905 = 14.095 m, a small one 9.695 m.
        jump.ringHeight = jump.height * (1 + 140 / jump.length) - 4.905f;
    }

    placeBoostPads(windows, clearances);
    placeNitroOrbs(clearances);
    placeItemRows(clearances);
}
