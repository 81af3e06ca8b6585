// The binned-SAH build of the ray-query layer's structures (Wald, "On fast Construction of
// SAH-based Bounding Volume Hierarchies", 2007): at every node the primitives' centroids are
// binned along each axis and the split with the lowest surface-area cost is taken; small
// ranges become leaves. One build runs on one thread; the layer runs independent builds on
// its workers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/rq/rq_bvh.h"

void RqBox::grow(const Vec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void RqBox::grow(const RqBox& b) {
    lo = {std::min(lo.x, b.lo.x), std::min(lo.y, b.lo.y), std::min(lo.z, b.lo.z)};
    hi = {std::max(hi.x, b.hi.x), std::max(hi.y, b.hi.y), std::max(hi.z, b.hi.z)};
}

// An empty box counts as zero area, which split() relies on: its sweeps ask for the area of
// accumulators that may have met no primitive yet. A box of 1 by 2 by 3 gives 2 * (2 + 6 + 3) =
// 22.
float RqBox::area() const {
    if (empty()) return 0;
    Vec3 e = hi - lo;
    return 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x);
}

namespace {

constexpr int kBins = 16;
// Leaves of a bottom level hold up to four triangles; those of a top level one instance, so
// that every instance's box is tested before its bottom level is entered.
constexpr uint32_t kMaxTriangles = 4, kMaxInstances = 1;
// Past this depth ranges are halved by count, so no stack of kRqMaxDepth can overflow.
constexpr int kSahDepth = 40;

size_t align16(size_t n) { return (n + 15) & ~size_t(15); }

float axisOf(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// What one side of a node holds. A count above zero marks a leaf, and ref is then its first
// position in the tree's order; with a count of zero ref is the index of another node, or kRqEmpty
// when the side holds nothing.
struct Child {
    RqBox box;
    uint32_t ref = kRqEmpty;
    uint32_t count = 0;
};

// The topology over boxes: primitives permuted into `order`, leaves naming ranges of it.
struct Tree {
    const RqBox* boxes = nullptr;
    uint32_t maxLeaf = kMaxTriangles;
    std::vector<Vec3> centroids;
    // Maps a position in the tree to an index in the caller's arrays. It stays a permutation, as
    // split() only moves entries around within the range it is given.
    std::vector<uint32_t> order;
    std::vector<RqNode> nodes;
    std::vector<RqLeaf> leaves;
    std::vector<uint32_t> parents;
};

void setChild(RqNode& n, int side, const Child& c) {
    float* lo = side ? n.lo1 : n.lo0;
    float* hi = side ? n.hi1 : n.hi0;
    lo[0] = c.box.lo.x, lo[1] = c.box.lo.y, lo[2] = c.box.lo.z;
    hi[0] = c.box.hi.x, hi[1] = c.box.hi.y, hi[2] = c.box.hi.z;
    (side ? n.ref1 : n.ref0) = c.ref;
    (side ? n.count1 : n.count0) = c.count;
}

// The side shares a word with the node index, so indices must stay below 2^31: side 1 of node 5 is
// stored as 0x80000005.
uint32_t sideBit(int side) { return side ? 0x80000000u : 0u; }

Child makeLeaf(Tree& t, uint32_t begin, uint32_t end, const RqBox& box, uint32_t parent, int side) {
    t.leaves.push_back({parent | sideBit(side), begin, end - begin, 0});
    return {box, begin, end - begin};
}

// Where to split [begin, end): the index of the first primitive of the right side after the
// range was partitioned, or `end` for a leaf.
uint32_t split(Tree& t, uint32_t begin, uint32_t end, const RqBox& box, int depth) {
    // The range must not be empty. The result lies above begin and at most at end, so both sides
    // of a split hold a primitive and the recursion comes to an end.
    const uint32_t n = end - begin;
    RqBox cb;
    for (uint32_t i = begin; i < end; ++i) cb.grow(t.centroids[t.order[i]]);
    Vec3 extent = cb.hi - cb.lo;
    // With no extent on any axis no plane can part the centroids. The negated test is also true
    // for NaN, which thus counts as flat.
    bool flat = !(extent.x > 0) && !(extent.y > 0) && !(extent.z > 0);
    if (depth >= kSahDepth || flat) {
        if (n <= t.maxLeaf) return end;
        return begin + n / 2;  // no better order to be had: halves by count
    }
    float bestCost = 1e30f;
    int bestAxis = -1, bestBin = 0;
    for (int a = 0; a < 3; ++a) {
        float ext = axisOf(extent, a);
        if (!(ext > 0)) continue;
        float lo = axisOf(cb.lo, a), scale = float(kBins) / ext;
        RqBox bins[kBins];
        uint32_t counts[kBins] = {};
        for (uint32_t i = begin; i < end; ++i) {
            uint32_t p = t.order[i];
            // A centroid at the upper bound lands one past the last bin and is clamped: with lo 0
            // and an extent of 8 the scale is 2, so 5 goes to bin 10, while 8 gives 16 and is put
            // in bin 15.
            int b = std::min(kBins - 1, int((axisOf(t.centroids[p], a) - lo) * scale));
            bins[b].grow(t.boxes[p]);
            ++counts[b];
        }
        float rightArea[kBins];
        uint32_t rightCount[kBins];
        RqBox acc;
        uint32_t c = 0;
        // Keeps the area and count of bins b to 15 for each b, so that the left sweep can price a
        // plane without visiting the primitives again. Bin 0 is left out, since nothing would
        // remain to its left.
        for (int b = kBins - 1; b > 0; --b) {
            acc.grow(bins[b]);
            c += counts[b];
            rightArea[b] = acc.area();
            rightCount[b] = c;
        }
        acc = RqBox{};
        c = 0;
        for (int b = 0; b < kBins - 1; ++b) {
            acc.grow(bins[b]);
            c += counts[b];
            if (c == 0 || rightCount[b + 1] == 0) continue;
            float cost = acc.area() * float(c) + rightArea[b + 1] * float(rightCount[b + 1]);
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = a;
                bestBin = b;
            }
        }
    }
    float area = box.area();
    float leafCost = float(n);
    // Measured in primitive tests, with 0.5 for the extra node. Two primitives that each fill a
    // parent of area 10 give 0.5 + 20 / 10 = 2.5, more than the leaf's 2, and stay together where
    // the leaf limit allows it; two of area 2 give 0.9 and are split.
    float splitCost = area > 0 ? 0.5f + bestCost / area : 1e30f;
    if (n <= t.maxLeaf && (bestAxis < 0 || leafCost <= splitCost)) return end;
    if (bestAxis < 0) return begin + n / 2;
    // The same formula as in the binning: a primitive has to fall on the side it was counted on,
    // or the chosen cost would not describe the result.
    float lo = axisOf(cb.lo, bestAxis), scale = float(kBins) / axisOf(extent, bestAxis);
    auto mid = std::partition(t.order.begin() + begin, t.order.begin() + end, [&](uint32_t p) {
        return std::min(kBins - 1, int((axisOf(t.centroids[p], bestAxis) - lo) * scale)) <= bestBin;
    });
    uint32_t m = uint32_t(mid - t.order.begin());
    // Neither end may be returned from here: end would read as a leaf however many primitives
    // there are, and begin would make build() recurse on the same range.
    if (m == begin || m == end) return begin + n / 2;
    return m;
}

RqBox rangeBox(const Tree& t, uint32_t begin, uint32_t end) {
    RqBox b;
    for (uint32_t i = begin; i < end; ++i) b.grow(t.boxes[t.order[i]]);
    return b;
}

// Builds the range under node slot (parent, side); returns what the slot holds.
Child build(Tree& t, uint32_t begin, uint32_t end, const RqBox& box, int depth, uint32_t parent, int side) {
    uint32_t m = split(t, begin, end, box, depth);
    if (m == end) return makeLeaf(t, begin, end, box, parent, side);
    // The node takes its index before its children are built, since their leaf and parent entries
    // name it. A parent therefore comes before its descendants in nodes.
    uint32_t node = uint32_t(t.nodes.size());
    t.nodes.push_back(RqNode{});
    t.parents.push_back(parent | sideBit(side));
    RqBox lb = rangeBox(t, begin, m), rb = rangeBox(t, m, end);
    Child l = build(t, begin, m, lb, depth + 1, node, 0);
    Child r = build(t, m, end, rb, depth + 1, node, 1);
    // Indexed only now: the recursion appends to nodes, which can move the storage and would leave
    // an earlier reference dangling.
    setChild(t.nodes[node], 0, l);
    setChild(t.nodes[node], 1, r);
    return {box, node, 0};
}

// The whole tree: node 0 is the root, also when everything fits one leaf (or nothing).
void buildTree(Tree& t, const RqBox* boxes, uint32_t count, uint32_t maxLeaf) {
    t.boxes = boxes;
    t.maxLeaf = maxLeaf;
    t.centroids.resize(count);
    t.order.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        t.centroids[i] = (boxes[i].lo + boxes[i].hi) * 0.5f;
        t.order[i] = i;
    }
    RqBox all = rangeBox(t, 0, count);
    uint32_t m = count == 0 ? 0 : split(t, 0, count, all, 0);
    if (count == 0 || m == count) {
        // A lone leaf hangs on side 0 of a real node and side 1 stays empty, so a reader can start
        // at a node whatever the count.
        RqNode root{};
        setChild(root, 0, count ? makeLeaf(t, 0, count, all, 0, 0) : Child{});
        setChild(root, 1, Child{});
        t.nodes.push_back(root);
        t.parents.push_back(kRqEmpty);
        return;
    }
    // The first split was already partitioned by split(); build both sides under node 0.
    t.nodes.push_back(RqNode{});
    t.parents.push_back(kRqEmpty);
    Child l = build(t, 0, m, rangeBox(t, 0, m), 1, 0, 0);
    Child r = build(t, m, count, rangeBox(t, m, count), 1, 0, 1);
    setChild(t.nodes[0], 0, l);
    setChild(t.nodes[0], 1, r);
}

