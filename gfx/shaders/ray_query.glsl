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
#define RQ_LOAD(i) rqMemory[i]
#else
// Traversal reads the memory through a buffer texture: one fetch a 16-byte unit.
layout(binding = 40) uniform usamplerBuffer rqMemoryTexels;
#define RQ_LOAD(i) texelFetch(rqMemoryTexels, int(i))
#endif

// Root constants and the thread's place in its dispatch, which entry points read through
// rqRootConstant and RQ_THREAD_ID only. A dispatch of its own has its root constants in
// uniforms at locations 0 to 15. The layer runs a row of one-dimensional dispatches of one
// pipeline, recorded with nothing but root constants between them, as one dispatch of the
// pipeline built with RQ_DISPATCH_ROW: each workgroup finds its dispatch in the row's table,
// five units a dispatch (its first workgroup, then its sixteen root constants).
#ifdef RQ_DISPATCH_ROW
layout(std430, binding = 29) readonly buffer RqRowTable { uvec4 rqRowTable[]; };
layout(location = 63) uniform uint rqRowLength;
uint rqRowAt = 0xFFFFFFFFu;
uint rqRow() {
    if (rqRowAt == 0xFFFFFFFFu) {
        uint lo = 0u, hi = rqRowLength - 1u;
        while (lo < hi) {
            uint mid = (lo + hi + 1u) / 2u;
            if (rqRowTable[mid * 5u].x <= gl_WorkGroupID.x) lo = mid;
            else hi = mid - 1u;
        }
        rqRowAt = lo;
    }
    return rqRowAt;
}
uint rqRootConstant(uint i) { return rqRowTable[rqRow() * 5u + 1u + i / 4u][i % 4u]; }
#define RQ_THREAD_ID ((gl_WorkGroupID.x - rqRowTable[rqRow() * 5u].x) * gl_WorkGroupSize.x + gl_LocalInvocationID.x)
#else
layout(location = 0) uniform uint rqRootConstants[16];
uint rqRootConstant(uint i) { return rqRootConstants[i]; }
#define RQ_THREAD_ID gl_GlobalInvocationID.x
#endif

// The array an unbounded range of textures becomes: a texture longer one way than a layer is
// cut along its length into pieces, a layer each, and every layer also holds an eighth of a
// piece of each neighbour (wrapping round), so filtering and the layers' mips read across the
// cuts. The layer table gives each texture's first layer, pieces and axis (0: cut across its
// width).
#define RQ_LAYER_MARGIN 0.125
#ifndef RQ_REFIT
layout(std430, binding = 30) readonly buffer RqTextureLayers { uvec4 rqTextureLayers[]; };

// Where in the array texture `texture` shows uv: the layer's coordinates and the layer.
vec3 rqTextureLayer(uint texture, vec2 uv) {
    uvec4 e = rqTextureLayers[texture];
    if (e.y <= 1u) return vec3(uv, float(e.x));
    float s = fract(e.z == 0u ? uv.x : uv.y) * float(e.y);
    float piece = min(floor(s), float(e.y) - 1.0);
    float within = (s - piece + RQ_LAYER_MARGIN) / (1.0 + 2.0 * RQ_LAYER_MARGIN);
    return e.z == 0u ? vec3(within, uv.y, float(e.x) + piece) : vec3(uv.x, within, float(e.x) + piece);
}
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
    uvec4 a = RQ_LOAD(at);
    uvec4 b = RQ_LOAD(at + 1u);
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
    if (det * det <= 1e-12 * dot(e1, e1) * dot(e2, e2) * dot(d, d)) return false;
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

// An instance record's world-to-object rows (`p * rows` moves a point or direction p).
mat3x4 rqWorldToObject(uint ip) {
    return mat3x4(uintBitsToFloat(RQ_LOAD(ip)), uintBitsToFloat(RQ_LOAD(ip + 1u)), uintBitsToFloat(RQ_LOAD(ip + 2u)));
}

// One loop serves both levels, a node or an instance an iteration, so that invocations that
// run side by side (SIMD lanes) wait for each other as little as possible. Stack entries name
// what to do next in their top two bits: visit a top-level node, visit a bottom-level node,
// enter an instance, or leave the instance being traversed; with the distance at which the
// ray enters it, for skipping what a closer hit has put out of reach.
#define RQ_TOP_NODE 0u
#define RQ_BOTTOM_NODE 1u
#define RQ_ENTER 2u
#define RQ_LEAVE 3u
#define RQ_STACK (2 * RQ_MAX_DEPTH + 16)
uint rqStackEntry[RQ_STACK];
float rqStackT[RQ_STACK];

