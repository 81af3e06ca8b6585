/*
 * Draws a round map that turns with the player, rebuilding its geometry from the track's centre
 * line on each call. Track points and riders are brought into world coordinates, then through one
 * transform into pixel offsets from the map centre, where the road is clipped to the circle.
 * Layers go down in order: plate, road, start line, loops, riders, lap ring, north mark, arrow and
 * name. The normalised outline is built separately, from the track's samples, and is replaced as a
 * whole on each build.
 */
#include "ui/minimap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "race/race.h"
#include "race/track.h"
#include "race/track_query.h"
#include "ui/race_readouts.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"

std::vector<MinimapPoint> minimapOutline;

// One scale serves both axes, so the shape is not stretched: a track 800 wide and 400 deep gets
// 1/800, and its z values end at 0.5.
void buildMinimap() {
    float minX = track.x[0], maxX = track.x[0], minZ = track.z[0], maxZ = track.z[0];
    for (int i = 1; i < kTrackSamples; ++i) {
        minX = std::min(minX, track.x[i]);
        maxX = std::max(maxX, track.x[i]);
        minZ = std::min(minZ, track.z[i]);
        maxZ = std::max(maxZ, track.z[i]);
    }
    float side = std::max(maxX - minX, maxZ - minZ);
    float scale = side > 0 ? 1.0f / side : 0.0f;  // a track of one point draws as a dot
    minimapOutline.clear();
    for (int i = 0; i < kTrackSamples; i += 16)
        minimapOutline.push_back({(track.x[i] - minX) * scale, (track.z[i] - minZ) * scale});
}

namespace {
constexpr int kSegmentStep = 5;
constexpr int kSegments = kTrackSamples / kSegmentStep;
constexpr float kMetresShown = 430;

struct P2 {
    float x = 0, y = 0;
};

struct WorldXZ {
    float x = 0, z = 0, heading = 0;
};

// Turns track coordinates into world ones: r.s picks the centre-line sample and r.d moves sideways
// from it, at right angles to the heading.
WorldXZ riderWorld(const Rider& r) {
    const TrackSample& c = trackAt(raceToCentre(r.s));
    return {c.x + std::cos(c.heading) * r.d, c.z - std::sin(c.heading) * r.d, c.heading};
}

// Heading-up: the player's direction of travel points up, its right-hand side right.
struct MapTransform {
    float px = 0, pz = 0, s = 0, c = 1, w = 1;
    // Forward is (-sin, -cos) in x and z, which this rotation sends to negative y, up on the
    // screen. With R = 215 px, w is 0.5, so a point 100 m straight ahead lands at (0, -50).
    P2 operator()(float X, float Z) const {
        float dx = X - px, dz = Z - pz;
        return {(c * dx - s * dz) * w, (s * dx + c * dz) * w};
    }
};

float length(P2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }
bool inside(P2 p, float r) { return p.x * p.x + p.y * p.y < r * r; }

// The part of segment a-b inside the circle of radius r round the map centre; false when
// none of it is.
bool clipToCircle(P2& a, P2& b, float r) {
    if (inside(a, r) && inside(b, r)) return true;
    P2 d{b.x - a.x, b.y - a.y};
    // Solves |a + t * d| = r for t, where 0 is a and 1 is b. For a = (-20, 0), b = (0, 0) and r =
    // 10 the roots are 0.5 and 1.5; the second is cut to 1, so the kept part runs from (-10, 0) to
    // (0, 0).
    float qa = d.x * d.x + d.y * d.y, qb = 2 * (a.x * d.x + a.y * d.y), qc = a.x * a.x + a.y * a.y - r * r;
    float disc = qb * qb - 4 * qa * qc;
    // A line that misses or just touches the circle has nothing to draw, and a segment of almost
    // no length would divide by nearly zero.
    if (disc <= 0 || qa < 1e-6f) return false;
    float root = std::sqrt(disc);
    float t0 = std::max((-qb - root) / (2 * qa), 0.0f), t1 = std::min((root - qb) / (2 * qa), 1.0f);
    if (t0 >= t1) return false;
    // Both new ends are measured from the old a, which the next line overwrites.
    P2 a0 = a;
    a = {a0.x + t0 * d.x, a0.y + t0 * d.y};
    b = {a0.x + t1 * d.x, a0.y + t1 * d.y};
    return true;
}

void disc(float x, float y, float radius, const Vec4& col, int pieces) { arc(x, y, 0, radius, 0, kTwoPi, col, pieces); }
}  // namespace

