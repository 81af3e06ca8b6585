// Smooth shapes for the generated models: surfaces lofted through rings or rows of points, with
// each vertex's normal averaged over the faces around it, so curved panels shade without facets.
#pragma once

#include "tools/assetgen/mesh.h"

#include <vector>

// A cross-section of a left-right symmetric body part, in the plane spanned by the bike's x
// axis and `up` (a unit vector square to x). Its half width is `halfWidth` at the centre's
// height and narrows or widens towards the top and bottom by the two factors; `power` 2 gives
// an ellipse, larger values a box with rounded corners.
struct Section {
    Vec3 centre;
    float halfWidth = 0.1f;
    float top = 0.1f, bottom = 0.1f;
    float power = 2;
    float topWidth = 1, bottomWidth = 1;
    Vec3 up{0, 1, 0};
};

// The n points of a section's outline, from the bottom up the +x side and round.
std::vector<Vec3> sectionRing(const Section& s, int n);
// The point at angle a of a section (0 the bottom, pi/2 the +x side).
Vec3 sectionPoint(const Section& s, float a);

// A closed tube through rings of equal length; ends closed by flat caps when asked (a ring
// shrunk to a point closes an end smoothly instead). Normals point away from the rings'
// centres whichever way the rings run.
void addRingLoft(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rings, const Vec4& c,
                 bool capStart = false, bool capEnd = false);
// A symmetric body part lofted through its sections.
void addSectionLoft(Mesh& m, const Mat4& xf, const std::vector<Section>& sections, int around, const Vec4& c,
                    bool capStart = false, bool capEnd = false);
// An open sheet through rows of points of equal length; normals face `outside` (a direction).
void addSheet(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rows, const Vec3& outside,
              const Vec4& c);
// A panel with thickness: the sheet through the rows as its outer face (facing `outside`), a
// second face `thickness` behind it, and a rim round the edge joining the two, so that seen
// edge-on it is a panel and not a card.
void addPanel(Mesh& m, const Mat4& xf, const std::vector<std::vector<Vec3>>& rows, const Vec3& outside, float thickness,
              const Vec4& c);
// A tube of varying radius swept along a path (parallel-transported frames, smooth bends).
void addSweep(Mesh& m, const Mat4& xf, const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
              const Vec4& c, bool capStart = true, bool capEnd = true);
// A path through the control points with rounded corners: each inner corner is replaced by a
// quadratic arc of `segments` steps that starts and ends `round` short of it.
std::vector<Vec3> roundedPath(const std::vector<Vec3>& points, float round, int segments = 4);
// Points of a Catmull-Rom spline through the control points, `perSpan` steps per span.
std::vector<Vec3> smoothPath(const std::vector<Vec3>& points, int perSpan);
// Mirrors a mesh through the x = 0 plane (winding and normals turned round).
Mesh mirroredX(const Mesh& m);
// A copy of the mesh moved by xf (a mirroring transform keeps the triangles facing out).
Mesh placed(Mesh m, const Mat4& xf);
