// Triangle meshes for the generated models: plain vertex arrays and builders that append
// shapes under a transform. Every builder emits outward-facing counter-clockwise triangles.
#pragma once

#include "app/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Mesh {
    std::vector<Vec3> pos;
    std::vector<Vec3> nrm;
    std::vector<float> uv;    // two per vertex
    std::vector<Vec4> col;    // linear RGBA; written as float COLOR_0 when colours are wanted
    std::vector<std::array<uint8_t, 4>> joints;  // empty unless skinned
    std::vector<Vec4> weights;                   // parallel to joints
    std::vector<uint32_t> idx;

    uint32_t vertexCount() const { return uint32_t(pos.size()); }
    uint32_t addVertex(const Vec3& p, const Vec3& n, float u, float v, const Vec4& c);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    void append(const Mesh& other);
    size_t triangleCount() const { return idx.size() / 3; }
};

// Direction transform for normals: the inverse transpose, renormalised.
Vec3 transformNormal(const Mat4& m, const Vec3& n);
Mat4 translation(const Vec3& t);
Mat4 rotationY(float angle);
Mat4 rotationX(float angle);
Mat4 rotationZ(float angle);
Mat4 scaling(const Vec3& s);
// The rotation that takes +y onto dir (unit or not), as a matrix.
Mat4 alignY(const Vec3& dir);

// Axis-aligned box centred on the origin of xf, half extents h, flat normals.
void addBox(Mesh& m, const Mat4& xf, const Vec3& h, const Vec4& c);
// Frustum along +y from y = 0 (radius r0) to y = height (radius r1); caps when asked.
void addCylinder(Mesh& m, const Mat4& xf, float r0, float r1, float height, int sides, const Vec4& c,
                 bool caps = true);
// Ellipsoid centred on the origin of xf.
void addEllipsoid(Mesh& m, const Mat4& xf, const Vec3& radii, int slices, int stacks, const Vec4& c);
// Ring about the z axis (lying in the xy plane): ring radius R, tube radius r.
void addTorus(Mesh& m, const Mat4& xf, float R, float r, int segments, int sides, const Vec4& c);
// Tube swept along a polyline with parallel-transported frames; closed ends are capped.
void addTube(Mesh& m, const Mat4& xf, const std::vector<Vec3>& path, float radius, int sides, const Vec4& c);
// Surface of revolution about +y of a profile of (radius, height) points from bottom to top.
void addLathe(Mesh& m, const Mat4& xf, const std::vector<std::array<float, 2>>& profile, int sides,
              const Vec4& c);
// Quad a-b-c-d (counter-clockwise seen from the front) with its own uv corners.
void addQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& col,
             const std::array<float, 8>& uvs = {0, 0, 1, 0, 1, 1, 0, 1}, bool twoSided = false);
// Flat ribbon between two polylines of equal length (left, right), u along, v across.
void addRibbon(Mesh& m, const std::vector<Vec3>& left, const std::vector<Vec3>& right, const Vec4& c,
               const std::vector<float>& u, float v0, float v1, bool twoSided = false);
// Paints every vertex from index `from` on.
void paint(Mesh& m, uint32_t from, const Vec4& c);
