// Acceleration structures of the ray-query layer: the memory format that the CPU and the
// shaders both traverse, the binned-SAH builder and the traversal on the CPU.
//
// A structure is one blob in the layer's structure memory, 16-byte aligned, addressed by its
// byte offset (address 0 is never a structure: an instance pointing there is inactive):
//   RqHeader, then RqNode[nodeCount], then the primitives (RqTriangle[primCount] of a bottom
//   level, RqInstance[primCount] of a top level), then for structures that can be refitted
//   the RqLeaf list and one parent word per node.
// Nodes hold the boxes of both children, so one read decides which child to enter first.
// The root is node 0; a structure whose root would be a leaf gets a node with one empty side.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/math.h"

// memcpy of n bytes that also takes the null pointer of an empty list when n is 0.
inline void rqCopy(void* dst, const void* src, size_t n) {
    if (n) std::memcpy(dst, src, n);
}

struct RqBox {
    Vec3 lo{1e30f, 1e30f, 1e30f};
    Vec3 hi{-1e30f, -1e30f, -1e30f};
    void grow(const Vec3& p);
    void grow(const RqBox& b);
    bool empty() const { return lo.x > hi.x; }
    float area() const;
};

inline constexpr uint32_t kRqBottom = 0, kRqTop = 1;
inline constexpr uint32_t kRqEmpty = 0xFFFFFFFFu;  // a child slot with nothing in it
inline constexpr uint32_t kRqAllowUpdate = 1u;     // header flag: leaves and parents present
inline constexpr int kRqMaxDepth = 64;             // the traversal stacks' depth

struct RqHeader {
    uint32_t kind = kRqBottom;
    uint32_t nodeCount = 0;
    uint32_t primCount = 0;
    uint32_t leafCount = 0;
    uint32_t nodesAt = 0, primsAt = 0, leavesAt = 0, parentsAt = 0;  // bytes from the header
    float lo[3] = {1e30f, 1e30f, 1e30f};
    uint32_t flags = 0;
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    uint32_t geometryCount = 0;
};
static_assert(sizeof(RqHeader) == 64);

// A child with count 0 is the node `ref` (or nothing when ref is kRqEmpty); a child with a
// count is a leaf of `count` primitives from `ref`.
struct RqNode {
    float lo0[3];
    uint32_t ref0;
    float hi0[3];
    uint32_t count0;
    float lo1[3];
    uint32_t ref1;
    float hi1[3];
    uint32_t count1;
};
static_assert(sizeof(RqNode) == 64);

// Edges from v0, so the intersection needs no index lookup; the indices of the source
// triangle are found again through geometry and primitive (the refit does).
struct RqTriangle {
    float v0[3];
    uint32_t primitive;
    float e1[3];
    uint32_t geometry;
    float e2[3];
    uint32_t pad;
};
static_assert(sizeof(RqTriangle) == 48);

// One instance of a top level: both transforms as three rows, the id and mask the shaders see,
// the flags, the bottom level's address and the instance's place in the build's input.
struct RqInstance {
    float worldToObject[12];
    float objectToWorld[12];
    uint32_t id;
    uint32_t mask;
    uint32_t flags;
    uint32_t blas;
    uint32_t index;
    uint32_t pad[3];
};
static_assert(sizeof(RqInstance) == 128);

// A leaf for the refit: its parent node with the side in the top bit, and its primitives.
struct RqLeaf {
    uint32_t parent;
    uint32_t first;
    uint32_t count;
    uint32_t pad;
};
static_assert(sizeof(RqLeaf) == 16);

// One geometry of a bottom-level build, as the CPU sees it: positions of `vertexCount`
// vertices `stride` bytes apart, 32-bit indices, and an optional 3 x 4 row-major transform.
struct RqGeometryView {
    const uint8_t* positions = nullptr;
    uint32_t stride = 12;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t indexCount = 0;
    const float* transform = nullptr;
};

// The worst-case sizes the builds below fill (what the layer's prebuild query reports).
size_t rqBottomSize(uint64_t triangles, bool allowUpdate);
size_t rqTopSize(uint64_t instances);

// Builds a bottom level over the triangles of the geometries into `out` (resized to the
// structure's size, at most rqBottomSize). Triangles with an index past their vertices or a
// position that is not finite are left out, as inactive; so are those without area
// (rqDegenerate) unless the structure can be updated, where moved corners may give them one.
void rqBuildBottom(const RqGeometryView* geometries, size_t count, bool allowUpdate, std::vector<uint8_t>& out);
// Builds a top level over instances whose world boxes are given (the refit makes them exact
// later); the blob always carries the refit data.
void rqBuildTop(const RqInstance* instances, const RqBox* boxes, size_t count, std::vector<uint8_t>& out);
// The root box of a structure.
RqBox rqBounds(const uint8_t* structure);

// The 3 x 4 rows of an instance's transform (row-major) inverted; identity when singular.
void rqInvertRows(const float rows[12], float out[12]);
// An instance record from its object-to-world rows.
RqInstance rqInstance(const float rows[12], uint32_t id, uint32_t mask, uint32_t flags, uint32_t blas,
                      uint32_t index);
// The world box of an object box under 3 x 4 rows (empty stays empty).
RqBox rqTransformBox(const RqBox& box, const float rows[12]);

struct RqRay {
    Vec3 origin;
    Vec3 dir;
    float tMin = 0;
    float tMax = 1e30f;
    uint32_t mask = 0xFFu;
};

struct RqHit {
    float t = 0;
    float u = 0, v = 0;  // barycentrics of vertices 1 and 2
    uint32_t instanceIndex = 0;
    uint32_t instanceId = 0;
    uint32_t geometry = 0;
    uint32_t primitive = 0;
};

// Counters of one traversal, for the statistics of the benchmark.
struct RqStats {
    uint64_t nodes = 0;
    uint64_t triangles = 0;
};

// Traversal of the structure at `address` in `memory` (the layer's structure memory as the
// CPU sees it): top levels through their instances, bottom levels directly (in their own
// space). Closest hit, or any hit for shadow-like rays.
bool rqTraceClosest(const uint8_t* memory, uint32_t address, const RqRay& ray, RqHit& hit, RqStats* stats = nullptr);
bool rqTraceAny(const uint8_t* memory, uint32_t address, const RqRay& ray, RqStats* stats = nullptr);

// Whether a triangle has no area to hit: its edges run within 1e-7 radians of each other
// (repeated or collinear corners). The intersection test below never hits these.
bool rqDegenerate(const Vec3& a, const Vec3& b, const Vec3& c);

// The one ray-triangle test both traversals and the brute-force checks use: the hit distance
// and barycentrics, false when the ray misses, runs (within 1e-6) in the triangle's plane, or
// the triangle has no area.
bool rqIntersectTriangle(const Vec3& o, const Vec3& d, const Vec3& v0, const Vec3& e1, const Vec3& e2, float& t,
                         float& u, float& v);