struct Layout {
    size_t nodesAt, primsAt, leavesAt, parentsAt, total;
};

Layout layoutOf(size_t nodes, size_t prims, size_t primSize, size_t leaves, bool refit) {
    Layout l{};
    l.nodesAt = sizeof(RqHeader);
    l.primsAt = l.nodesAt + nodes * sizeof(RqNode);
    l.leavesAt = l.primsAt + prims * primSize;
    l.parentsAt = refit ? l.leavesAt + leaves * sizeof(RqLeaf) : 0;
    l.total = refit ? align16(l.parentsAt + nodes * 4) : l.leavesAt;
    // Until here leavesAt doubled as the end of the primitives, which the total needs; it is
    // cleared afterwards because there is no leaf table.
    if (!refit) l.leavesAt = 0;
    return l;
}

void writeHeader(uint8_t* out, uint32_t kind, const Tree& t, uint32_t prims, const Layout& l, bool refit,
                 uint32_t geometries) {
    RqHeader h;
    h.kind = kind;
    h.nodeCount = uint32_t(t.nodes.size());
    h.primCount = prims;
    h.leafCount = refit ? uint32_t(t.leaves.size()) : 0;
    h.nodesAt = uint32_t(l.nodesAt);
    h.primsAt = uint32_t(l.primsAt);
    h.leavesAt = uint32_t(l.leavesAt);
    h.parentsAt = uint32_t(l.parentsAt);
    RqBox all = rangeBox(t, 0, uint32_t(t.order.size()));
    h.lo[0] = all.lo.x, h.lo[1] = all.lo.y, h.lo[2] = all.lo.z;
    h.hi[0] = all.hi.x, h.hi[1] = all.hi.y, h.hi[2] = all.hi.z;
    h.flags = refit ? kRqAllowUpdate : 0;
    h.geometryCount = geometries;
    std::memcpy(out, &h, sizeof h);
    std::memcpy(out + l.nodesAt, t.nodes.data(), t.nodes.size() * sizeof(RqNode));
    if (refit) {
        rqCopy(out + l.leavesAt, t.leaves.data(), t.leaves.size() * sizeof(RqLeaf));
        std::memcpy(out + l.parentsAt, t.parents.data(), t.parents.size() * 4);
    }
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The caller has checked i against vertexCount. The memcpy copes with any stride, aligned or not;
// the transform is three rows of four with the translation in elements 3, 7 and 11.
Vec3 readPosition(const RqGeometryView& g, uint32_t i) {
    float p[3];
    std::memcpy(p, g.positions + size_t(i) * g.stride, sizeof p);
    if (!g.transform) return {p[0], p[1], p[2]};
    const float* m = g.transform;
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}

}  // namespace

