/*
 * Builds GLB files in memory and checks what the loader makes of them, from refused containers to
 * node graphs with loops. A test appends raw values to a Bin, writes the returned byte offsets
 * into JSON text, and has glb() wrap both in a header and two chunks. load() runs loadGlbData on
 * the result and hands back the model. Container faults must fail the load, while bad content
 * inside a sound container must give a smaller model or default values.
 */
#include "gfx/glb_loader.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The BIN chunk of a hand-built fixture.
struct Bin {
    std::vector<uint8_t> bytes;
    // Returns the offset of the first value, taken before anything is appended, for use as a
    // "byteOffset". No alignment is added; a test that wants a gap calls pad().
    size_t floats(std::initializer_list<float> values) {
        const size_t at = bytes.size();
        for (float f : values) put(&f, 4);
        return at;
    }
    size_t u16(std::initializer_list<uint16_t> values) {
        const size_t at = bytes.size();
        for (uint16_t v : values) put(&v, 2);
        return at;
    }
    size_t u8(std::initializer_list<uint8_t> values) {
        const size_t at = bytes.size();
        for (uint8_t v : values) put(&v, 1);
        return at;
    }
    void pad(size_t n) { bytes.resize(bytes.size() + n, 0xEE); }
    void put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Lays out three header words, then length, type and data for the JSON and the BIN chunk: seven
// words, or 28 bytes, around the data. The BIN header is written even when bin is empty. Neither
// chunk is padded to a multiple of four, so the BIN data can start at an odd offset.
std::vector<uint8_t> glb(const std::string& json, const std::vector<uint8_t>& bin = {}) {
    std::vector<uint8_t> out;
    putU32(out, 0x46546C67);
    putU32(out, 2);
    putU32(out, static_cast<uint32_t>(28 + json.size() + bin.size()));
    putU32(out, static_cast<uint32_t>(json.size()));
    putU32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    putU32(out, static_cast<uint32_t>(bin.size()));
    putU32(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// A function that returns a value cannot use the ASSERT macros, so a failed load is recorded and
// the model is returned all the same. A caller has to assert sizes itself before indexing.
GModel load(const std::vector<uint8_t>& bytes) {
    GModel m;
    std::string err;
    EXPECT_TRUE(loadGlbData(bytes.data(), bytes.size(), m, err)) << err;
    return m;
}

// Three vertices of a triangle, as a VEC3 float accessor 0 over view 0.
constexpr const char* kTriangleViews =
    R"("bufferViews":[{"byteOffset":0}],"accessors":[{"bufferView":0,"count":3,"type":"VEC3"}])";

std::string doc(const std::string& body) { return "{" + body + "}"; }

TEST(GlbLoader, ContainerCheck) {
    GModel m;
    std::string err;
    std::vector<uint8_t> good = glb("{}");
    std::vector<uint8_t> short19(good.begin(), good.begin() + 19);
    EXPECT_FALSE(loadGlbData(short19.data(), short19.size(), m, err));
    EXPECT_EQ(err, "not a GLB file");
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'G';
    // err already holds the text the next check expects, so without clearing it a refusal that set
    // no message would pass.
    err.clear();
    EXPECT_FALSE(loadGlbData(badMagic.data(), badMagic.size(), m, err));
    EXPECT_EQ(err, "not a GLB file");
    err.clear();
    EXPECT_FALSE(loadGlbData(nullptr, 0, m, err));
    EXPECT_EQ(err, "not a GLB file");

    // A JSON chunk longer than the file is refused with a text of its own.
    std::vector<uint8_t> longJson = good;
    // Byte 12 is the low byte of the JSON length. The file has 30 bytes and its JSON starts at 20,
    // so a length of 200 would end at 220.
    longJson[12] = 200;
    err.clear();
    EXPECT_FALSE(loadGlbData(longJson.data(), longJson.size(), m, err));
    EXPECT_EQ(err, kGlbJsonPastEndError);

    // The smallest accepted file: a header and an empty JSON chunk, no BIN chunk at all.
    std::vector<uint8_t> bare(good.begin(), good.begin() + 20);
    // Cutting at 20 bytes leaves a JSON length of 2, which would run past the new end, so it
    // becomes 0. The total length word still says 30, and the load must succeed regardless.
    bare[12] = 0;
    EXPECT_TRUE(loadGlbData(bare.data(), bare.size(), m, err));
    ASSERT_EQ(m.materials.size(), 1u);
}

TEST(GlbLoader, DamagedJsonGivesEmptyModelWithDefaultMaterial) {
    for (const char* text : {"", "}{", "[1,2", "{\"nodes\":[{\"name\":\"A\"", "{\"meshes\":7}"}) {
        GModel m = load(glb(text));
        // The list needs an entry even when the file gives no materials, because primitives with a
        // missing or bad material index fall back to 0.
        ASSERT_EQ(m.materials.size(), 1u) << text;
        const GMaterial& d = m.materials[0];
        EXPECT_EQ(d.name, "");
        EXPECT_EQ(d.baseColor.x, 1.0f);
        EXPECT_EQ(d.baseColor.w, 1.0f);
        EXPECT_EQ(d.metallic, 1.0f);
        EXPECT_EQ(d.roughness, 1.0f);
        EXPECT_EQ(d.emissive.x, 0.0f);
        EXPECT_FALSE(d.blend);
        EXPECT_TRUE(m.meshes.empty());
        EXPECT_TRUE(m.roots.empty());
    }
}

// Spaces turn into underscores; dots, slashes, colons and square brackets vanish; a backslash
// stays. "Kit S:Gear[2]" thus loses three characters and becomes "Kit_SGear2".
TEST(GlbLoader, NodeNamesAreCleaned) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Wheel.F", "WheelF"},
        {"Kit S:Gear[2]", "Kit_SGear2"},
        {"Fork Slide.001", "Fork_Slide001"},
        {"a/b\\c", "ab\\c"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanNodeName(c.in), c.out);
    GModel m = load(glb(R"({"nodes":[{"name":"Kit S:Gear[2]"},{"name":"Wheel.F"},{}]})"));
    ASSERT_EQ(m.nodes.size(), 3u);
    EXPECT_EQ(m.nodes[0].name, "Kit_SGear2");
    EXPECT_EQ(m.nodes[1].name, "WheelF");
    EXPECT_EQ(m.nodes[2].name, "");
}

TEST(GlbLoader, ComponentCount) {
    EXPECT_EQ(componentCount("SCALAR"), 1);
    EXPECT_EQ(componentCount("VEC2"), 2);
    EXPECT_EQ(componentCount("VEC3"), 3);
    EXPECT_EQ(componentCount("VEC4"), 4);
    EXPECT_EQ(componentCount("MAT4"), 16);
    EXPECT_EQ(componentCount("MAT3"), 0);
    EXPECT_EQ(componentCount("vec3"), 0);
}

TEST(GlbLoader, MissingAttributesGetDefaults) {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    GModel m = load(glb(doc(std::string(kTriangleViews) + R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])"),
                        bin.bytes));
    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].size(), 1u);
    const GPrimitive& p = m.meshes[0][0];
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(p.material, 0);
    EXPECT_FALSE(p.skinned);
    EXPECT_EQ(p.vertices[1].position.x, 1.0f);
    EXPECT_EQ(p.vertices[2].position.y, 1.0f);
    for (const Vertex& v : p.vertices) {
        EXPECT_EQ(v.normal.y, 1.0f);
        EXPECT_EQ(v.normal.x, 0.0f);
        EXPECT_EQ(v.uv[0], 0.0f);
        EXPECT_EQ(v.uv[1], 0.0f);
        EXPECT_EQ(v.weights[0], 0.0f);
        EXPECT_EQ(v.joints[0], 0);
    }
}

