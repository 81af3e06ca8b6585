// Inline ray queries of the ray-query layer: traversal of its acceleration structures (the
// format of gfx/rq_bvh.h) and the kernels that refit them on the GPU. The layer puts this
// text before the source of every compute entry point it compiles; the traversal follows the
// CPU's (gfx/rq_traversal.cpp) step for step.
//
// Structure memory is read as 16-byte units: a node is 4 units (lo0 ref0, hi0 count0, lo1
// ref1, hi1 count1), a triangle 3 (v0 primitive, e1 geometry, e2), an instance 8
// (world-to-object rows, object-to-world rows, id mask flags blas, index). Addresses are
// given to the functions in units (bytes / 16).

#define RQ_EMPTY 0xFFFFFFFFu
#define RQ_MAX_DEPTH 64

#ifdef RQ_REFIT
layout(std430, binding = 7) coherent buffer RqMemory { uvec4 rqMemory[]; };
#else
layout(std430, binding = 7) readonly buffer RqMemory { uvec4 rqMemory[]; };
#endif

struct RqHit {
    float t;
    vec2 bary;  // of vertices 1 and 2
    uint instanceIndex;
    uint instanceId;
    uint geometry;
    uint primitive;
    uint instanceAt;  // the instance record's address in units (0 for a bottom level traced alone)
};

struct RqHeaderView {
    uint kind;
    uint nodes;  // addresses in units
    uint prims;
    uint leaves;
    uint parents;
    uint leafCount;
};

RqHeaderView rqHeader(uint at) {
    uvec4 a = rqMemory[at];
    uvec4 b = rqMemory[at + 1u];
    RqHeaderView h;
    h.kind = a.x;
    h.leafCount = a.w;
    h.nodes = at + b.x / 16u;
    h.prims = at + b.y / 16u;
    h.leaves = at + b.z / 16u;
    h.parents = at + b.w / 16u;
    return h;
}

// 1/d with zero components replaced by a huge value of the same sign.
vec3 rqSafeInverse(vec3 d) {
    vec3 s = mix(vec3(1.0), vec3(-1.0), lessThan(d, vec3(0.0)));
    return mix(1.0 / d, s * 1e30, lessThan(abs(d), vec3(1e-30)));
}

bool rqSlab(vec3 lo, vec3 hi, vec3 o, vec3 inv, bvec3 neg, float tMin, float tMax, out float tNear) {
    vec3 t0 = (mix(lo, hi, neg) - o) * inv;
    vec3 t1 = (mix(hi, lo, neg) - o) * inv;
    float tn = max(max(t0.x, t0.y), max(t0.z, tMin));
    float tf = min(min(min(t1.x, t1.y), t1.z) * 1.0000004, tMax);
    tNear = tn;
    return tn <= tf;
}

bool rqTriangle(vec3 o, vec3 d, vec3 v0, vec3 e1, vec3 e2, out float t, out vec2 uv) {
    vec3 p = cross(d, e2);
    float det = dot(e1, p);
    t = 0.0;
    uv = vec2(0.0);
    if (det == 0.0) return false;
    float inv = 1.0 / det;
    vec3 s = o - v0;
    float u = dot(s, p) * inv;
    if (!(u >= 0.0 && u <= 1.0)) return false;
    vec3 q = cross(s, e1);
    float v = dot(d, q) * inv;
    if (!(v >= 0.0 && u + v <= 1.0)) return false;
    t = dot(e2, q) * inv;
    uv = vec2(u, v);
    return !isinf(t) && !isnan(t);
}

struct RqQuery {
    float tMin;
    float tMax;
    bool anyHit;
    bool found;
    RqHit hit;
    uint nodes;  // visited, for the statistics
};

// The traversal stack, private to each invocation: a top level's entries, then those of the
// bottom level being traversed above them.
uint rqStackNode[2 * RQ_MAX_DEPTH];
float rqStackT[2 * RQ_MAX_DEPTH];

// What a node offers a ray: the inner children it enters (next1 only when both, each with its
// entry distance) and the leaves it enters as (first, count), count 0 for none.
struct RqVisit {
    uint next0, next1;
    float nt0, nt1;
    uvec2 leaf0, leaf1;
};