bool rqDegenerate(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 e1 = b - a, e2 = c - a;
    Vec3 n = cross(e1, e2);
    // The squared normal is the product of the squared edge lengths and the squared sine between
    // them, so this tests the angle, up to a sine of about 1e-7, whatever the triangle's size.
    // With an edge of zero length both sides are 0, which only the <= accepts.
    return n.lengthSq() <= 1e-14f * e1.lengthSq() * e2.lengthSq();
}

size_t rqBottomSize(uint64_t triangles, bool allowUpdate) {
    size_t t = size_t(triangles);
    // The worst case is one triangle per leaf: t leaves need t - 1 nodes, so 5 triangles reserve
    // 4, and the root is there even for none. Fuller leaves and dropped triangles only make the
    // real structure smaller.
    size_t nodes = t > 1 ? t - 1 : 1;
    return layoutOf(nodes, t, sizeof(RqTriangle), t, allowUpdate).total;
}

size_t rqTopSize(uint64_t instances) {
    size_t n = size_t(instances);
    size_t nodes = n > 1 ? n - 1 : 1;
    return layoutOf(nodes, n, sizeof(RqInstance), n, true).total;
}

void rqBuildBottom(const RqGeometryView* geometries, size_t count, bool allowUpdate, std::vector<uint8_t>& out) {
    std::vector<RqTriangle> tris;
    std::vector<RqBox> boxes;
    for (size_t g = 0; g < count; ++g) {
        const RqGeometryView& geo = geometries[g];
        // One or two indices left over at the end are ignored: 7 indices give the triangles at 0
        // and 3.
        for (uint32_t k = 0; k + 2 < geo.indexCount; k += 3) {
            uint32_t i0 = geo.indices[k], i1 = geo.indices[k + 1], i2 = geo.indices[k + 2];
            if (i0 >= geo.vertexCount || i1 >= geo.vertexCount || i2 >= geo.vertexCount) continue;
            Vec3 a = readPosition(geo, i0), b = readPosition(geo, i1), c = readPosition(geo, i2);
            // Degenerate triangles stay in a structure that may be updated: an update keeps the
            // topology, so one dropped now could not come back once its vertices move apart.
            if (!finite(a) || !finite(b) || !finite(c) || (!allowUpdate && rqDegenerate(a, b, c))) continue;
            RqTriangle t{};
            Vec3 e1 = b - a, e2 = c - a;
            t.v0[0] = a.x, t.v0[1] = a.y, t.v0[2] = a.z;
            t.e1[0] = e1.x, t.e1[1] = e1.y, t.e1[2] = e1.z;
            t.e2[0] = e2.x, t.e2[1] = e2.y, t.e2[2] = e2.z;
            // Counted from the index position and not from the triangles kept, so the numbers
            // still match the index buffer when some were skipped.
            t.primitive = k / 3;
            t.geometry = uint32_t(g);
            tris.push_back(t);
            RqBox box;
            box.grow(a);
            box.grow(b);
            box.grow(c);
            boxes.push_back(box);
        }
    }
    Tree t;
    buildTree(t, boxes.data(), uint32_t(boxes.size()), kMaxTriangles);
    Layout l = layoutOf(t.nodes.size(), tris.size(), sizeof(RqTriangle), t.leaves.size(), allowUpdate);
    out.assign(l.total, 0);
    writeHeader(out.data(), kRqBottom, t, uint32_t(tris.size()), l, allowUpdate, uint32_t(count));
    auto* dst = reinterpret_cast<RqTriangle*>(out.data() + l.primsAt);
    for (size_t i = 0; i < t.order.size(); ++i) dst[i] = tris[t.order[i]];
}