TEST(GlbLoader, StrideAndComponentTypes) {
    Bin bin;
    // View 0: three VEC3 floats 32 bytes apart.
    for (int i = 0; i < 3; ++i) {
        bin.floats({float(i), float(10 + i), float(20 + i)});
        // Twelve bytes of position and 20 of filler make the 32-byte stride. A reader that ignored
        // the stride would take its second vertex from the filler.
        bin.pad(20);
    }
    const size_t idx8 = bin.u8({2, 1, 0, 0, 1, 2});
    bin.pad(2);
    const size_t idx16 = bin.u16({0, 2, 1});
    bin.pad(2);
    const size_t shorts = bin.bytes.size();
    const int16_t s[2] = {-2, 300};
    bin.put(s, 4);
    const std::string json = doc(R"("bufferViews":[{"byteOffset":0,"byteStride":32},{"byteOffset":)" +
                                 std::to_string(idx8) + R"(},{"byteOffset":)" + std::to_string(idx16) +
                                 R"(},{"byteOffset":)" + std::to_string(shorts) + R"(}],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3","componentType":5126},
                     {"bufferView":1,"count":6,"type":"SCALAR","componentType":5121},
                     {"bufferView":2,"count":3,"type":"SCALAR"},
                     {"bufferView":3,"count":2,"type":"SCALAR","componentType":5122},
                     {"bufferView":1,"count":2,"type":"VEC2","componentType":5121,"byteOffset":1}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1},
                                 {"attributes":{"POSITION":0},"indices":2},
                                 {"attributes":{"POSITION":0},"indices":"1"}]}])");
    const std::vector<uint8_t> bytes = glb(json, bin.bytes);
    GModel m = load(bytes);
    ASSERT_EQ(m.meshes[0].size(), 3u);
    const GPrimitive& p = m.meshes[0][0];
    ASSERT_EQ(p.vertices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.vertices[i].position.x, float(i));
        EXPECT_EQ(p.vertices[i].position.y, float(10 + i));
        EXPECT_EQ(p.vertices[i].position.z, float(20 + i));
    }
    EXPECT_EQ(p.indices, (std::vector<uint32_t>{2, 1, 0, 0, 1, 2}));      // unsigned bytes
    // A missing componentType means floats for an attribute accessor but 16-bit values for an
    // index accessor, so the default depends on the use.
    EXPECT_EQ(m.meshes[0][1].indices, (std::vector<uint32_t>{0, 2, 1}));  // 16-bit by default
    // An unusable "indices" entry leaves the list empty; it does not number the vertices 0, 1, 2
    // as a missing entry does.
    EXPECT_TRUE(m.meshes[0][2].indices.empty());                         // an index that is not a number

    // The reader on its own: signed shorts keep their value; bytes from an accessor offset.
    GlbDocument d;
    JsonCursor cur{json.data(), json.data() + json.size()};
    d.json = parseJson(cur);
    // Skips the 12-byte header, two 8-byte chunk headers and the JSON. The pointer leads into
    // bytes, which therefore has to outlive d.
    d.bin = bytes.data() + 28 + json.size();
    d.binSize = bin.bytes.size();
    std::vector<float> out;
    int comps = 0;
    ASSERT_TRUE(readAccessor(d, 3, out, comps));
    EXPECT_EQ(comps, 1);
    EXPECT_EQ(out, (std::vector<float>{-2, 300}));
    // View 1 holds 2, 1, 0, 0, 1, 2. Starting one byte in, with elements packed because the view
    // gives no stride, the two VEC2 values are (1, 0) and (0, 1).
    ASSERT_TRUE(readAccessor(d, 4, out, comps));
    EXPECT_EQ(comps, 2);
    EXPECT_EQ(out, (std::vector<float>{1, 0, 0, 1}));
    EXPECT_FALSE(readAccessor(d, 9, out, comps));  // no such accessor
    // out held four values from the call before, so a failed read has to clear it.
    EXPECT_TRUE(out.empty());
}

