// GLB model loader: container, accessors, materials, meshes, nodes, skins and the scene.
#include "gfx/glb_loader.h"

#include "app/assets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"

enum ComponentType { kByte = 5120, kUByte = 5121, kShort = 5122, kUShort = 5123, kUInt = 5125, kFloat = 5126 };

inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A document number as a byte offset or count (fractions dropped): false when it is negative,
// NaN or beyond 2^53, where no file could reach.
bool asSize(double v, uint64_t& out) {
    if (!(v >= 0 && v <= 9007199254740992.0)) return false;  // NaN fails too
    out = static_cast<uint64_t>(v);
    return true;
}

// A document number as an index; what no int can hold becomes -1, which no list contains.
int32_t toIndex(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -1;
    return static_cast<int32_t>(v);
}
int32_t indexOf(const JVal& v, int32_t def) { return v.type == JNumber ? toIndex(v.number) : def; }

inline float num(const JVal& v, double def) { return static_cast<float>(v.num(def)); }

// A numeric component type, or 0 for any other value (read as signed bytes).
int componentType(const JVal& acc, int def) {
    const double t = acc.get("componentType").num(def);
    for (int known : {kByte, kUByte, kShort, kUShort, kUInt, kFloat})
        if (t == known) return known;
    return 0;
}

// Where an accessor's elements are, once checked to lie inside the BIN data.
struct Span {
    const uint8_t* start = nullptr;
    uint64_t count = 0;
    uint64_t stride = 0;
};

// Checks that `count` elements of `elemSize` bytes, `stride` apart from `offset`, lie inside
// the BIN data. The output of a read is also bounded by the size of the data: a zero stride
// cannot turn a few bytes into gigabytes of vertices.
bool locate(const GlbDocument& doc, uint64_t offset, uint64_t count, uint64_t stride, uint64_t elemSize, Span& span) {
    const uint64_t size = doc.binSize;
    if (count == 0 || elemSize == 0) return true;  // nothing to read
    if (offset > size || elemSize > size - offset) return false;
    const uint64_t room = size - offset - elemSize;  // how far the last element may start past the first
    if (stride != 0 && count - 1 > room / stride) return false;
    if (count > size / elemSize) return false;
    span = {doc.bin + offset, count, stride};
    return true;
}

// The accessor `index`, or none when the document has no such accessor.
const JVal* findAccessor(const GlbDocument& doc, int index) {
    const JVal& list = doc.json.get("accessors");
    if (index < 0 || static_cast<size_t>(index) >= list.items.size()) return nullptr;
    return &list.at(index);
}

// The accessor's byte offset into the BIN data: its view's offset plus its own.
bool accessorOffset(const GlbDocument& doc, const JVal& acc, const JVal*& view, uint64_t& offset) {
    const JVal& views = doc.json.get("bufferViews");
    view = &views.at(indexOf(acc.get("bufferView"), 0));
    uint64_t viewOffset = 0, accOffset = 0;
    if (!asSize(view->get("byteOffset").num(0), viewOffset) || !asSize(acc.get("byteOffset").num(0), accOffset))
        return false;
    offset = viewOffset + accOffset;
    return true;
}

float readComponent(const uint8_t* p, int type) {
    switch (type) {
        case kUByte: return static_cast<float>(p[0]);
        case kShort: return static_cast<float>(static_cast<int16_t>(le16(p)));
        case kUShort: return static_cast<float>(le16(p));
        case kUInt: return static_cast<float>(le32(p));
        case kFloat: return std::bit_cast<float>(le32(p));
        default: return static_cast<float>(static_cast<int8_t>(p[0]));
    }
}

int componentSize(int type) {
    if (type == kFloat || type == kUInt) return 4;
    if (type == kShort || type == kUShort) return 2;
    return 1;
}

// A float from the file as a joint byte: its integer part, low byte kept; 0 when no int holds it.
uint8_t jointByte(float f) {
    if (!(f > -2147483649.0f && f < 2147483648.0f)) return 0;
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(f)));
}

int32_t attribute(const JVal& attrs, const char* name) { return indexOf(attrs.get(name), -1); }

// Reads an attribute that must hold at least `need` floats to be used; a shorter one counts
// as missing.
bool readAttribute(const GlbDocument& doc, const JVal& attrs, const char* name, size_t need, std::vector<float>& out,
                   int& components) {
    if (!attrs.find(name)) return false;
    if (!readAccessor(doc, attribute(attrs, name), out, components) || out.size() < need) {
        out.clear();
        return false;
    }
    return true;
}