void rqBuildTop(const RqInstance* instances, const RqBox* boxes, size_t count, std::vector<uint8_t>& out) {
    Tree t;
    buildTree(t, boxes, uint32_t(count), kMaxInstances);
    Layout l = layoutOf(t.nodes.size(), count, sizeof(RqInstance), t.leaves.size(), true);
    out.assign(l.total, 0);
    writeHeader(out.data(), kRqTop, t, uint32_t(count), l, true, 0);
    auto* dst = reinterpret_cast<RqInstance*>(out.data() + l.primsAt);
    // Stored in tree order, so that a leaf's first position and count address this array directly.
    // The index field of an instance still tells its place in the caller's list, from which
    // runBuilds() recovers the order.
    for (size_t i = 0; i < t.order.size(); ++i) dst[i] = instances[t.order[i]];
}

RqBox rqBounds(const uint8_t* structure) {
    RqHeader h;
    std::memcpy(&h, structure, sizeof h);
    RqBox b;
    b.lo = {h.lo[0], h.lo[1], h.lo[2]};
    b.hi = {h.hi[0], h.hi[1], h.hi[2]};
    return b;
}

void rqInvertRows(const float r[12], float out[12]) {
    Mat4 m;
    // Mat4 is addressed by column and the input by row: r[3], the x translation, goes to m[12].
    // The fourth row is left as Mat4's default has it.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) m.m[col * 4 + row] = r[row * 4 + col];
    Mat4 inv = m.inverse();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) out[row * 4 + col] = inv.m[col * 4 + row];
}

RqInstance rqInstance(const float rows[12], uint32_t id, uint32_t mask, uint32_t flags, uint32_t blas,
                      uint32_t index) {
    RqInstance inst{};
    std::memcpy(inst.objectToWorld, rows, sizeof inst.objectToWorld);
    rqInvertRows(rows, inst.worldToObject);
    inst.id = id;
    inst.mask = mask;
    inst.flags = flags;
    inst.blas = blas;
    inst.index = index;
    return inst;
}

RqBox rqTransformBox(const RqBox& box, const float m[12]) {
    RqBox out;
    if (box.empty()) return out;
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the corner: 5 takes hi.x, lo.y and hi.z. All eight are needed,
        // since a rotation can make any of them the extreme.
        Vec3 p{c & 1 ? box.hi.x : box.lo.x, c & 2 ? box.hi.y : box.lo.y, c & 4 ? box.hi.z : box.lo.z};
        out.grow(Vec3{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                      m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]});
    }
    return out;
}