TEST(GlbLoader, NormalsUvsAndColours) {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});              // 0: positions
    const size_t n = bin.floats({1, 0, 0, 0, 0, 1, 0, -1, 0});  // 1: normals
    const size_t uv = bin.floats({0.5f, 0.25f, 1, 1, 0, 1});    // 2: uvs
    const size_t c4 = bin.floats({1, 0.5f, 0.25f, 0.9f, 0, 1, 0, 1, 0, 0, 1, 1});  // 3: VEC4 colours
    const size_t c2 = bin.floats({1, 1, 1, 1, 1, 1});          // 4: VEC2 colours
    const size_t cb = bin.u8({255, 128, 0, 255, 0, 0, 0, 0, 0});  // 5: unsigned-byte colours
    auto view = [](size_t off) { return "{\"byteOffset\":" + std::to_string(off) + "}"; };
    const std::string json = doc(R"("bufferViews":[)" + view(0) + "," + view(n) + "," + view(uv) + "," + view(c4) +
                                 "," + view(c2) + "," + view(cb) + R"(],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":3,"type":"VEC3"},
                     {"bufferView":2,"count":3,"type":"VEC2"},{"bufferView":3,"count":3,"type":"VEC4"},
                     {"bufferView":4,"count":3,"type":"VEC2"},
                     {"bufferView":5,"count":3,"type":"VEC3","componentType":5121,"normalized":true}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2,"COLOR_0":3}},
                                 {"attributes":{"POSITION":0,"COLOR_0":4}},
                                 {"attributes":{"POSITION":0,"COLOR_0":5}}]}])");
    GModel m = load(glb(json, bin.bytes));
    ASSERT_EQ(m.meshes[0].size(), 3u);
    const GPrimitive& p = m.meshes[0][0];
    EXPECT_EQ(p.vertices[0].normal.x, 1.0f);
    EXPECT_EQ(p.vertices[2].normal.y, -1.0f);
    EXPECT_EQ(p.vertices[0].uv[0], 0.5f);
    EXPECT_EQ(p.vertices[0].uv[1], 0.25f);
    // This primitive has no skin, and its weights carry the vertex colour instead: red, green and
    // blue go to 0, 1 and 2.
    EXPECT_EQ(p.vertices[0].weights[0], 1.0f);
    EXPECT_EQ(p.vertices[0].weights[1], 0.5f);
    EXPECT_EQ(p.vertices[0].weights[2], 0.25f);
    EXPECT_EQ(p.vertices[0].weights[3], 0.0f);  // the colour's alpha is not kept
    EXPECT_EQ(p.vertices[2].weights[2], 1.0f);
    for (const Vertex& v : m.meshes[0][1].vertices) EXPECT_EQ(v.weights[0], 0.0f);  // VEC2 colour ignored
    EXPECT_EQ(m.meshes[0][2].vertices[0].weights[0], 255.0f);  // integer colours keep their value
    EXPECT_EQ(m.meshes[0][2].vertices[0].weights[1], 128.0f);
}

