/*
 * Turns a GlbDoc into the bytes of one GLB container. GlbDoc's methods build the node tree, whose
 * links are plain indices into its vectors. writeGlb walks the meshes and skins first, appending
 * their raw data to one shared Builder and keeping the accessor indices it hands back, then turns
 * nodes and materials into JSON text. The final JSON is assembled last, because it states the
 * finished buffer's length and includes the views and accessors the Builder has collected.
 */
#include "tools/assetgen/glb_writer.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

// The returned index is what later calls take as parent or node. The parent index is stored
// unchecked; a negative one makes the node a root of the scene.
int GlbDoc::addNode(const std::string& name, int parent, const Vec3& t, const Quat& r) {
    GlbNode n;
    n.name = name;
    n.parent = parent;
    n.translation = t;
    n.rotation = r;
    nodes.push_back(n);
    return int(nodes.size() - 1);
}

void GlbDoc::setMesh(int node, std::vector<GlbPrimitive> prims) {
    std::vector<GlbPrimitive> kept;
    for (GlbPrimitive& p : prims)
        if (!p.mesh.idx.empty()) kept.push_back(std::move(p));
    // Returning before the push leaves the node's mesh index as it was, so a node that never got
    // geometry keeps -1 and writeGlb omits its "mesh" key.
    if (kept.empty()) return;
    meshes.push_back(std::move(kept));
    nodes[node].mesh = int(meshes.size() - 1);
}

// With duplicate names the first match wins.
int GlbDoc::material(const std::string& name) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return int(i);
    return -1;
}