void drawMinimap(float cx, float cy, float R) {
    const Rider* player = race.player;
    if (!player || !uiGfx()) return;
    float u = uiUnit();
    for (float grow : {2.0f, 7.0f, 12.0f}) disc(cx + 4 * u, cy + 6 * u, R + grow * u, rgba(0x000000, 0.09f), 64);
    disc(cx, cy, R, rgba(0x070D14, 0.84f), 80);
    arc(cx, cy, R / 2 - u, R / 2, 0, kTwoPi, rgba(kPaper, 0.06f), 64);
    float reach = R - 10 * u;
    uiRect(cx - reach, cy - u / 2, 2 * reach, u, rgba(kPaper, 0.05f));
    uiRect(cx - u / 2, cy - reach, u, 2 * reach, rgba(kPaper, 0.05f));

    WorldXZ me = riderWorld(*player);
    // The yaw is added so that the map turns with the rider's own direction, not merely the
    // track's.
    float theta = me.heading + player->yaw;
    MapTransform map{me.x, me.z, std::sin(theta), std::cos(theta), R / kMetresShown};
    float r = R - 7 * u;

    P2 ends[kSegments];
    for (int i = 0; i < kSegments; ++i) ends[i] = map(track.x[i * kSegmentStep], track.z[i * kSegmentStep]);
    const float halfWidths[2] = {7.5f * u, 2.6f * u};
    const Vec4 colours[2] = {rgba(0x000000, 0.55f), rgba(0xE9EEF2, 0.95f)};
    // The whole dark outline is drawn before any of the light road; in a single pass each
    // segment's outline would cover the end of the road before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kSegments; ++i) {
            P2 a = ends[i], b = ends[(i + 1) % kSegments];
            if (!clipToCircle(a, b, r)) continue;
            // The small addend keeps a zero-length segment from dividing by zero. The normal (nx,
            // ny) is half the road's width long.
            float dx = b.x - a.x, dy = b.y - a.y, k = halfWidths[pass] / (std::sqrt(dx * dx + dy * dy) + 1e-4f);
            float nx = -dy * k, ny = dx * k;
            uiQuad(cx + a.x + nx, cy + a.y + ny, cx + b.x + nx, cy + b.y + ny, cx + b.x - nx, cy + b.y - ny,
                   cx + a.x - nx, cy + a.y - ny, colours[pass]);
        }
    }

    // A chequer of two by two cells, 16u by 8u in all, which stays level on the screen however the
    // map is turned.
    if (inside(ends[0], r)) {
        for (int k = 0; k < 4; ++k) {
            int col = k & 1, row = k >> 1;
            uiRect(cx + ends[0].x - 8 * u + float(col) * 8 * u, cy + ends[0].y - 4 * u + float(row) * 4 * u, 8 * u,
                   4 * u, rgba(col == row ? 0xFFFFFF : 0x000000, 1));
        }
    }
    for (const TrackLoop& loop : track.loops) {
        const TrackSample& c = trackAt(loop.centre);
        P2 m = map(c.x, c.z);
        // A loop outside the circle is left out, unlike the riders below, who are moved to the
        // rim.
        if (inside(m, r)) arc(cx + m.x, cy + m.y, 5 * u, 8 * u, 0, kTwoPi, rgba(0x43E5FF, 1), 14);
    }
    for (const Rider* o : race.riders) {
        if (o == player || o->eliminated) continue;
        WorldXZ w = riderWorld(*o);
        P2 m = map(w.x, w.z);
        float dist = length(m), factor = 1;
        if (dist > r - 4 * u) {
            // Off the map: on the rim, in its true direction, dimmed.
            m = {m.x / dist * (r - 4 * u), m.y / dist * (r - 4 * u)};
            factor = 0.6f;
        }
        disc(cx + m.x, cy + m.y, 7 * u, rgba(0x000000, 0.8f * factor), 12);
        disc(cx + m.x, cy + m.y, 5 * u, rgba(uint32_t(o->paint), factor), 12);
    }

    // A negative distance counts as 0. With a lap of 2000 m, s = 2500 leaves 500, so a quarter of
    // the ring is lit.
    float lap = track.lapLength > 0 ? std::fmod(std::max(player->s, 0.0f), track.lapLength) / track.lapLength : 0;
    arc(cx, cy, R - 3 * u, R + u, 0, kTwoPi, rgba(kPaper, 0.14f), 72);
    if (lap > 0) arc(cx, cy, R - 3 * u, R + u, -kPi / 2, -kPi / 2 + lap * kTwoPi, rgba(kLime, 1), 72);

    // North is the world's negative z; its offset is what the map transform gives for that
    // direction, so the letter circles the rim as the player turns.
    uiText(cx + (R - 17 * u) * std::sin(theta), cy - (R - 17 * u) * std::cos(theta) - 9 * u, 18 * u,
           rgba(0xFFC653, 0.9f), "N", 1, 0);
    // The arrow needs no rotation because the map turns beneath it. The larger dark shape leaves a
    // border round the lime one.
    uiQuad(cx, cy - 15 * u, cx + 12 * u, cy + 12 * u, cx, cy + 6 * u, cx - 12 * u, cy + 12 * u, rgba(kInk, 1));
    uiQuad(cx, cy - 11 * u, cx + 9 * u, cy + 9 * u, cx, cy + 4 * u, cx - 9 * u, cy + 9 * u, rgba(kLime, 1));

    std::string name = trackName(race.setup.track);
    float width = uiTextWidth(19 * u, name) + 28 * u;
    uiRect(cx - width / 2, cy + R + 10 * u, width, 30 * u, rgba(kInk, 0.8f));
    uiRect(cx - width / 2, cy + R + 10 * u, 3 * u, 30 * u, rgba(kLime, 1));
    uiText(cx, cy + R + 14 * u, 19 * u, rgba(kPaper, 0.85f), name, 1, 0);
}