TEST(GlbLoader, MaterialsAndExtensions) {
    const std::string json = R"({"materials":[
        {"name":"Glow","emissiveFactor":[1,0.5,0],
         "extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":4}}},
        {"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":4}}},
        {"pbrMetallicRoughness":{"baseColorFactor":[0.5],"metallicFactor":0,"roughnessFactor":0.25},
         "alphaMode":"BLEND",
         "extensions":{"KHR_materials_clearcoat":{"clearcoatFactor":0.8,"clearcoatRoughnessFactor":0.1},
                       "KHR_materials_transmission":{"transmissionFactor":0.6}}},
        {"alphaMode":"blend"},{"alphaMode":"MASK"}]})";
    GModel m = load(glb(json));
    ASSERT_EQ(m.materials.size(), 5u);
    EXPECT_EQ(m.materials[0].name, "Glow");
    // The strength multiplies the factor: (1, 0.5, 0) times 4 gives (4, 2, 0). Material 1 has the
    // same strength, but its factor defaults to zero, so it stays dark.
    EXPECT_EQ(m.materials[0].emissive.x, 4.0f);
    EXPECT_EQ(m.materials[0].emissive.y, 2.0f);
    EXPECT_EQ(m.materials[0].emissive.z, 0.0f);
    EXPECT_EQ(m.materials[1].emissive.x, 0.0f);  // a strength without a factor
    const GMaterial& g = m.materials[2];
    EXPECT_EQ(g.baseColor.x, 0.5f);
    // The defaults depend on what is missing. Without the factor the colour is all ones, but a
    // factor of [0.5] is completed to (0.5, 0, 0, 1), with zero colour and full alpha.
    EXPECT_EQ(g.baseColor.y, 0.0f);  // missing elements of a present factor
    EXPECT_EQ(g.baseColor.z, 0.0f);
    EXPECT_EQ(g.baseColor.w, 1.0f);
    EXPECT_EQ(g.metallic, 0.0f);
    EXPECT_EQ(g.roughness, 0.25f);
    EXPECT_TRUE(g.blend);
    EXPECT_FLOAT_EQ(g.clearcoat, 0.8f);
    EXPECT_FLOAT_EQ(g.clearcoatRoughness, 0.1f);
    EXPECT_FLOAT_EQ(g.transmission, 0.6f);
    EXPECT_EQ(m.materials[1].baseColor.x, 1.0f);  // no factor at all
    EXPECT_FALSE(m.materials[3].blend);
    EXPECT_FALSE(m.materials[4].blend);
}