// What a node offers a ray: the inner children it enters (next1 only when both, each with its
// entry distance) and the leaves it enters as (first, count), count 0 for none, with theirs.
struct RqVisit {
    uint next0, next1;
    float nt0, nt1;
    uvec2 leaf0, leaf1;
    float lt0, lt1;
};

// One child slot of a node: an inner child goes to next0/next1, a leaf to leaf0 or leaf1.
void rqVisitSide(uvec4 lo, uvec4 hi, int side, vec3 o, vec3 inv, bvec3 neg, float tMin, float tMax, inout RqVisit v) {
    float tn;
    if (lo.w == RQ_EMPTY || !rqSlab(uintBitsToFloat(lo.xyz), uintBitsToFloat(hi.xyz), o, inv, neg, tMin, tMax, tn))
        return;
    if (hi.w != 0u) {
        if (side == 0) {
            v.leaf0 = uvec2(lo.w, hi.w);
            v.lt0 = tn;
        } else {
            v.leaf1 = uvec2(lo.w, hi.w);
            v.lt1 = tn;
        }
    } else if (v.next0 == RQ_EMPTY) {
        v.next0 = lo.w;
        v.nt0 = tn;
    } else {
        v.next1 = lo.w;
        v.nt1 = tn;
    }
}

RqVisit rqVisit(uint nodes, uint node, vec3 o, vec3 inv, bvec3 neg, float tMin, float tMax) {
    uint n = nodes + node * 4u;
    RqVisit v = RqVisit(RQ_EMPTY, RQ_EMPTY, 0.0, 0.0, uvec2(0u), uvec2(0u), 0.0, 0.0);
    rqVisitSide(RQ_LOAD(n), RQ_LOAD(n + 1u), 0, o, inv, neg, tMin, tMax, v);
    rqVisitSide(RQ_LOAD(n + 2u), RQ_LOAD(n + 3u), 1, o, inv, neg, tMin, tMax, v);
    return v;
}

void rqPush(inout int sp, uint entry, float t) {
    if (sp < RQ_STACK) {
        rqStackEntry[sp] = entry;
        rqStackT[sp] = t;
        ++sp;
    }
}