int GlbDoc::find(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

// Recurses up the parent links until a negative parent, so the links must not form a loop. The
// parent stands on the left so that its rotation and scale also move the child's offset: a child
// at (0,1,0) under an unrotated root at (2,0,0) lands at (2,1,0).
Mat4 GlbDoc::worldMatrix(int node) const {
    const GlbNode& n = nodes[node];
    Mat4 local = Mat4::fromTRS(n.translation, n.rotation, n.scale);
    return n.parent < 0 ? local : worldMatrix(n.parent).mul(local);
}

namespace {

// Shortest text that reads back as the same float.
std::string num(float v) {
    char buf[32];
    // Nine significant digits are enough to restore a 32-bit float exactly, so the loop ends with
    // a faithful text. 0.1f stops at six digits with "0.1", while one third needs eight,
    // "0.33333334".
    for (int prec = 6; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, double(v));
        float back = 0;
        std::sscanf(buf, "%f", &back);
        if (back == v) break;
    }
    // Negative zero equals zero but prints differently; both get the same text here.
    if (std::strcmp(buf, "-0") == 0) return "0";
    return buf;
}

// Escapes only quotes and backslashes, so names must not hold control characters, which JSON
// forbids inside a string.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Gathers the BIN data together with the comma-separated JSON entries that describe it. Each
// counter is the index of the next entry, so a returned index matches the entry's place in the
// final array; writeGlb adds the enclosing brackets.
struct Builder {
    std::vector<uint8_t> bin;
    std::string views, accessors;
    int viewCount = 0, accessorCount = 0;

    void align() {
        while (bin.size() % 4) bin.push_back(0);
    }
    // Each view starts on a multiple of four, as float and 32-bit index accessors require. After a
    // view of 5 bytes at offset 0 the next starts at 8, while the recorded byteLength stays 5.
    int addView(const void* data, size_t bytes) {
        align();
        size_t off = bin.size();
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bin.insert(bin.end(), p, p + bytes);
        if (viewCount) views += ",";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(off) + ",\"byteLength\":" + std::to_string(bytes) + "}";
        return viewCount++;
    }
    // The extra text is pasted in before the closing brace, so it must bring its own leading
    // comma.
    int addAccessor(const void* data, size_t bytes, size_t count, int componentType, const char* type,
                    const std::string& extra = "") {
        int view = addView(data, bytes);
        if (accessorCount) accessors += ",";
        accessors += "{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" + std::to_string(componentType) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
        return accessorCount++;
    }
    // The count is in elements, not floats: two VEC3 entries are six floats, 24 bytes, count 2.
    int floats(const std::vector<float>& v, size_t count, const char* type, const std::string& extra = "") {
        return addAccessor(v.data(), v.size() * 4, count, 5126, type, extra);
    }
};

std::string vec(std::initializer_list<float> v) {
    std::string s = "[";
    bool first = true;
    for (float f : v) {
        if (!first) s += ",";
        s += num(f);
        first = false;
    }
    return s + "]";
}

// Appends the primitive's data to the Builder and returns the JSON that refers to it. Normals and
// texture coordinates must match the positions in number, as the same count n is declared for
// them.
std::string primitiveJson(Builder& b, const GlbPrimitive& p, bool colors) {
    const Mesh& m = p.mesh;
    size_t n = m.pos.size();
    std::vector<float> pos, nrm, uv(m.uv.begin(), m.uv.end());
    // The inverted start lets the first vertex replace both bounds; glTF demands min and max on
    // POSITION. Vertices (1,2,3) and (-1,5,0) give (-1,2,0) and (1,5,3).
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t i = 0; i < n; ++i) {
        const Vec3& q = m.pos[i];
        pos.insert(pos.end(), {q.x, q.y, q.z});
        nrm.insert(nrm.end(), {m.nrm[i].x, m.nrm[i].y, m.nrm[i].z});
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    std::string bounds = ",\"min\":" + vec({lo.x, lo.y, lo.z}) + ",\"max\":" + vec({hi.x, hi.y, hi.z});
    std::string attrs = "\"POSITION\":" + std::to_string(b.floats(pos, n, "VEC3", bounds));
    attrs += ",\"NORMAL\":" + std::to_string(b.floats(nrm, n, "VEC3"));
    attrs += ",\"TEXCOORD_0\":" + std::to_string(b.floats(uv, n, "VEC2"));
    // Skinned primitives get joints and weights but no colours, even when colours are requested.
    // Both arrays need one entry per vertex.
    if (!m.joints.empty()) {
        std::vector<uint8_t> j;
        std::vector<float> w;
        for (size_t i = 0; i < n; ++i) {
            j.insert(j.end(), m.joints[i].begin(), m.joints[i].end());
            w.insert(w.end(), {m.weights[i].x, m.weights[i].y, m.weights[i].z, m.weights[i].w});
        }
        attrs += ",\"JOINTS_0\":" + std::to_string(b.addAccessor(j.data(), j.size(), n, 5121, "VEC4"));
        attrs += ",\"WEIGHTS_0\":" + std::to_string(b.floats(w, n, "VEC4"));
    } else if (colors) {
        std::vector<float> c;
        for (const Vec4& q : m.col) c.insert(c.end(), {q.x, q.y, q.z, q.w});
        attrs += ",\"COLOR_0\":" + std::to_string(b.floats(c, n, "VEC4"));
    }
    // The count is of indices, not triangles: a quad has 6 indices in 24 bytes.
    int ind = b.addAccessor(m.idx.data(), m.idx.size() * 4, m.idx.size(), 5125, "SCALAR");
    return "{\"attributes\":{" + attrs + "},\"indices\":" + std::to_string(ind) +
           ",\"material\":" + std::to_string(p.material) + ",\"mode\":4}";
}

// The three flags are only ever set, so over several calls they gather which extensions the whole
// document uses. The caller must start them at false.
std::string materialJson(const GlbMaterial& m, bool& strength, bool& clearcoat, bool& transmission) {
    // Metallic and roughness are written even at GlbMaterial's defaults, because a glTF reader
    // takes 1 for either when it is missing.
    std::string s = "{\"name\":" + quote(m.name) + ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" +
                    vec({m.baseColor.x, m.baseColor.y, m.baseColor.z, m.baseColor.w}) +
                    ",\"metallicFactor\":" + num(m.metallic) + ",\"roughnessFactor\":" + num(m.roughness) + "}";
    if (m.emissive.lengthSq() > 0) s += ",\"emissiveFactor\":" + vec({m.emissive.x, m.emissive.y, m.emissive.z});
    if (m.blend) s += ",\"alphaMode\":\"BLEND\"";
    std::string ext;
    auto addExt = [&](const std::string& e) { ext += (ext.empty() ? "" : ",") + e; };
    if (m.emissiveStrength != 1) {
        addExt("\"KHR_materials_emissive_strength\":{\"emissiveStrength\":" + num(m.emissiveStrength) + "}");
        strength = true;
    }
    if (m.clearcoat > 0) {
        addExt("\"KHR_materials_clearcoat\":{\"clearcoatFactor\":" + num(m.clearcoat) +
               ",\"clearcoatRoughnessFactor\":" + num(m.clearcoatRoughness) + "}");
        clearcoat = true;
    }
    if (m.transmission > 0) {
        addExt("\"KHR_materials_transmission\":{\"transmissionFactor\":" + num(m.transmission) + "}");
        transmission = true;
    }
    if (!ext.empty()) s += ",\"extensions\":{" + ext + "}";
    return s + "}";
}

// Low byte first, as GLB requires on any host: 0x46546C67 comes out as the characters "glTF".
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// Every array is written in the order of its vector, so the indices held in the document serve
// unchanged as glTF indices.
std::vector<uint8_t> writeGlb(const GlbDoc& doc) {
    Builder b;
    std::string meshes;
    for (size_t i = 0; i < doc.meshes.size(); ++i) {
        std::string prims;
        for (const GlbPrimitive& p : doc.meshes[i]) prims += (prims.empty() ? "" : ",") + primitiveJson(b, p, doc.vertexColors);
        meshes += (i ? "," : "") + std::string("{\"primitives\":[") + prims + "]}";
    }
    std::string skins;
    for (size_t i = 0; i < doc.skins.size(); ++i) {
        const GlbSkin& s = doc.skins[i];
        std::vector<float> ibm;
        // The 16 floats go out in storage order, which glTF reads column by column. There must be
        // one matrix per joint, in the same order as the joints list.
        for (const Mat4& m : s.inverseBinds) ibm.insert(ibm.end(), m.m, m.m + 16);
        int acc = b.floats(ibm, s.inverseBinds.size(), "MAT4");
        std::string joints;
        for (size_t j = 0; j < s.joints.size(); ++j) joints += (j ? "," : "") + std::to_string(s.joints[j]);
        skins += (i ? "," : "") + std::string("{\"inverseBindMatrices\":") + std::to_string(acc) + ",\"joints\":[" + joints + "]}";
    }
    std::string nodes, roots;
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const GlbNode& n = doc.nodes[i];
        std::string s = "{\"name\":" + quote(n.name);
        std::string kids;
        // glTF lists children while GlbNode stores its parent, so all nodes are scanned for each
        // node. Parents {-1, 0, 0} give node 0 the children [1,2] and the scene the root list [0].
        for (size_t k = 0; k < doc.nodes.size(); ++k)
            if (doc.nodes[k].parent == int(i)) kids += (kids.empty() ? "" : ",") + std::to_string(k);
        if (!kids.empty()) s += ",\"children\":[" + kids + "]";
        const Vec3& t = n.translation;
        const Quat& r = n.rotation;
        // Transform parts equal to the glTF defaults are left out, as a reader fills in the same
        // values.
        if (t.lengthSq() != 0) s += ",\"translation\":" + vec({t.x, t.y, t.z});
        if (r.x != 0 || r.y != 0 || r.z != 0 || r.w != 1) s += ",\"rotation\":" + vec({r.x, r.y, r.z, r.w});
        if (n.scale.x != 1 || n.scale.y != 1 || n.scale.z != 1) s += ",\"scale\":" + vec({n.scale.x, n.scale.y, n.scale.z});
        if (n.mesh >= 0) s += ",\"mesh\":" + std::to_string(n.mesh);
        if (n.skin >= 0) s += ",\"skin\":" + std::to_string(n.skin);
        nodes += (i ? "," : "") + s + "}";
        if (n.parent < 0) roots += (roots.empty() ? "" : ",") + std::to_string(i);
    }
    bool strength = false, clearcoat = false, transmission = false;
    std::string materials;
    for (size_t i = 0; i < doc.materials.size(); ++i)
        materials += (i ? "," : "") + materialJson(doc.materials[i], strength, clearcoat, transmission);
    std::string used;
    if (strength) used += "\"KHR_materials_emissive_strength\"";
    if (clearcoat) used += std::string(used.empty() ? "" : ",") + "\"KHR_materials_clearcoat\"";
    if (transmission) used += std::string(used.empty() ? "" : ",") + "\"KHR_materials_transmission\"";
    // Pads the end of the data before its size is read below, so the buffer length and the BIN
    // chunk length agree and the chunk ends on a multiple of four.
    b.align();

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Kestrelvox assetgen\"}";
    if (!used.empty()) json += ",\"extensionsUsed\":[" + used + "]";
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[" + roots + "]}]";
    json += ",\"nodes\":[" + nodes + "]";
    if (!meshes.empty()) json += ",\"meshes\":[" + meshes + "]";
    if (!materials.empty()) json += ",\"materials\":[" + materials + "]";
    if (!skins.empty()) json += ",\"skins\":[" + skins + "]";
    json += ",\"accessors\":[" + b.accessors + "]";
    json += ",\"bufferViews\":[" + b.views + "]";
    // The JSON chunk must also end on a multiple of four; it is padded with spaces, which a parser
    // skips.
    json += ",\"buffers\":[{\"byteLength\":" + std::to_string(b.bin.size()) + "}]}";
    while (json.size() % 4) json += ' ';

    std::vector<uint8_t> out;
    put32(out, 0x46546C67);
    put32(out, 2);
    // The total covers the 12-byte header and 8 bytes ahead of each chunk: 400 bytes of JSON and
    // 1000 of data make 1428.
    put32(out, uint32_t(12 + 8 + json.size() + 8 + b.bin.size()));
    put32(out, uint32_t(json.size()));
    put32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    put32(out, uint32_t(b.bin.size()));
    put32(out, 0x004E4942);
    out.insert(out.end(), b.bin.begin(), b.bin.end());
    return out;
}