TEST(GlbLoader, MatrixWinsOverTrs) {
    // Scale 2, a quarter turn about y, translation (1, 2, 3); the node also gives a translation.
    const std::string json = R"({"nodes":[
        {"matrix":[0,0,-2,0, 0,2,0,0, 2,0,0,0, 1,2,3,1],"translation":[9,9,9]},
        {"translation":[4,5],"rotation":[0,0,0.7071068,0.7071068],"scale":[3]},
        {"matrix":[-1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]}]})";
    GModel m = load(glb(json));
    ASSERT_EQ(m.nodes.size(), 3u);
    // The sixteen numbers are read column by column: (0, 0, -2), (0, 2, 0), (2, 0, 0), then the
    // translation (1, 2, 3). The first three each have length 2, which is the scale.
    const GNode& a = m.nodes[0];
    EXPECT_FLOAT_EQ(a.translation.x, 1);
    EXPECT_FLOAT_EQ(a.translation.y, 2);
    EXPECT_FLOAT_EQ(a.translation.z, 3);
    EXPECT_NEAR(a.scale.x, 2, 1e-6f);
    EXPECT_NEAR(a.scale.y, 2, 1e-6f);
    EXPECT_NEAR(a.scale.z, 2, 1e-6f);
    // Turning a vector avoids comparing quaternion components, whose signs may differ for the same
    // rotation. The first column divided by its scale is (0, 0, -1), where +x must land.
    const Vec3 fwd = a.rotation.rotate(Vec3(1, 0, 0));
    EXPECT_NEAR(fwd.z, -1, 1e-5f);  // +x turns to -z
    const GNode& b = m.nodes[1];
    EXPECT_EQ(b.translation.x, 4);
    EXPECT_EQ(b.translation.y, 5);
    EXPECT_EQ(b.translation.z, 0);  // missing elements take the defaults
    EXPECT_FLOAT_EQ(b.rotation.w, 0.7071068f);
    EXPECT_EQ(b.scale.x, 3);
    EXPECT_EQ(b.scale.y, 1);
    // Lengths cannot be negative, so column lengths alone would give a scale of (1, 1, 1) and lose
    // the mirror. The determinant of -1 has to survive as a sign, and it goes on x.
    EXPECT_LT(m.nodes[2].scale.x, 0);  // a mirror shows as a negative x scale
}