// A leaf's triangles; true when an any-hit query may stop.
bool rqLeafTriangles(uint prims, uvec2 leaf, vec3 o, vec3 d, inout RqQuery q) {
    for (uint i = 0u; i < leaf.y; ++i) {
        uint tp = prims + (leaf.x + i) * 3u;
        uvec4 t0 = RQ_LOAD(tp), t1 = RQ_LOAD(tp + 1u), t2 = RQ_LOAD(tp + 2u);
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

// The closest (or any) hit in the structure at `at` (units), top or bottom level.
void rqTraverse(uint at, vec3 origin, vec3 dir, uint rayMask, inout RqQuery q) {
    RqHeaderView top = rqHeader(at);
    vec3 o = origin, d = dir;
    vec3 inv = rqSafeInverse(d);
    bvec3 neg = lessThan(inv, vec3(0.0));
    uint nodes = top.nodes, prims = top.prims;
    uint instance = 0u;  // the record of the instance being traversed (units), 0 at the top
    uvec4 ids = uvec4(0u);
    int sp = 0;
    uint entry = (top.kind == 1u ? RQ_TOP_NODE : RQ_BOTTOM_NODE) << 30;
    for (;;) {
        uint kind = entry >> 30, payload = entry & 0x3FFFFFFFu;
        bool next = false;
        if (kind == RQ_ENTER) {
            uint ip = top.prims + payload * 8u;
            uvec4 r = RQ_LOAD(ip + 6u);
            if ((r.y & rayMask) != 0u && r.w != 0u) {
                mat3x4 w = rqWorldToObject(ip);
                o = vec4(origin, 1.0) * w;
                d = vec4(dir, 0.0) * w;
                inv = rqSafeInverse(d);
                neg = lessThan(inv, vec3(0.0));
                RqHeaderView b = rqHeader(r.w / 16u);
                nodes = b.nodes;
                prims = b.prims;
                instance = ip;
                ids = uvec4(r.x, RQ_LOAD(ip + 7u).x, 0u, 0u);
                rqPush(sp, RQ_LEAVE << 30, -1e30);
                entry = RQ_BOTTOM_NODE << 30;
                next = true;
            }
        } else if (kind == RQ_LEAVE) {
            o = origin;
            d = dir;
            inv = rqSafeInverse(d);
            neg = lessThan(inv, vec3(0.0));
            nodes = top.nodes;
            prims = top.prims;
            instance = 0u;
        } else {
            RqVisit v = rqVisit(nodes, payload, o, inv, neg, q.tMin, q.tMax);
            q.nodes += 1u;
            if (kind == RQ_BOTTOM_NODE) {
                bool before = q.found;
                float tBefore = q.tMax;
                bool stop = rqLeafTriangles(prims, v.leaf0, o, d, q) || rqLeafTriangles(prims, v.leaf1, o, d, q);
                if (q.found && (!before || q.tMax < tBefore)) {
                    q.hit.instanceAt = instance;
                    q.hit.instanceId = ids.x;
                    q.hit.instanceIndex = ids.y;
                }
                if (stop) return;
            } else {
                for (uint i = 0u; i < v.leaf0.y; ++i) rqPush(sp, (RQ_ENTER << 30) | (v.leaf0.x + i), v.lt0);
                for (uint i = 0u; i < v.leaf1.y; ++i) rqPush(sp, (RQ_ENTER << 30) | (v.leaf1.x + i), v.lt1);
            }
            uint level = kind << 30;
            if (v.next1 != RQ_EMPTY) {
                bool swap = v.nt1 < v.nt0;
                rqPush(sp, level | (swap ? v.next0 : v.next1), swap ? v.nt0 : v.nt1);
                entry = level | (swap ? v.next1 : v.next0);
                next = true;
            } else if (v.next0 != RQ_EMPTY) {
                entry = level | v.next0;
                next = true;
            }
        }
        // Otherwise the stack's next entry still within reach.
        while (!next) {
            if (sp == 0) return;
            --sp;
            if (rqStackT[sp] <= q.tMax) {
                entry = rqStackEntry[sp];
                next = true;
            }
        }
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
    if (structure != 0u) rqTraverse(structure, origin, dir, mask, q);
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

// Any hit of four rays from one origin with one reach (occlusion rays): one traversal whose
// nodes are entered while a ray not yet stopped enters them; each ray stops at its first hit.
bvec4 rayQueryAny4(uint structure, vec3 origin, mat4x3 dirs, float tMin, float tMax, uint mask) {
    bvec4 done = bvec4(false);
    if (structure == 0u) return done;
    RqHeaderView top = rqHeader(structure);
    vec3 o = origin;
    mat4x3 d = dirs;
    mat4x3 inv = mat4x3(rqSafeInverse(d[0]), rqSafeInverse(d[1]), rqSafeInverse(d[2]), rqSafeInverse(d[3]));
    uint nodes = top.nodes, prims = top.prims;
    int sp = 0;
    uint entry = (top.kind == 1u ? RQ_TOP_NODE : RQ_BOTTOM_NODE) << 30;
    for (;;) {
        uint kind = entry >> 30, payload = entry & 0x3FFFFFFFu;
        bool next = false;
        if (kind == RQ_ENTER) {
            uint ip = top.prims + payload * 8u;
            uvec4 r = RQ_LOAD(ip + 6u);
            if ((r.y & mask) != 0u && r.w != 0u) {
                mat3x4 w = rqWorldToObject(ip);
                o = vec4(origin, 1.0) * w;
                mat3 m = transpose(mat3(w[0].xyz, w[1].xyz, w[2].xyz));
                d = m * dirs;
                inv = mat4x3(rqSafeInverse(d[0]), rqSafeInverse(d[1]), rqSafeInverse(d[2]), rqSafeInverse(d[3]));
                RqHeaderView b = rqHeader(r.w / 16u);
                nodes = b.nodes;
                prims = b.prims;
                rqPush(sp, RQ_LEAVE << 30, 0.0);
                entry = RQ_BOTTOM_NODE << 30;
                next = true;
            }
        } else if (kind == RQ_LEAVE) {
            o = origin;
            d = dirs;
            inv = mat4x3(rqSafeInverse(d[0]), rqSafeInverse(d[1]), rqSafeInverse(d[2]), rqSafeInverse(d[3]));
            nodes = top.nodes;
            prims = top.prims;
        } else {
            uint n = nodes + payload * 4u;
            uint level = kind << 30;
            uint inner = RQ_EMPTY;
            for (int side = 0; side < 2; ++side) {
                uvec4 lo = RQ_LOAD(n + 2u * uint(side));
                uvec4 hi = RQ_LOAD(n + 2u * uint(side) + 1u);
                if (lo.w == RQ_EMPTY) continue;
                vec3 blo = uintBitsToFloat(lo.xyz), bhi = uintBitsToFloat(hi.xyz);
                bool enters = false;
                for (int k = 0; k < 4; ++k) {
                    float tn;
                    if (!done[k] && rqSlab(blo, bhi, o, inv[k], lessThan(inv[k], vec3(0.0)), tMin, tMax, tn)) enters = true;
                }
                if (!enters) continue;
                if (hi.w == 0u) {
                    if (inner == RQ_EMPTY) inner = lo.w;
                    else rqPush(sp, level | lo.w, 0.0);
                } else if (kind == RQ_TOP_NODE) {
                    for (uint i = 0u; i < hi.w; ++i) rqPush(sp, (RQ_ENTER << 30) | (lo.w + i), 0.0);
                } else {
                    for (uint i = 0u; i < hi.w; ++i) {
                        uint tp = prims + (lo.w + i) * 3u;
                        vec3 v0 = uintBitsToFloat(RQ_LOAD(tp).xyz), e1 = uintBitsToFloat(RQ_LOAD(tp + 1u).xyz),
                             e2 = uintBitsToFloat(RQ_LOAD(tp + 2u).xyz);
                        for (int k = 0; k < 4; ++k) {
                            float t;
                            vec2 uv;
                            if (!done[k] && rqTriangle(o, d[k], v0, e1, e2, t, uv) && t > tMin && t < tMax) done[k] = true;
                        }
                    }
                    if (all(done)) return done;
                }
            }
            if (inner != RQ_EMPTY) {
                entry = level | inner;
                next = true;
            }
        }
        while (!next) {
            if (sp == 0) return done;
            entry = rqStackEntry[--sp];
            next = true;
        }
    }
}

// An instance's object-to-world rows, for the normal and position of its hits.
mat3x4 rqObjectToWorld(RqHit hit) {
    if (hit.instanceAt == 0u) return mat3x4(vec4(1, 0, 0, 0), vec4(0, 1, 0, 0), vec4(0, 0, 1, 0));
    return mat3x4(uintBitsToFloat(RQ_LOAD(hit.instanceAt + 3u)), uintBitsToFloat(RQ_LOAD(hit.instanceAt + 4u)),
                  uintBitsToFloat(RQ_LOAD(hit.instanceAt + 5u)));
}

#ifdef RQ_REFIT
// ---- Refit: the boxes of a structure recomputed bottom-up, one thread per leaf. A leaf
// writes its box into its parent's slot; of the two children of a node the second to arrive
// (counted in rqVisits, cleared before the dispatch) writes the node's box one level up.

// Each structure is one dispatch of a row, with its root constants: the structure (units),
// the vertex stride (words), the vertex count, the words before its first vertex and first
// index in the bound buffers, and where its nodes' visit counts start.
layout(local_size_x = 64) in;
layout(std430, binding = 26) readonly buffer RqVertices { uint rqVertexWords[]; };
layout(std430, binding = 27) readonly buffer RqIndices { uint rqIndexWords[]; };
layout(std430, binding = 28) coherent buffer RqVisits { uint rqVisits[]; };
#define rqStructure rqRootConstant(0u)
#define rqStrideWords rqRootConstant(1u)
#define rqVertexCount rqRootConstant(2u)
#define rqVertexBase rqRootConstant(3u)
#define rqIndexBase rqRootConstant(4u)
#define rqVisitsBase rqRootConstant(5u)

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
        if (!lone && atomicAdd(rqVisits[rqVisitsBase + node], 1u) == 0u) return;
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
    uint i = RQ_THREAD_ID;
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

#ifdef ENTRY_RQFillLayers
// ---- The layers of one texture: piece z, with its margins, over layer first + z, from the
// texture's level `level` (repeating) as stored, byte for byte.
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 40) uniform sampler2D rqFillSource;  // the memory's unit, free while this runs
layout(rgba8, binding = 0) uniform writeonly image2DArray rqFillLayers;
layout(location = 40) uniform uint rqFillFirst;
layout(location = 41) uniform uint rqFillPieces;
layout(location = 42) uniform uint rqFillAxis;
layout(location = 43) uniform float rqFillLevel;

void RQFillLayers() {
    ivec3 p = ivec3(gl_GlobalInvocationID);
    ivec2 size = imageSize(rqFillLayers).xy;
    if (p.x >= size.x || p.y >= size.y) return;
    vec2 f = (vec2(p.xy) + 0.5) / vec2(size);
    if (rqFillPieces > 1u) {
        float along = ((rqFillAxis == 0u ? f.x : f.y) * (1.0 + 2.0 * RQ_LAYER_MARGIN) - RQ_LAYER_MARGIN + float(p.z)) /
                      float(rqFillPieces);
        f = rqFillAxis == 0u ? vec2(along, f.y) : vec2(f.x, along);
    }
    imageStore(rqFillLayers, ivec3(p.xy, int(rqFillFirst) + p.z), textureLod(rqFillSource, f, rqFillLevel));
}
#endif