RqVisit rqVisit(uint nodes, uint node, vec3 o, vec3 inv, bvec3 neg, float tMin, float tMax) {
    uint n = nodes + node * 4u;
    RqVisit v = RqVisit(RQ_EMPTY, RQ_EMPTY, 0.0, 0.0, uvec2(0u), uvec2(0u));
    for (int side = 0; side < 2; ++side) {
        uvec4 lo = rqMemory[n + 2u * uint(side)];
        uvec4 hi = rqMemory[n + 2u * uint(side) + 1u];
        float tn;
        if (lo.w == RQ_EMPTY || !rqSlab(uintBitsToFloat(lo.xyz), uintBitsToFloat(hi.xyz), o, inv, neg, tMin, tMax, tn))
            continue;
        if (hi.w != 0u) {
            if (side == 0) v.leaf0 = uvec2(lo.w, hi.w);
            else v.leaf1 = uvec2(lo.w, hi.w);
        } else if (v.next0 == RQ_EMPTY) {
            v.next0 = lo.w;
            v.nt0 = tn;
        } else {
            v.next1 = lo.w;
            v.nt1 = tn;
        }
    }
    return v;
}

// The node to visit next: the nearer inner child (the farther one kept), else what the stack
// above `base` still holds within reach; RQ_EMPTY when nothing is left.
uint rqAdvance(RqVisit v, inout int sp, int base, float tMax) {
    if (v.next1 != RQ_EMPTY) {
        bool swap = v.nt1 < v.nt0;
        if (sp < base + RQ_MAX_DEPTH) {
            rqStackNode[sp] = swap ? v.next0 : v.next1;
            rqStackT[sp] = swap ? v.nt0 : v.nt1;
            ++sp;
        }
        return swap ? v.next1 : v.next0;
    }
    if (v.next0 != RQ_EMPTY) return v.next0;
    while (sp > base) {
        --sp;
        if (rqStackT[sp] <= tMax) return rqStackNode[sp];
    }
    return RQ_EMPTY;
}

// A leaf's triangles of a bottom level; true when an any-hit query may stop.
bool rqLeafTriangles(uint prims, uvec2 leaf, vec3 o, vec3 d, inout RqQuery q) {
    for (uint i = 0u; i < leaf.y; ++i) {
        uint tp = prims + (leaf.x + i) * 3u;
        uvec4 t0 = rqMemory[tp], t1 = rqMemory[tp + 1u], t2 = rqMemory[tp + 2u];
        float t;
        vec2 uv;
        if (!rqTriangle(o, d, uintBitsToFloat(t0.xyz), uintBitsToFloat(t1.xyz), uintBitsToFloat(t2.xyz), t, uv)) continue;
        if (!(t > q.tMin && t < q.tMax)) continue;
        q.tMax = t;
        q.found = true;
        q.hit.t = t;
        q.hit.bary = uv;
        q.hit.geometry = t1.w;
        q.hit.primitive = t0.w;
        if (q.anyHit) return true;
    }
    return false;
}

// The triangles of one bottom level, in its own space, with the stack above `base`.
void rqTraverseBottom(uint at, vec3 o, vec3 d, int base, inout RqQuery q) {
    RqHeaderView h = rqHeader(at);
    vec3 inv = rqSafeInverse(d);
    bvec3 neg = lessThan(inv, vec3(0.0));
    int sp = base;
    for (uint node = 0u; node != RQ_EMPTY;) {
        RqVisit v = rqVisit(h.nodes, node, o, inv, neg, q.tMin, q.tMax);
        q.nodes += 1u;
        if (rqLeafTriangles(h.prims, v.leaf0, o, d, q) || rqLeafTriangles(h.prims, v.leaf1, o, d, q)) return;
        node = rqAdvance(v, sp, base, q.tMax);
    }
}

// A leaf's instances of a top level: each one's bottom level with the ray in its space.
bool rqLeafInstances(uint prims, uvec2 leaf, vec3 o, vec3 d, uint rayMask, int sp, inout RqQuery q) {
    for (uint i = 0u; i < leaf.y; ++i) {
        uint ip = prims + (leaf.x + i) * 8u;
        uvec4 ids = rqMemory[ip + 6u];
        if ((ids.y & rayMask) == 0u || ids.w == 0u) continue;
        vec4 r0 = uintBitsToFloat(rqMemory[ip]);
        vec4 r1 = uintBitsToFloat(rqMemory[ip + 1u]);
        vec4 r2 = uintBitsToFloat(rqMemory[ip + 2u]);
        vec3 lo = vec3(dot(r0.xyz, o) + r0.w, dot(r1.xyz, o) + r1.w, dot(r2.xyz, o) + r2.w);
        vec3 ld = vec3(dot(r0.xyz, d), dot(r1.xyz, d), dot(r2.xyz, d));
        bool before = q.found;
        float tBefore = q.tMax;
        rqTraverseBottom(ids.w / 16u, lo, ld, sp, q);
        if (q.found && (!before || q.tMax < tBefore)) {
            q.hit.instanceIndex = rqMemory[ip + 7u].x;
            q.hit.instanceId = ids.x;
            q.hit.instanceAt = ip;
        }
        if (q.anyHit && q.found) return true;
    }
    return false;
}