TEST(GlbLoader, HierarchySkinsAndScene) {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const size_t joints = bin.u8({0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0});
    const size_t weights = bin.floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0});
    // The y translation of 2 tells this matrix from the identity later on. The elements are stored
    // by column, so it lies at m[13], where the identity has 0.
    Mat4 ibm = Mat4::fromTRS({1, 2, 3}, Quat{}, {1, 1, 1});
    const size_t ibmAt = bin.bytes.size();
    bin.put(ibm.m, 64);
    auto view = [](size_t off) { return "{\"byteOffset\":" + std::to_string(off) + "}"; };
    const std::string json = doc(R"("bufferViews":[)" + view(0) + "," + view(joints) + "," + view(weights) + "," +
                                 view(ibmAt) + R"(],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3"},
                     {"bufferView":1,"count":3,"type":"VEC4","componentType":5121},
                     {"bufferView":2,"count":3,"type":"VEC4"},
                     {"bufferView":3,"count":1,"type":"MAT4"}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2,"COLOR_0":2}}]}],
        "skins":[{"joints":[1,2],"inverseBindMatrices":3},{"joints":[0,"x"]}],
        "nodes":[{"name":"Root","children":[1,3]},{"name":"Hip","children":[2]},{"name":"Knee","mesh":0,"skin":0},
                 {"name":"Other","children":[2]}],
        "scene":1,"scenes":[{"nodes":[3]},{"nodes":[0,"y"]}])");
    GModel m = load(glb(json, bin.bytes));
    const GPrimitive& p = m.meshes[0][0];
    ASSERT_TRUE(p.skinned);
    EXPECT_EQ(p.vertices[1].joints[0], 1);
    EXPECT_EQ(p.vertices[2].joints[1], 1);
    EXPECT_EQ(p.vertices[1].weights[1], 0.5f);
    EXPECT_EQ(p.vertices[2].weights[1], 0.75f);

    ASSERT_EQ(m.skins.size(), 2u);
    EXPECT_EQ(m.skins[0].joints, (std::vector<int32_t>{1, 2}));
    // The accessor holds one matrix for two joints, yet the list has two entries, so it can be
    // indexed together with joints. The second skin gives no matrices and still gets two.
    ASSERT_EQ(m.skins[0].inverseBind.size(), 2u);
    EXPECT_EQ(m.skins[0].inverseBind[0].m[13], 2.0f);
    EXPECT_EQ(m.skins[0].inverseBind[1].m[13], 0.0f);  // no matrix for it: identity
    EXPECT_EQ(m.skins[0].inverseBind[1].m[0], 1.0f);
    // A joint that is not a number becomes -1 and keeps its place. Vertices name joints by
    // position in this list, so removing one would shift those after it.
    EXPECT_EQ(m.skins[1].joints, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(m.skins[1].inverseBind.size(), 2u);

    ASSERT_EQ(m.nodes.size(), 4u);
    EXPECT_EQ(m.nodes[0].parent, -1);
    EXPECT_EQ(m.nodes[1].parent, 0);
    EXPECT_EQ(m.nodes[2].parent, 3);  // listed by two parents: the last one
    // Child lists and parent can disagree: node 1 still lists node 2, whose parent is 3. A walk
    // down from root 0 therefore meets node 2 twice, through 1 and through 3.
    EXPECT_EQ(m.nodes[1].children, (std::vector<int32_t>{2}));
    EXPECT_EQ(m.nodes[2].mesh, 0);
    EXPECT_EQ(m.nodes[2].skin, 0);
    EXPECT_EQ(m.nodes[0].mesh, -1);
    EXPECT_EQ(m.roots, (std::vector<int32_t>{0}));  // scene 1; the non-number root is dropped
}