// Keeps the whole triangles whose corners are all vertices of the primitive.
void keepValidTriangles(std::vector<uint32_t>& indices, size_t vertexCount) {
    size_t kept = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        indices[kept++] = a, indices[kept++] = b, indices[kept++] = c;
    }
    indices.resize(kept);
}

GPrimitive readPrimitive(const GlbDocument& doc, const JVal& pj, size_t materialCount) {
    GPrimitive prim;
    const JVal& attrs = pj.get("attributes");
    std::vector<float> pos, normal, uv, joints, weights, colour;
    int components = 0;
    readAccessor(doc, attribute(attrs, "POSITION"), pos, components);
    const size_t n = pos.size() / 3;
    prim.vertices.assign(n, Vertex{});

    const bool hasNormal = readAttribute(doc, attrs, "NORMAL", 3 * n, normal, components);
    const bool hasUv = readAttribute(doc, attrs, "TEXCOORD_0", 2 * n, uv, components);
    int colourComponents = 0;
    bool hasColour = false;
    if (attrs.find("JOINTS_0")) {
        // Joints without matching weights (or the reverse) would collapse the mesh: neither is used.
        prim.skinned = readAttribute(doc, attrs, "JOINTS_0", 4 * n, joints, components) &&
                       readAttribute(doc, attrs, "WEIGHTS_0", 4 * n, weights, components);
    } else if (attrs.find("COLOR_0")) {
        readAccessor(doc, attribute(attrs, "COLOR_0"), colour, colourComponents);
        hasColour = colourComponents >= 3 && colour.size() >= n * static_cast<size_t>(colourComponents);
    }

    for (size_t j = 0; j < n; ++j) {
        Vertex& v = prim.vertices[j];
        v.position = {pos[3 * j], pos[3 * j + 1], pos[3 * j + 2]};
        v.normal = hasNormal ? Vec3(normal[3 * j], normal[3 * j + 1], normal[3 * j + 2]) : Vec3(0, 1, 0);
        if (hasUv) v.uv[0] = uv[2 * j], v.uv[1] = uv[2 * j + 1];
        if (prim.skinned) {
            for (size_t l = 0; l < 4; ++l) {
                v.joints[l] = jointByte(joints[4 * j + l]);
                v.weights[l] = weights[4 * j + l];
            }
        } else if (hasColour) {
            const size_t c = static_cast<size_t>(colourComponents) * j;
            v.weights[0] = colour[c], v.weights[1] = colour[c + 1], v.weights[2] = colour[c + 2];
        }
    }

    if (pj.find("indices")) {
        readIndices(doc, indexOf(pj.get("indices"), -1), prim.indices);
    } else {
        prim.indices.resize(n);
        std::iota(prim.indices.begin(), prim.indices.end(), 0u);
    }
    keepValidTriangles(prim.indices, n);

    const int32_t material = indexOf(pj.get("material"), 0);
    prim.material = material >= 0 && static_cast<size_t>(material) < materialCount ? material : 0;
    return prim;
}

void readMaterials(const GlbDocument& doc, GModel& model) {
    for (const JVal& mj : doc.json.get("materials").items) {
        GMaterial m;
        m.name = mj.get("name").text;
        const JVal& pbr = mj.get("pbrMetallicRoughness");
        if (const JVal* base = pbr.find("baseColorFactor")) {
            m.baseColor = {num(base->at(0), 0), num(base->at(1), 0), num(base->at(2), 0), num(base->at(3), 1)};
        }
        m.metallic = num(pbr.get("metallicFactor"), 1);
        m.roughness = num(pbr.get("roughnessFactor"), 1);
        if (const JVal* e = mj.find("emissiveFactor")) m.emissive = {num(e->at(0), 0), num(e->at(1), 0), num(e->at(2), 0)};
        const JVal& ext = mj.get("extensions");
        m.emissive = m.emissive * num(ext.get("KHR_materials_emissive_strength").get("emissiveStrength"), 1);
        const JVal& coat = ext.get("KHR_materials_clearcoat");
        m.clearcoat = num(coat.get("clearcoatFactor"), 0);
        m.clearcoatRoughness = num(coat.get("clearcoatRoughnessFactor"), 0);
        m.transmission = num(ext.get("KHR_materials_transmission").get("transmissionFactor"), 0);
        const JVal& mode = mj.get("alphaMode");
        m.blend = mode.type == JString && mode.text == "BLEND";
        model.materials.push_back(std::move(m));
    }
    // Material 0 always exists.
    if (model.materials.empty()) model.materials.push_back(GMaterial{});
}

