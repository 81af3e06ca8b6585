/*
 * Records where wheels run through the snow beside the road and turns those records into a rut
 * mesh. Each wheel lays a strip of marks, which ends when the rider stops marking or that wheel is
 * back on the road. The mesh builder joins marks of equal strip number, so a new number leaves a
 * gap.
 */
#include "race/effects/tyre_marks.h"

#include <cmath>
#include <unordered_map>

#include "race/race.h"
#include "race/track_query.h"

namespace {
// The road's half width is 8.25 m and its kerb crests at 9.05 m: ruts start past it.
constexpr float kRutStart = 9.15f;
constexpr float kWheelOnRoad = 9.1f;
constexpr float kSpacing = 0.32f;

bool marksSnow(const Rider& r) {
    // The negated comparisons also refuse a height or speed that is not a number.
    if (r.crashed || r.eliminated || r.airborne || !(r.height < 0.25f) || !(r.speed > 0.5f)) return false;
    LoopInfo loop;
    if (loopAt(r.s, loop) && loop.inside && !r.bypassingLoop) return false;
    float ad = std::fabs(r.d);
    if (!(ad > kRutStart)) return false;
    return ad > 9.25f || jumpHeight(r.s) == 0;
}
}  // namespace

void Race::addTyreMarks(Rider* r) {
    bool marking = marksSnow(*r);
    for (int i = 0; i < 2; ++i) {
        int32_t& strip = r->tyreStrip[i];
        if (!marking) {
            strip = -1;
            continue;
        }
        float a = i == 0 ? -0.68f : 0.68f;
        // The wheels sit 0.68 behind and ahead of the rider's point, turned by the yaw: at yaw 0.3
        // the rear one shifts by +0.2 in d and the front one by -0.2.
        float dw = r->d - a * std::sin(r->yaw);
        float sw = r->s + a * std::cos(r->yaw);
        if (std::fabs(dw) <= kWheelOnRoad) {
            strip = -1;
            continue;
        }
        float dl = loopLateral(sw, dw, r->bypassingLoop ? 0.0f : r->loopCommit);
        const TrackSample& t = trackAt(raceToCentre(sw));
        float h = t.heading;
        Vec3 point{t.x + dl * std::cos(h), 0.026f + 0.002f * static_cast<float>(i), t.z - dl * std::sin(h)};
        float theta = h + r->yaw;
        Vec3 side{-std::cos(theta), 0, std::sin(theta)};
        if (strip == -1) {
            strip = ++tyreMarkCount;
            r->tyreLength[i] = 0;
        } else {
            float D = (point - r->tyreLast[i]).length();
            // tyreLast is left alone here, so short moves add up until they reach the spacing.
            if (D < kSpacing) continue;
            r->tyreLength[i] += D;
        }
        r->tyreLast[i] = point;
        TyreMark m;
        m.position = point;
        m.side = side;
        // The rear rut widens with the slide, from 0.19 to 0.31 at a yaw of a third of a radian;
        // the front one keeps its width.
        m.width = i == 0 ? 0.12f * std::min(3 * std::fabs(r->yaw), 1.0f) + 0.19f : 0.15f;
        m.length = r->tyreLength[i];
        m.time = now;
        m.strength = std::min(0.75f + 0.25f * std::min(r->speed * 0.025f, 1.0f) + 0.2f * r->brakeSmooth, 1.0f);
        m.strip = strip;
        tyreMarks.push_back(m);
    }
    while (tyreMarks.size() > static_cast<size_t>(kTyreMarkCap)) tyreMarks.pop_front();
}

void buildTyreMeshLists(const std::deque<TyreMark>& marks, float now, std::vector<Vertex>& vertices,
                        std::vector<uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    std::unordered_map<int32_t, uint32_t> lastLeft;
    for (const TyreMark& m : marks) {
        uint32_t n = static_cast<uint32_t>(vertices.size());
        float b = clamp(1 - (now - m.time) / 70, 0, 1);
        float f = clamp(1.25f * m.length, 0, 1);
        // Age fades the rut to nothing over 70 seconds: b = 1 gives 0.8 and b = 0.5 gives 0.4,
        // before f and strength. f is 0 at a strip's first mark, so the rut tapers in over 0.8 of
        // length.
        float k = (2.4f - 1.6f * b) * b * b * f * m.strength;
        // The rut shading reads the fade back from the normal's slope.
        Vec3 normal = normalize({k, 1, 0});
        Vertex left, right;
        left.position = m.position - m.side * (0.5f * m.width);
        right.position = m.position + m.side * (0.5f * m.width);
        left.normal = right.normal = normal;
        left.uv[0] = 0;
        right.uv[0] = 1;
        left.uv[1] = right.uv[1] = m.length;
        vertices.push_back(left);
        vertices.push_back(right);
        auto it = lastLeft.find(m.strip);
        // Strips interleave in the list, so the previous mark is looked up by strip. With v = 0
        // and n = 4 the triangles are 0, 1, 5 and 0, 5, 4. A strip whose oldest marks were dropped
        // simply starts at its first remaining one.
        if (it != lastLeft.end()) {
            uint32_t v = it->second;
            indices.insert(indices.end(), {v, v + 1, n + 1, v, n + 1, n});
            it->second = n;
        } else {
            lastLeft.emplace(m.strip, n);
        }
    }
}
