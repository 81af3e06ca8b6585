// Traversal of the layer's structures on the CPU: the reference the shaders' ray queries are
// checked against, and the counters of the benchmark. The shaders' version (ray_query.glsl)
// follows the same steps: both children's boxes from one node, the nearer entered first, the
// farther kept on a stack with its entry distance; instances transform the ray into their
// own space, so the hit distance stays the world one.
#include <cmath>
#include <cstring>

#include "gfx/rq/rq_bvh.h"

bool rqIntersectTriangle(const Vec3& o, const Vec3& d, const Vec3& v0, const Vec3& e1, const Vec3& e2, float& t,
                         float& u, float& v) {
    Vec3 p = cross(d, e2);
    float det = dot(e1, p);
    // A triangle without area, or a ray within 1e-6 of its plane: rounding alone decides there.
    if (det * det <= 1e-12f * e1.lengthSq() * e2.lengthSq() * d.lengthSq()) return false;
    float inv = 1.0f / det;
    Vec3 s = o - v0;
    u = dot(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    Vec3 q = cross(s, e1);
    v = dot(d, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f)) return false;
    t = dot(e2, q) * inv;
    return std::isfinite(t);
}

namespace {

template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 1/d with zero components replaced by a huge value of the same sign: no 0 * inf anywhere.
float safeInverse(float d) {
    if (std::fabs(d) < 1e-30f) return std::signbit(d) ? -1e30f : 1e30f;
    return 1.0f / d;
}

struct LocalRay {
    Vec3 o, d, inv;
    int neg[3];
};

LocalRay localRay(const Vec3& o, const Vec3& d) {
    LocalRay r;
    r.o = o;
    r.d = d;
    r.inv = {safeInverse(d.x), safeInverse(d.y), safeInverse(d.z)};
    r.neg[0] = r.inv.x < 0, r.neg[1] = r.inv.y < 0, r.neg[2] = r.inv.z < 0;
    return r;
}

// Slab test with the near and far planes picked by the direction's sign: an inverted (empty)
// box is never entered. The far distance is widened by 2 gamma(3) so rounding never loses a
// box the ray grazes (Ize, "Robust BVH Ray Traversal", 2013).
bool slab(const float lo[3], const float hi[3], const LocalRay& r, float tMin, float tMax, float& tNear) {
    const float* b[2] = {lo, hi};
    float tx0 = (b[r.neg[0]][0] - r.o.x) * r.inv.x, tx1 = (b[1 - r.neg[0]][0] - r.o.x) * r.inv.x;
    float ty0 = (b[r.neg[1]][1] - r.o.y) * r.inv.y, ty1 = (b[1 - r.neg[1]][1] - r.o.y) * r.inv.y;
    float tz0 = (b[r.neg[2]][2] - r.o.z) * r.inv.z, tz1 = (b[1 - r.neg[2]][2] - r.o.z) * r.inv.z;
    float tn = std::fmax(std::fmax(tx0, ty0), std::fmax(tz0, tMin));
    float tf = std::fmin(std::fmin(tx1, ty1), tz1) * 1.0000004f;
    tf = std::fmin(tf, tMax);
    tNear = tn;
    return tn <= tf;
}

struct Query {
    const uint8_t* memory;
    float tMin;
    float tMax;  // shrinks with every closer hit
    bool any;
    bool found = false;
    RqHit hit;
    RqStats* stats;
};

Vec3 vec(const float* f) { return {f[0], f[1], f[2]}; }

// Tests one leaf's primitives of a bottom level.
void leafTriangles(Query& q, const uint8_t* prims, uint32_t first, uint32_t count, const LocalRay& r) {
    for (uint32_t i = 0; i < count; ++i) {
        RqTriangle tri = load<RqTriangle>(prims + size_t(first + i) * sizeof(RqTriangle));
        if (q.stats) ++q.stats->triangles;
        float t, u, v;
        if (!rqIntersectTriangle(r.o, r.d, vec(tri.v0), vec(tri.e1), vec(tri.e2), t, u, v)) continue;
        if (!(t > q.tMin && t < q.tMax)) continue;
        q.tMax = t;
        q.found = true;
        q.hit.t = t;
        q.hit.u = u;
        q.hit.v = v;
        q.hit.geometry = tri.geometry;
        q.hit.primitive = tri.primitive;
        if (q.any) return;
    }
}

void traverse(Query& q, uint32_t address, const LocalRay& r, uint32_t rayMask);

void leafInstances(Query& q, const uint8_t* prims, uint32_t first, uint32_t count, const LocalRay& r,
                   uint32_t rayMask) {
    for (uint32_t i = 0; i < count && !(q.any && q.found); ++i) {
        RqInstance inst = load<RqInstance>(prims + size_t(first + i) * sizeof(RqInstance));
        if ((inst.mask & rayMask) == 0 || inst.blas == 0) continue;
        const float* m = inst.worldToObject;
        Vec3 o{m[0] * r.o.x + m[1] * r.o.y + m[2] * r.o.z + m[3], m[4] * r.o.x + m[5] * r.o.y + m[6] * r.o.z + m[7],
               m[8] * r.o.x + m[9] * r.o.y + m[10] * r.o.z + m[11]};
        Vec3 d{m[0] * r.d.x + m[1] * r.d.y + m[2] * r.d.z, m[4] * r.d.x + m[5] * r.d.y + m[6] * r.d.z,
               m[8] * r.d.x + m[9] * r.d.y + m[10] * r.d.z};
        bool before = q.found;
        float tBefore = q.tMax;
        traverse(q, inst.blas, localRay(o, d), rayMask);
        if (q.found && (!before || q.tMax < tBefore)) {
            q.hit.instanceIndex = inst.index;
            q.hit.instanceId = inst.id;
        }
    }
}

void traverse(Query& q, uint32_t address, const LocalRay& r, uint32_t rayMask) {
    const uint8_t* base = q.memory + address;
    RqHeader h = load<RqHeader>(base);
    const uint8_t* nodes = base + h.nodesAt;
    const uint8_t* prims = base + h.primsAt;
    struct Entry {
        uint32_t node;
        float tNear;
    } stack[kRqMaxDepth];
    int sp = 0;
    uint32_t node = 0;
    for (;;) {
        RqNode n = load<RqNode>(nodes + size_t(node) * sizeof(RqNode));
        if (q.stats) ++q.stats->nodes;
        uint32_t next[2];
        float nextT[2];
        int inner = 0;
        for (int side = 0; side < 2; ++side) {
            uint32_t ref = side ? n.ref1 : n.ref0, count = side ? n.count1 : n.count0;
            if (ref == kRqEmpty) continue;
            float tn;
            if (!slab(side ? n.lo1 : n.lo0, side ? n.hi1 : n.hi0, r, q.tMin, q.tMax, tn)) continue;
            if (count == 0) {
                next[inner] = ref;
                nextT[inner++] = tn;
            } else if (h.kind == kRqTop) {
                leafInstances(q, prims, ref, count, r, rayMask);
            } else {
                leafTriangles(q, prims, ref, count, r);
            }
            if (q.any && q.found) return;
        }
        if (inner == 2) {
            int nearSide = nextT[1] < nextT[0] ? 1 : 0;
            if (sp < kRqMaxDepth) stack[sp++] = {next[1 - nearSide], nextT[1 - nearSide]};
            node = next[nearSide];
            continue;
        }
        if (inner == 1) {
            node = next[0];
            continue;
        }
        // Pop, skipping what a closer hit has put out of reach.
        for (;;) {
            if (sp == 0) return;
            Entry e = stack[--sp];
            if (e.tNear <= q.tMax) {
                node = e.node;
                break;
            }
        }
    }
}

}  // namespace

bool rqTraceClosest(const uint8_t* memory, uint32_t address, const RqRay& ray, RqHit& hit, RqStats* stats) {
    Query q{memory, ray.tMin, ray.tMax, false, false, RqHit{}, stats};
    traverse(q, address, localRay(ray.origin, ray.dir), ray.mask);
    if (q.found) hit = q.hit;
    return q.found;
}

bool rqTraceAny(const uint8_t* memory, uint32_t address, const RqRay& ray, RqStats* stats) {
    Query q{memory, ray.tMin, ray.tMax, true, false, RqHit{}, stats};
    traverse(q, address, localRay(ray.origin, ray.dir), ray.mask);
    return q.found;
}