void readMeshes(const GlbDocument& doc, GModel& model) {
    for (const JVal& mesh : doc.json.get("meshes").items) {
        std::vector<GPrimitive> prims;
        for (const JVal& pj : mesh.get("primitives").items) prims.push_back(readPrimitive(doc, pj, model.materials.size()));
        model.meshes.push_back(std::move(prims));
    }
}

void readNodes(const GlbDocument& doc, GModel& model) {
    for (const JVal& nj : doc.json.get("nodes").items) {
        GNode node;
        node.name = cleanNodeName(nj.get("name").text);
        node.mesh = indexOf(nj.get("mesh"), -1);
        node.skin = indexOf(nj.get("skin"), -1);
        const JVal& t = nj.get("translation");
        node.translation = {num(t.at(0), 0), num(t.at(1), 0), num(t.at(2), 0)};
        const JVal& r = nj.get("rotation");
        node.rotation = {num(r.at(0), 0), num(r.at(1), 0), num(r.at(2), 0), num(r.at(3), 1)};
        const JVal& s = nj.get("scale");
        node.scale = {num(s.at(0), 1), num(s.at(1), 1), num(s.at(2), 1)};
        // A matrix wins over translation, rotation and scale given beside it.
        if (const JVal* mj = nj.find("matrix")) {
            Mat4 m;
            for (int i = 0; i < 16; ++i) m.m[i] = num(mj->at(i), 0);
            decompose(m, node.translation, node.rotation, node.scale);
        }
        for (const JVal& c : nj.get("children").items) node.children.push_back(indexOf(c, -1));
        model.nodes.push_back(std::move(node));
    }
}

void readSkins(const GlbDocument& doc, GModel& model) {
    for (const JVal& sj : doc.json.get("skins").items) {
        GSkin skin;
        for (const JVal& j : sj.get("joints").items) skin.joints.push_back(indexOf(j, -1));
        std::vector<float> ibm;
        int components = 0;
        readAccessor(doc, indexOf(sj.get("inverseBindMatrices"), -1), ibm, components);
        // Joints the accessor has no matrix for keep the identity, as a skin without one does.
        skin.inverseBind.resize(skin.joints.size());
        for (size_t k = 0; k < skin.joints.size() && 16 * k + 16 <= ibm.size(); ++k)
            std::copy(ibm.begin() + static_cast<std::ptrdiff_t>(16 * k),
                      ibm.begin() + static_cast<std::ptrdiff_t>(16 * k + 16), skin.inverseBind[k].m);
        model.skins.push_back(std::move(skin));
    }
}

inline bool inList(int32_t i, size_t size) { return i >= 0 && static_cast<size_t>(i) < size; }

void readRoots(const GlbDocument& doc, GModel& model) {
    const int32_t scene = indexOf(doc.json.get("scene"), 0);
    for (const JVal& r : doc.json.get("scenes").at(scene).get("nodes").items) {
        const int32_t i = indexOf(r, -1);
        if (inList(i, model.nodes.size())) model.roots.push_back(i);
    }
}

// Drops child entries that name no node or close a loop (found by a depth-first walk that
// keeps every other edge, so a node shared by two parents stays under both), then gives
// every node its last listing parent. Afterwards every walk down the children ends.
void linkNodes(GModel& model) {
    std::vector<GNode>& nodes = model.nodes;
    const size_t count = nodes.size();
    for (GNode& node : nodes) std::erase_if(node.children, [&](int32_t c) { return !inList(c, count); });

    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(count, kUnseen);
    struct Frame {
        size_t node;
        size_t next;
    };
    std::vector<Frame> path;
    for (size_t root = 0; root < count; ++root) {
        if (state[root] != kUnseen) continue;
        state[root] = kOnPath;
        path.push_back({root, 0});
        while (!path.empty()) {
            Frame& f = path.back();
            std::vector<int32_t>& children = nodes[f.node].children;
            if (f.next == children.size()) {
                state[f.node] = kDone;
                path.pop_back();
                continue;
            }
            const size_t c = static_cast<size_t>(children[f.next]);
            if (state[c] == kOnPath) {
                children.erase(children.begin() + static_cast<std::ptrdiff_t>(f.next));
                continue;
            }
            ++f.next;
            if (state[c] == kUnseen) {
                state[c] = kOnPath;
                path.push_back({c, 0});  // f is not used past this point
            }
        }
    }
    for (size_t k = 0; k < count; ++k)
        for (int32_t c : nodes[k].children) nodes[static_cast<size_t>(c)].parent = static_cast<int32_t>(k);

    for (GNode& node : nodes) {
        if (!inList(node.mesh, model.meshes.size())) node.mesh = -1;
        if (!inList(node.skin, model.skins.size())) node.skin = -1;
    }
    for (GSkin& skin : model.skins)
        for (int32_t& j : skin.joints)
            if (!inList(j, count)) j = -1;
}

}  // namespace

