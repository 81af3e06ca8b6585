// The procedural mesh kit the scenery is assembled from: a CPU-side mesh with its editing
// operations, generators for the primitive shapes, a frame that stretches a unit shape
// between two points, the candy-cane sweep and the snow-bank smoother. Plain geometry, main
// thread or any worker; nothing stays after the upload except the renderer's copy.
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/records/vertex.h"

struct Gfx;

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle

    // Appends a vertex with zero joints and weights; returns its index.
    int addVertex(const Vec3& position, const Vec3& normal, float u, float v);
    // The triangles (a, b, c) and (a, c, d).
    void addQuad(int a, int b, int c, int d);
    // Every normal from the area-weighted face normals around it; (0, 1, 0) where there are
    // none or the sum does not normalise.
    void smoothNormals();
    // Appends other transformed by m; the winding is kept, also for mirroring matrices.
    void append(const Mesh& other, const Mat4& m);
};

// Gfx::addMesh of the mesh's lists; the renderer's mesh index.
int uploadMesh(const Mesh& mesh, Gfx& gfx);
// Uploads coarser copies of an uploaded mesh, finest first, as the chain the renderer draws
// far instances of it from (Gfx::setCoarserMesh), for the shadow slices alone when casterOnly;
// the coarsest mesh of the chain (mesh itself without copies).
int uploadCoarserCopies(const std::vector<Mesh>& copies, int mesh, Gfx& gfx, bool casterOnly = false);

// Box centred on the origin: 24 vertices, four per face with that face's normal.
Mesh makeBox(float width, float height, float depth);
// Side of a cylinder or cone from y = 0 (radius 1) to y = 1 (radius topRadius) with n
// segments; a top cap only when cap is set and topRadius > 0. The bottom stays open.
Mesh makeCylinder(int segments, float topRadius, bool cap);
// Unit UV sphere, 12 latitude bands by 18 longitude segments.
Mesh makeSphere();
// Ring of radius 1 around the z axis in the xy plane, tube radius 0.065, 48 by 10 segments
// (fewer for the coarser copies of far rings).
Mesh makeTorus(int around = 48, int tube = 10);
// Ribbon between the polylines a and b (b at least as long as a): u 0 on a and 1 on b, v
// growing by vStep per point; smoothed normals.
Mesh makeStrip(const std::vector<Vec3>& a, const std::vector<Vec3>& b, float vStep);
// Maps a shape of height 1 standing on the origin onto the segment from a to b, width w
// across; a segment shorter than 1e-4 collapses the shape onto a.
Mat4 lookAtFrame(const Vec3& a, const Vec3& b, float width);

// Appends the candy-cane tube (radius 0.27, a 4.6 m shaft, a hook over to x = 1.7 and a
// rounded end). detail 0 is the full tube (40 segments round, a ring every 5 cm); 1 and 2
// are coarser copies of the same shape for far instances: 12 and 6 segments round, rings only
// where the centre line bends, the radius widened so the polygon covers what the circle does.
void latheCandyCane(Mesh& mesh, int detail = 0);
// Turns a coarse lump into a rounded snow shape: two midpoint subdivisions, a weld at
// 1/500 m and 30 smoothing rounds that leave every point at y <= 0 in place. With coarser,
// also the shape with the triangles of one pass and of none (a quarter and a sixteenth of
// them), each corner where the finished surface has it.
void subdivide(Mesh& mesh, std::vector<Mesh>* coarser = nullptr);
// What a merge keeps apart in a cube: normals more than about 60 degrees apart and different
// colours (Shaded); nothing, for a copy that only ever draws depth (ShapeOnly); normals and
// the joint that moves a vertex most, for a skinned mesh, whose weights are not colours
// (Skinned).
enum class MergeKind { Shaded, ShapeOnly, Skinned };
// The mesh with its vertices merged per cube of `cell` metres into the point nearest to the
// planes of their faces (kept in the cube and in the mesh's box), each cube's vertices in as
// many merged ones as the kind keeps apart; triangles that collapse go. Normals, texture
// coordinates and colours are averaged by the area they stand for; joints come from a merged
// vertex's first vertex, whose weights it keeps unless all of them share those joints.
Mesh clusteredMesh(const Mesh& mesh, float cell, MergeKind kind = MergeKind::Shaded);
// Up to `levels` coarser copies of a finished mesh for far instances, finest first: each
// clustered at the typical triangle of the one before it (at least 1.5 times the cube before),
// with at most 70 % of its triangles and its box short of the mesh's by at most a tenth of the
// largest side; none for a mesh of 12 triangles or fewer.
std::vector<Mesh> coarserCopies(const Mesh& mesh, int levels, MergeKind kind = MergeKind::Shaded);