void rqTraverseTop(uint at, vec3 o, vec3 d, uint rayMask, inout RqQuery q) {
    RqHeaderView h = rqHeader(at);
    vec3 inv = rqSafeInverse(d);
    bvec3 neg = lessThan(inv, vec3(0.0));
    int sp = 0;
    for (uint node = 0u; node != RQ_EMPTY;) {
        RqVisit v = rqVisit(h.nodes, node, o, inv, neg, q.tMin, q.tMax);
        q.nodes += 1u;
        if (rqLeafInstances(h.prims, v.leaf0, o, d, rayMask, sp, q) ||
            rqLeafInstances(h.prims, v.leaf1, o, d, rayMask, sp, q))
            return;
        node = rqAdvance(v, sp, 0, q.tMax);
    }
}

RqQuery rqStart(float tMin, float tMax, bool anyHit) {
    RqQuery q;
    q.tMin = tMin;
    q.tMax = tMax;
    q.anyHit = anyHit;
    q.found = false;
    q.hit = RqHit(0.0, vec2(0.0), 0u, 0u, 0u, 0u, 0u);
    q.nodes = 0u;
    return q;
}

void rqRun(uint structure, vec3 origin, vec3 dir, uint mask, inout RqQuery q) {
    if (structure == 0u) return;
    if (rqMemory[structure].x == 1u) rqTraverseTop(structure, origin, dir, mask, q);
    else rqTraverseBottom(structure, origin, dir, 0, q);
}

// The closest hit along origin + t dir for t in (tMin, tMax) among the instances whose mask
// shares a bit with `mask`; `structure` is the address in units (0: nothing to hit).
bool rayQueryClosest(uint structure, vec3 origin, vec3 dir, float tMin, float tMax, uint mask, out RqHit hit) {
    RqQuery q = rqStart(tMin, tMax, false);
    rqRun(structure, origin, dir, mask, q);
    hit = q.hit;
    return q.found;
}

// Whether anything is hit in (tMin, tMax): stops at the first triangle found.
bool rayQueryAny(uint structure, vec3 origin, vec3 dir, float tMin, float tMax, uint mask) {
    RqQuery q = rqStart(tMin, tMax, true);
    rqRun(structure, origin, dir, mask, q);
    return q.found;
}

// An instance's object-to-world rows, for the normal and position of its hits.
mat3x4 rqObjectToWorld(RqHit hit) {
    if (hit.instanceAt == 0u) return mat3x4(vec4(1, 0, 0, 0), vec4(0, 1, 0, 0), vec4(0, 0, 1, 0));
    return mat3x4(uintBitsToFloat(rqMemory[hit.instanceAt + 3u]), uintBitsToFloat(rqMemory[hit.instanceAt + 4u]),
                  uintBitsToFloat(rqMemory[hit.instanceAt + 5u]));
}

#ifdef RQ_REFIT
// ---- Refit: the boxes of a structure recomputed bottom-up, one thread per leaf. A leaf
// writes its box into its parent's slot; of the two children of a node the second to arrive
// (counted in rqVisits, cleared before the dispatch) writes the node's box one level up.

layout(local_size_x = 64) in;
layout(location = 40) uniform uint rqStructure;  // units
layout(location = 41) uniform uint rqStrideWords;
layout(location = 42) uniform uint rqVertexCount;
layout(location = 43) uniform uint rqVertexBase;  // words before the first vertex in the bound range
layout(location = 44) uniform uint rqIndexBase;   // words before the first index
layout(std430, binding = 26) readonly buffer RqVertices { uint rqVertexWords[]; };
layout(std430, binding = 27) readonly buffer RqIndices { uint rqIndexWords[]; };
layout(std430, binding = 28) coherent buffer RqVisits { uint rqVisits[]; };

void rqWriteSlot(uint nodes, uint parentWord, vec3 lo, vec3 hi) {
    uint n = nodes + (parentWord & 0x7FFFFFFFu) * 4u + ((parentWord >> 31) != 0u ? 2u : 0u);
    rqMemory[n].xyz = floatBitsToUint(lo);
    rqMemory[n + 1u].xyz = floatBitsToUint(hi);
}