int componentCount(std::string_view type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    return 0;
}

bool readAccessor(const GlbDocument& doc, int index, std::vector<float>& out, int& components) {
    out.clear();
    components = 0;
    const JVal* found = findAccessor(doc, index);
    if (!found) return false;
    const JVal& acc = *found;
    components = componentCount(acc.get("type").text);
    const int type = componentType(acc, kFloat);
    const uint64_t size = static_cast<uint64_t>(componentSize(type));
    const uint64_t elemSize = size * static_cast<uint64_t>(components);
    const JVal* view = nullptr;
    uint64_t offset = 0, count = 0, stride = elemSize;
    if (!accessorOffset(doc, acc, view, offset) || !asSize(acc.get("count").num(0), count)) return false;
    if (view->find("byteStride") && !asSize(view->get("byteStride").num(0), stride)) return false;
    Span span;
    if (!locate(doc, offset, count, stride, elemSize, span)) return false;

    out.resize(static_cast<size_t>(span.count * static_cast<uint64_t>(components)));
    float* dst = out.data();
    for (uint64_t i = 0; i < span.count; ++i) {
        const uint8_t* e = span.start + i * span.stride;
        for (int j = 0; j < components; ++j) *dst++ = readComponent(e + static_cast<uint64_t>(j) * size, type);
    }
    return true;
}

bool readIndices(const GlbDocument& doc, int index, std::vector<uint32_t>& out) {
    out.clear();
    const JVal* found = findAccessor(doc, index);
    if (!found) return false;
    const JVal& acc = *found;
    const int type = componentType(acc, kUShort);
    const uint64_t size = type == kUShort ? 2 : type == kUInt ? 4 : 1;
    const JVal* view = nullptr;
    uint64_t offset = 0, count = 0;
    if (!accessorOffset(doc, acc, view, offset) || !asSize(acc.get("count").num(0), count)) return false;
    Span span;
    if (!locate(doc, offset, count, size, size, span)) return false;

    out.resize(static_cast<size_t>(span.count));
    for (uint64_t i = 0; i < span.count; ++i) {
        const uint8_t* p = span.start + i * size;
        out[i] = size == 2 ? le16(p) : size == 4 ? le32(p) : p[0];
    }
    return true;
}

std::string cleanNodeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '.' || c == '/' || c == ':' || c == '[' || c == ']') continue;
        out.push_back(c == ' ' ? '_' : c);
    }
    return out;
}

bool loadGlbData(const uint8_t* data, size_t size, GModel& model, std::string& err) {
    model = GModel{};
    if (size < 20 || le32(data) != kGlbMagic) {
        err = kNotGlbError;
        return false;
    }
    const uint64_t jsonLength = le32(data + 12);
    if (jsonLength > size - 20) {
        err = kGlbJsonPastEndError;
        return false;
    }
    GlbDocument doc;
    JsonCursor cursor{reinterpret_cast<const char*>(data + 20), reinterpret_cast<const char*>(data + 20 + jsonLength)};
    doc.json = parseJson(cursor);
    const size_t binStart = static_cast<size_t>(std::min<uint64_t>(28 + jsonLength, size));
    doc.bin = data + binStart;
    doc.binSize = size - binStart;

    readMaterials(doc, model);
    readMeshes(doc, model);
    readNodes(doc, model);
    readSkins(doc, model);
    linkNodes(model);
    readRoots(doc, model);
    return true;
}

bool loadGlb(std::string_view path, GModel& model, std::string& err) {
    AssetView asset = findEmbeddedAsset(path);
    return loadGlbData(asset.data, asset.size, model, err);
}