// Documents that point outside their data: each loads, stays in bounds and drops what it
// cannot use. Run under the sanitizers, a stray read fails the test.
TEST(GlbLoader, MalformedReferencesAreSkipped) {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});  // four positions, 48 bytes
    const size_t binSize = bin.bytes.size();
    // Accessors here that give no "bufferView" read through view 0, which is why that view's
    // offset and stride affect them. No case gives "indices", so the expected list simply numbers
    // the vertices that were loaded.
    struct Case {
        const char* what;
        std::string json;
        // A packed VEC3 takes 12 bytes. Three of them from offset 40 would end at 76, and five
        // from 0 at 60, both past the 48 available. With a stride of 20 the last vertex covers 40
        // to 52, also too far. Three from offset 12 end at exactly 48 and are accepted.
        size_t vertices;
        // A count of 1e300 fits no integer type, so it has to be bounded before conversion. If a
        // stride were taken as 0, the last vertex would end at byte 12 whatever the count, and a
        // check on that end alone would let 100000000 vertices through.
        std::vector<uint32_t> indices;
    } cases[] = {
        {"view past the end", R"("bufferViews":[{"byteOffset":40}],"accessors":[{"count":3,"type":"VEC3"}])", 0, {}},
        {"accessor offset past the end",
         R"("bufferViews":[{}],"accessors":[{"count":1,"type":"VEC3","byteOffset":4000000000}])", 0, {}},
        {"count past the end", R"("bufferViews":[{}],"accessors":[{"count":5,"type":"VEC3"}])", 0, {}},
        {"huge count", R"("bufferViews":[{}],"accessors":[{"count":1e300,"type":"VEC3"}])", 0, {}},
        {"zero stride, huge count",
         R"("bufferViews":[{"byteStride":"x"}],"accessors":[{"count":100000000,"type":"VEC3"}])", 0, {}},
        {"stride past the end", R"("bufferViews":[{"byteStride":20}],"accessors":[{"count":3,"type":"VEC3"}])", 0, {}},
        {"negative offset", R"("bufferViews":[{"byteOffset":-12}],"accessors":[{"count":3,"type":"VEC3"}])", 0, {}},
        {"view that does not exist", R"("bufferViews":[],"accessors":[{"bufferView":7,"count":3,"type":"VEC3"}])", 3,
         {0, 1, 2}},
        {"zero stride in range", R"("bufferViews":[{"byteStride":0}],"accessors":[{"count":3,"type":"VEC3"}])", 3,
         {0, 1, 2}},
        {"accessor that does not exist", R"("bufferViews":[{}],"accessors":[])", 0, {}},
        {"last element exactly at the end",
         R"("bufferViews":[{"byteOffset":12}],"accessors":[{"count":3,"type":"VEC3"}])", 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::string json =
            doc(c.json + R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])");
        GModel m = load(glb(json, bin.bytes));
        // A primitive that lost its vertices still stays in its mesh, so mesh and primitive
        // positions keep matching the file.
        ASSERT_EQ(m.meshes.size(), 1u) << c.what;
        EXPECT_EQ(m.meshes[0][0].vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(m.meshes[0][0].indices, c.indices) << c.what;
    }
    EXPECT_EQ(binSize, 48u);
}