void rqPropagate(RqHeaderView h, uint leafParent, vec3 lo, vec3 hi) {
    rqWriteSlot(h.nodes, leafParent, lo, hi);
    uint node = leafParent & 0x7FFFFFFFu;
    for (;;) {
        memoryBarrierBuffer();
        uint n = h.nodes + node * 4u;
        bool lone = rqMemory[n].w == RQ_EMPTY || rqMemory[n + 2u].w == RQ_EMPTY;
        if (!lone && atomicAdd(rqVisits[node], 1u) == 0u) return;
        memoryBarrierBuffer();
        uvec4 a0 = rqMemory[n], a1 = rqMemory[n + 1u], b0 = rqMemory[n + 2u], b1 = rqMemory[n + 3u];
        vec3 nlo = a0.w == RQ_EMPTY ? uintBitsToFloat(b0.xyz) : uintBitsToFloat(a0.xyz);
        vec3 nhi = a0.w == RQ_EMPTY ? uintBitsToFloat(b1.xyz) : uintBitsToFloat(a1.xyz);
        if (a0.w != RQ_EMPTY && b0.w != RQ_EMPTY) {
            nlo = min(nlo, uintBitsToFloat(b0.xyz));
            nhi = max(nhi, uintBitsToFloat(b1.xyz));
        }
        uint parent = rqMemory[h.parents + node / 4u][node % 4u];
        if (parent == RQ_EMPTY) {
            rqMemory[rqStructure + 2u].xyz = floatBitsToUint(nlo);
            rqMemory[rqStructure + 3u].xyz = floatBitsToUint(nhi);
            return;
        }
        rqWriteSlot(h.nodes, parent, nlo, nhi);
        node = parent & 0x7FFFFFFFu;
    }
}

// The leaf this thread refits, false past the last one.
bool rqRefitLeaf(out RqHeaderView h, out uvec4 leaf) {
    h = rqHeader(rqStructure);
    uint i = gl_GlobalInvocationID.x;
    leaf = i < h.leafCount ? rqMemory[h.leaves + i] : uvec4(0u);
    return i < h.leafCount;
}

vec3 rqVertex(uint i) {
    uint w = rqVertexBase + i * rqStrideWords;
    return uintBitsToFloat(uvec3(rqVertexWords[w], rqVertexWords[w + 1u], rqVertexWords[w + 2u]));
}

#ifdef ENTRY_RQRefitBottom
void RQRefitBottom() {
    RqHeaderView h;
    uvec4 l;
    if (!rqRefitLeaf(h, l)) return;
    vec3 lo = vec3(1e30), hi = vec3(-1e30);
    for (uint i = 0u; i < l.z; ++i) {
        uint tp = h.prims + (l.y + i) * 3u;
        uint prim = rqMemory[tp].w;
        uint k = rqIndexBase + prim * 3u;
        uint i0 = min(rqIndexWords[k], rqVertexCount - 1u);
        uint i1 = min(rqIndexWords[k + 1u], rqVertexCount - 1u);
        uint i2 = min(rqIndexWords[k + 2u], rqVertexCount - 1u);
        vec3 a = rqVertex(i0), b = rqVertex(i1), c = rqVertex(i2);
        rqMemory[tp].xyz = floatBitsToUint(a);
        rqMemory[tp + 1u].xyz = floatBitsToUint(b - a);
        rqMemory[tp + 2u].xyz = floatBitsToUint(c - a);
        lo = min(lo, min(a, min(b, c)));
        hi = max(hi, max(a, max(b, c)));
    }
    rqPropagate(h, l.x, lo, hi);
}
#endif

#ifdef ENTRY_RQRefitTop
void RQRefitTop() {
    RqHeaderView h;
    uvec4 l;
    if (!rqRefitLeaf(h, l)) return;
    vec3 lo = vec3(1e30), hi = vec3(-1e30);
    for (uint i = 0u; i < l.z; ++i) {
        uint ip = h.prims + (l.y + i) * 8u;
        uint blas = rqMemory[ip + 6u].w / 16u;
        if (blas == 0u) continue;
        vec3 blo = uintBitsToFloat(rqMemory[blas + 2u].xyz), bhi = uintBitsToFloat(rqMemory[blas + 3u].xyz);
        if (blo.x > bhi.x) continue;
        mat3x4 m = mat3x4(uintBitsToFloat(rqMemory[ip + 3u]), uintBitsToFloat(rqMemory[ip + 4u]),
                          uintBitsToFloat(rqMemory[ip + 5u]));
        for (int c = 0; c < 8; ++c) {
            vec4 p = vec4((c & 1) != 0 ? bhi.x : blo.x, (c & 2) != 0 ? bhi.y : blo.y, (c & 4) != 0 ? bhi.z : blo.z, 1.0);
            vec3 w = p * m;
            lo = min(lo, w);
            hi = max(hi, w);
        }
    }
    // Rounding in the transform must not shave off a grazed corner.
    vec3 pad = (abs(lo) + abs(hi)) * 1e-6;
    if (lo.x <= hi.x) {
        lo -= pad;
        hi += pad;
    }
    rqPropagate(h, l.x, lo, hi);
}
#endif
#endif
