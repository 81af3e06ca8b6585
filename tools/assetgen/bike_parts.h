// Mechanical parts of the generated motorbikes, each a mesh in its own frame: wheels (axle along
// x through the origin), brakes, forks, engine pieces, pipes, lamps and controls. The five bikes
// are put together from these in bike_model.cpp and bike_variants.cpp.
#pragma once

#include "tools/assetgen/bike_builder.h"

#include <array>
#include <vector>

// A surface of revolution about the x axis through the origin; profile points are (x, radius).
void addRevolveX(Mesh& m, const Mat4& xf, const std::vector<std::array<float, 2>>& profile, int around,
                 bool closed = false);
// A box with rounded edges: `round` 0 to 1 of the smaller half extent.
void addRoundedBox(Mesh& m, const Mat4& xf, const Vec3& half, float round, int around = 12);

// A tyre of outer radius r on a rim of radius rim: rounded crown, bulging walls, grooves cut
// into the tread at an angle.
Mesh tyre(float r, float rim, float width, int around);
// The rim's hoop: flanges and the well between them.
Mesh rimHoop(float rim, float width, int around);
// Cast spokes from the hub to the hoop: `count` arms, split in two towards the rim when `split`.
Mesh castSpokes(float rim, int count, bool split, float twist, float width);
// The hub, with its spacers and the axle nut.
Mesh hub(float width);
// A wavy-edged rotor of radius r at axle offset x with its carrier and the floating buttons.
void brakeDisc(Mesh& rotor, Mesh& carrier, float r, float x, int buttons);
// A radial caliper clasping the rotor edge at radius r, angle a (0 at the rear, rising), on x.
Mesh caliper(float r, float a, float x, float length);
// A rear sprocket of radius r on the left at axle offset x.
Mesh sprocket(float r, float x, int teeth);

// A fender over a wheel of radius r on an axle along x: from angle a0 to a1 (0 ahead of the
// axle, rising over the top), `half` wide, its sides curling down by `curl`; a moulding 4 mm
// thick.
Mesh wheelFender(const Vec3& axle, float r, float a0, float a1, float half, float curl, int rows = 8);

// A side panel on the right (mirrored for side -1) spanning two edges: the top one from topFront
// to topRear, the low one from lowFront to lowRear; it bulges out by `bulge` between them, less
// towards the rear by `fade`; a moulding `thickness` thick.
Mesh sidePanel(int side, const Vec3& topFront, const Vec3& topRear, const Vec3& lowFront, const Vec3& lowRear,
               float bulge, float fade, int rows = 4, int cols = 4, float thickness = 0.004f);

// A stanchion from y0 to y1 along the local y axis at x, radius r (the steering frame).
Mesh forkTube(float x, float y0, float y1, float r);
// A slider from y0 down to the axle foot at y = axleY (local y along the fork), with an axle
// clamp that reaches the axle line.
Mesh forkSlider(float x, float y0, float yFoot, float r, float axleY, float axleZ);
// A triple clamp at local y across both tubes at x = +-spread, with the stem in the middle.
Mesh tripleClamp(float y, float spread, float tubeR, float depth, float thick);

// A coil-over shock between two eyes; a hidden one may take a plain sleeve for its coil.
void shock(Mesh& body, Mesh& spring, const Vec3& top, const Vec3& bottom, float springR, bool coil = true);
// A finned barrel (air-cooled) along +y from the origin: `fins` fins of half width `half`
// (x; `depth` times that along z).
Mesh finnedBarrel(float half, float height, int fins, float power = 5, float depth = 1);
// A pipe swept through control points (smoothed), radius r, tip at the last point.
Mesh pipe(const std::vector<Vec3>& points, float r, int sides = 6);
// A silencer along +z from the origin: sections of the given half widths and heights.
Mesh silencer(const std::vector<std::array<float, 3>>& zHalfWidthHeight, float power, int around = 14);
// Places a mesh built along +z so its end at z = length sits on the tip, aimed along the
// rig's exhaust direction (pitch about x, then yaw about y).
Mat4 exhaustFrame(const Vec3& tip, float pitch, float yaw, float length);

// A round lamp facing -z at the origin: housing, and its lens (emissive) set in front.
void roundLamp(Mesh& housing, Mesh& lens, float r, float depth, int around = 18);
// A handlebar through the points (both sides), radius r.
Mesh handlebar(const std::vector<Vec3>& rightHalf, float r);
// A grip along the local y axis (the bar), from 0 to length.
Mesh gripMesh(float length, float r);
// A lever blade from its pivot outward (side +1 right), swept back towards the grip.
Mesh leverBlade(int side, float length, float sweepBack);
// A mirror: stalk from the foot up to the head, the shell and the glass facing the rider.
void mirror(Mesh& stalk, Mesh& shell, Mesh& glass, const Vec3& foot, const Vec3& head, float w, float h);
// A footpeg pointing out along x (side +1 right) with its hanger plate up to `mount`.
void footpeg(Mesh& peg, Mesh& hanger, int side, const Vec3& peg0, const Vec3& mount);
// A tube frame member (a straight or bent rail).
Mesh rail(const std::vector<Vec3>& points, float r, int sides = 8);
// A straight tube between two points, open at its ends (frames welded of many of them).
void strut(Mesh& m, const Vec3& a, const Vec3& b, float r, int sides = 7);

// One station of a left-right symmetric body part (tank, seat, tail, cowl): at z, from
// `bottom` up to `top`, `half` wide at mid-height.
struct Station {
    float z, top, bottom, half;
};
std::vector<Section> bodySections(const std::vector<Station>& st, float power, float topWidth, float bottomWidth);
// Lofts a symmetric body part through its stations, closed at both ends.
Mesh bodyLoft(const std::vector<Station>& st, float power, float topWidth, float bottomWidth, int around = 18);
// Piping along both flanks of a body part, at the sections' angle `angle` (0 the bottom, pi
// the top): the seam that marks a seat's edge.
Mesh piping(const std::vector<Section>& secs, float angle, float r);