TEST(GlbLoader, ShortAttributesCountAsMissing) {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});          // positions, 3 vertices
    const size_t two = bin.floats({5, 5, 5, 5, 5, 5});  // only two VEC3 / three VEC2 / one VEC4 and a half
    // This run starts at byte 60 and takes 16 bytes, so the BIN data ends at 76. The MAT4 accessor
    // on view 1 would need bytes 36 to 100.
    const size_t idx = bin.u16({0, 1, 2, 2, 1, 7, 0, 1});
    auto view = [](size_t off) { return "{\"byteOffset\":" + std::to_string(off) + "}"; };
    const std::string json = doc(R"("bufferViews":[)" + view(0) + "," + view(two) + "," + view(idx) + R"(],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":2,"type":"VEC3"},
                     {"bufferView":1,"count":2,"type":"VEC2"},{"bufferView":1,"count":1,"type":"VEC4"},
                     {"bufferView":2,"count":8,"type":"SCALAR","componentType":5123},
                     {"bufferView":1,"count":1,"type":"MAT4"}],
        "materials":[{"name":"only"}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":4,"material":5},
                                 {"attributes":{"POSITION":0,"JOINTS_0":3,"WEIGHTS_0":3},"material":-1},
                                 {"attributes":{"POSITION":0,"COLOR_0":1}}]}],
        "skins":[{"joints":[0,1,9],"inverseBindMatrices":5}],
        "nodes":[{"mesh":4,"skin":2,"children":[1,-1,8]},{"mesh":0,"skin":0,"children":[0]},{"children":[2,1]}],
        "scenes":[{"nodes":[0,5,-1,2]}])");
    GModel m = load(glb(json, bin.bytes));
    const GPrimitive& a = m.meshes[0][0];
    ASSERT_EQ(a.vertices.size(), 3u);
    // An attribute has to cover the vertex count set by POSITION, 3 here. A shorter one is dropped
    // whole, so vertices 0 and 1 also get the defaults and not the 5s stored for them.
    for (const Vertex& v : a.vertices) {
        EXPECT_EQ(v.normal.y, 1.0f);  // NORMAL shorter than POSITION
        EXPECT_EQ(v.uv[0], 0.0f);     // so is TEXCOORD_0
    }
    EXPECT_EQ(a.indices, (std::vector<uint32_t>{0, 1, 2}));  // a triangle naming vertex 7, and a stray pair, go
    EXPECT_EQ(a.material, 0);
    const GPrimitive& b = m.meshes[0][1];
    EXPECT_FALSE(b.skinned);  // joints and weights too short
    EXPECT_EQ(b.vertices[2].weights[0], 0.0f);
    EXPECT_EQ(b.material, 0);
    EXPECT_EQ(m.meshes[0][2].vertices[2].weights[0], 0.0f);  // colours too short

    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].joints, (std::vector<int32_t>{0, 1, -1}));
    // The matrix accessor runs past the BIN data: every joint keeps the identity.
    EXPECT_EQ(m.skins[0].inverseBind[0].m[0], 1.0f);
    // The view begins with 5s, so a matrix filled in part before the range check would show 5
    // here.
    EXPECT_EQ(m.skins[0].inverseBind[0].m[1], 0.0f);
    ASSERT_EQ(m.nodes.size(), 3u);
    EXPECT_EQ(m.nodes[0].mesh, -1);
    EXPECT_EQ(m.nodes[0].skin, -1);
    EXPECT_EQ(m.nodes[1].mesh, 0);
    // Node 0 lists 1, node 1 lists 0 back: that edge closes a loop and goes; node 2 lists
    // itself. Out-of-range children go too.
    EXPECT_EQ(m.nodes[0].children, (std::vector<int32_t>{1}));
    EXPECT_TRUE(m.nodes[1].children.empty());
    EXPECT_EQ(m.nodes[2].children, (std::vector<int32_t>{1}));
    // The dropped edge from 1 to 0 must leave no parent behind, or node 0 would be a root that has
    // a parent.
    EXPECT_EQ(m.nodes[0].parent, -1);
    EXPECT_EQ(m.nodes[1].parent, 2);
    EXPECT_EQ(m.nodes[2].parent, -1);
    // No "scene" is given, so the first scene is used; 5 and -1 name no node and are dropped.
    EXPECT_EQ(m.roots, (std::vector<int32_t>{0, 2}));
}

}  // namespace
