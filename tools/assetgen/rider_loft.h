// The rider's skin is lofted along paths through the joints: each body part is a tube of rings
// along its path, each ring shaped by the part's girth there and weighted by where it sits
// along the path, blended smoothly across every joint. A path rounds each bent joint with an
// arc, so the rings of a bent knee or elbow fan out round the inside of the bend instead of
// crossing each other, and the bend keeps its volume.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/assetgen/mesh.h"

// Up to four joints (indices in the skin) and their weights.
struct Weights {
    std::array<uint8_t, 4> joint{0, 0, 0, 0};
    Vec4 weight{1, 0, 0, 0};
};
Weights single(int joint);
// From joint a (t = 0) to joint b (t = 1).
Weights mix(int a, int b, float t);

// A path through points (joints, and where the part starts and ends): chain position k is
// points[k], fractions lie between. Each stretch between two boundaries belongs to one bone;
// the weight hands over from one bone to the next across a band round each boundary.
struct Limb {
    std::vector<Vec3> points;
    std::vector<float> bends;       // per point: the radius of the arc that rounds it (0: none)
    std::vector<int> bones;         // skin joint of each stretch
    std::vector<float> boundaries;  // chain positions where one bone hands over to the next
    std::vector<float> widths;      // half widths of those bands
    // Held square to the path, this is the rings' "across" direction; "front" is across x
    // tangent. A left limb mirrors its right one: `mirrored` turns across round so that its
    // outward side, like the right limb's, is the side away from the body.
    Vec3 axis{1, 0, 0};
    bool mirrored = false;

    // Rounds the corners; call once the points and bends are set.
    void prepare();
    Vec3 point(float s) const;
    Vec3 tangent(float s) const;
    void frame(float s, Vec3& across, Vec3& front) const;
    Weights weights(float s) const;
    // Ring positions from s0 to s1 about `step` metres apart, and `perArc` rings round each
    // rounded corner between them.
    std::vector<float> stations(float s0, float s1, float step, int perArc) const;

    struct Arc {
        float s0 = 0, s1 = 0;  // chain positions where the arc starts and ends
        Vec3 start, d0, n;     // start point, direction in, inward normal
        float radius = 0, angle = 0;
    };
    std::vector<Arc> arcs;  // filled by prepare()
};

// A straight-cornered path over two bones, across held along x, that hands over from the
// first bone to the second at chain position `at` across a band of half width `width`.
Limb twoBoneLimb(std::vector<Vec3> points, int boneA, int boneB, float at, float width, bool mirrored);

// The cross-section of a body part at chain position s: half sizes out (to +across, the
// outward side), in, to the front and to the back, and its squareness (2 an ellipse).
struct Girth {
    float s, out, in, front, back;
    float power = 2.2f;
};
// The girth at s, smooth (a cubic through the keys) between the keys.
Girth girthAt(const std::vector<Girth>& keys, float s);
// The point of the section at angle a: 0 out, pi/2 front, pi in, 3 pi/2 back; raised by lift.
Vec3 girthPoint(const Limb& l, const Girth& g, float a, float lift = 0);

// Appends the tube through the girths at the given stations, `around` vertices a ring, with
// each ring's weights.
void skinTube(Mesh& m, const Limb& l, const std::vector<Girth>& keys, const std::vector<float>& stations, int around);
// A pad on a tube between chain positions s0 and s1 and angles a0 to a1, its edges on the
// surface and its middle raised by lift, as armour sewn onto leathers.
void skinPad(Mesh& m, const Limb& l, const std::vector<Girth>& keys, float s0, float s1, float a0, float a1, float lift,
             int along, int across);
// Gives every vertex of m from index `from` on the weights w.
void weighAll(Mesh& m, size_t from, const Weights& w);
