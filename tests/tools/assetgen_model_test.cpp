/*
 * Tests the bike, summit and winter models, both as the documents their builders return and as the
 * asset files, which must match a fresh build byte for byte. Each document is built once, on first
 * use, and shared by the tests, so posing works on a copy. The name helpers decide which nodes a
 * bike variant draws. The skinning helpers turn joints by name, rebuild the bone palette and
 * return the moved vertices, which the tests compare with the stored rest positions. Those
 * comparisons hold because the palette at rest is the identity, which one of the tests checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include "gfx/glb_loader.h"
#include "tests/tools/assetgen_test_util.h"
#include "tools/assetgen/bike_model.h"
#include "tools/assetgen/summit_model.h"
#include "tools/assetgen/winter_model.h"

namespace {

// Drops the characters . / : [ ] and turns a space into an underscore, so "a b.1" becomes "a_b1".
// Different names can end up equal this way ("a.b" and "ab"), which is why the rig test checks
// that names are unique after cleaning.
std::string cleanName(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '.' || c == '/' || c == ':' || c == '[' || c == ']') continue;
        out += c == ' ' ? '_' : c;
    }
    return out;
}

// Cleans the node's name but not the argument, so the caller must pass a name already in its clean
// form; one with a dot in it can never match. The first match in node order wins and -1 means
// none, which has to be checked before the result is used as an index.
int findClean(const GlbDoc& d, const std::string& name) {
    for (size_t i = 0; i < d.nodes.size(); ++i)
        if (cleanName(d.nodes[i].name) == name) return int(i);
    return -1;
}

// Follows parent links upwards until they go negative. A node counts as its own descendant, so a
// mesh sitting directly on the wheel node counts as part of the wheel.
bool descendsFrom(const GlbDoc& d, int n, int ancestor) {
    for (; n >= 0; n = d.nodes[n].parent)
        if (n == ancestor) return true;
    return false;
}

// Sorts a node into the group that decides which bikes draw it. The tests run in order and the
// first match wins, so a kit part such as "KitS_Fender" is filed under its kit before any plain
// name is looked at. An empty result marks the rider's meshes, and "Base" is what remains when
// nothing else matches.
std::string paintSlot(const std::string& n) {
    // "KitG_Screen" gives "KG", the same slot as the names in the set below. The length test comes
    // first so that n[3] and n[4] exist, and it also asks for at least one character after the
    // underscore.
    if (n.size() > 5 && n.compare(0, 3, "Kit") == 0 && n[4] == '_') return std::string("K") + n[3];
    if (n == "Helmet" || n == "HelmetSpoiler" || n == "Visor" || n == "RiderBody") return "";
    if (n == "Windscreen") return "Hidden";
    static const std::set<std::string> kg = {"Fairing", "BellyPan", "RamAir", "Headlight+1", "Headlight-1", "Mirror+1", "Mirror-1",
                                             "MirrorGlass+1", "MirrorGlass-1", "MirrorStalk+1", "MirrorStalk-1", "NumberL", "NumberR",
                                             "VentL", "VentR", "StripeL", "StripeR"};
    if (kg.count(n)) return "KG";
    if (n == "FenderF") return "FF";
    return "Base";
}

// The S bike takes nothing from "Base" or "FF", so it must get its wheels, frame and bars from its
// own kit parts. The other letters share "Base" and add their own kit; "FF" goes to G, N and C but
// not to M. "Hidden" matches no letter, so that slot is never drawn.
bool drawnOn(char letter, const std::string& slot) {
    if (slot.empty()) return true;
    if (letter == 'S') return slot == "KS";
    if (slot == "Base" || slot == std::string("K") + letter) return true;
    return letter != 'M' && slot == "FF";
}

// The colour a "PaintBlack" primitive takes on the rig: the kit's wheel or accent colour.
std::string materialSlot(const std::string& n) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "KitS_AccentFrame" takes the accent colour because it begins with "KitS_Accent". An empty
    // result tells the caller to keep the material's own name.
    for (const char* p : {"KitS_Rim", "WheelF_Spoke", "WheelR_Spoke", "WheelF_RimLip", "WheelR_RimLip"})
        if (n.rfind(p, 0) == 0) return "Rim";
    for (const char* p : {"KitS_Accent", "StripeL", "StripeR", "BellyPan", "TailUnder", "KitN_Pod"})
        if (n.rfind(p, 0) == 0) return "Accent";
    return "";
}

// The static local is built on the first call and keeps one address for the whole run. The
// container test relies on that address to tell the bike from the scenery models.
const GlbDoc& bike() {
    static const GlbDoc d = buildBikeModel();
    return d;
}

// The model with the named joints turned from their rest rotations.
GlbDoc posedDoc(const GlbDoc& base, const std::vector<std::pair<std::string, Quat>>& turns) {
    // The copy keeps the shared model at rest for later tests. Each turn is multiplied onto the
    // right of the joint's rest rotation rather than replacing it. A name that is not found is
    // skipped silently, so a misspelt joint simply stays at rest.
    GlbDoc d = base;
    for (const auto& [name, q] : turns) {
        int j = findClean(d, name);
        if (j >= 0) d.nodes[j].rotation = d.nodes[j].rotation.mul(q);
    }
    return d;
}

// The rider's skinned vertices, per primitive, as the game's bone palette moves them.
std::vector<std::vector<Vec3>> skinnedBody(const GlbDoc& d) {
    // Expects at least one skin and a node named RiderBody. The palette is built in the order of
    // the skin's joint list, because the joint numbers stored with the vertices index that list
    // and not the document's nodes.
    const GlbSkin& s = d.skins[0];
    std::vector<Mat4> palette;
    for (size_t k = 0; k < s.joints.size(); ++k) palette.push_back(d.worldMatrix(s.joints[k]).mul(s.inverseBinds[k]));
    std::vector<std::vector<Vec3>> out;
    for (const GlbPrimitive& p : d.meshes[d.nodes[d.find("RiderBody")].mesh]) {
        std::vector<Vec3> v(p.mesh.pos.size());
        for (size_t i = 0; i < v.size(); ++i) {
            const float w[4] = {p.mesh.weights[i].x, p.mesh.weights[i].y, p.mesh.weights[i].z, p.mesh.weights[i].w};
            Vec3 q{0, 0, 0};
            // Blends the four joints' results by weight: with weights of 0.5 and 0.5, points
            // carried to z = 0 and z = 0.2 give z = 0.1. The weights must sum to 1, or the vertex
            // would be scaled towards or away from the origin.
            for (int l = 0; l < 4; ++l) q = q + palette[p.mesh.joints[i][l]].transformPoint(p.mesh.pos[i]).scale(w[l]);
            v[i] = q;
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<std::vector<Vec3>> posedBody(const GlbDoc& base, const std::vector<std::pair<std::string, Quat>>& turns) {
    return skinnedBody(posedDoc(base, turns));
}

// Gives the world position of the node's origin in whatever pose the document holds. The name must
// exist, since the lookup's result is passed on without a check.
Vec3 nodeAt(const GlbDoc& d, const char* name) { return d.worldMatrix(findClean(d, name)).transformPoint({0, 0, 0}); }

// The index of a node in the skin's joint list.
int skinJoint(const GlbDoc& d, const char* name) {
    // The position in this list is the numbering that mesh.joints uses, so the result can be
    // compared with mainJoint but not with a node index. A node outside the skin gives the list's
    // size, which no valid vertex joint equals.
    const std::vector<int>& joints = d.skins[0].joints;
    return int(std::find(joints.begin(), joints.end(), findClean(d, name)) - joints.begin());
}

// The joint a skinned vertex follows most.
int mainJoint(const Mesh& m, size_t v) {
    const float w[4] = {m.weights[v].x, m.weights[v].y, m.weights[v].z, m.weights[v].w};
    // On a tie the earlier slot wins, so a vertex weighted 0.5 and 0.5 belongs to the joint in its
    // first slot.
    return m.joints[v][size_t(std::max_element(w, w + 4) - w)];
}

// Multiplies the x, y and z turns in that order. A zero angle contributes nothing, so turn(0,
// 0.45f, 0) is a plain turn about y; the order matters once two or more angles are set, as for the
// upper arms.
Quat turn(float x, float y, float z) {
    return Quat::fromAxisAngle({1, 0, 0}, x).mul(Quat::fromAxisAngle({0, 1, 0}, y)).mul(Quat::fromAxisAngle({0, 0, 1}, z));
}
// The leans, tricks and the crash's flailing limbs turn the joints this far.
std::vector<std::vector<std::pair<std::string, Quat>>> animationPoses() {
    // The place in this list is the pose number printed when a check fails. The test for bent
    // knees and elbows puts the rest pose in front, so its pose 1 is pose 0 of the skin stretching
    // test. In the last two poses the thighs and shins swing by the same angles with opposite
    // signs.
    return {
        {{"Spine2", turn(0, 0.45f, 0)}, {"Head", turn(0, -0.6f, 0)}},
        {{"Spine2", turn(0.21f, 0, -0.19f)},
         {"HandR", turn(0.32f, 0, 0)},
         {"Index1R", turn(-0.42f, 0, 0)},
         {"Index2R", turn(-0.5f, 0, 0)}},
        {{"ThighR", turn(-1.25f, 0, 0)}, {"ThighL", turn(-1.25f, 0, 0)}},
        {{"ThighR", turn(-0.7f, 0.9f, 0)}},
        {{"UpperArmR", turn(1.4f, 1, 1)},
         {"UpperArmL", turn(-1.4f, -1, -1)},
         {"ThighR", turn(1.1f, 0, 0.5f)},
         {"ThighL", turn(-1.1f, 0, -0.5f)},
         {"ShinR", turn(0.9f, 0, 0)},
         {"ShinL", turn(-0.9f, 0, 0)}},
        {{"UpperArmR", turn(-1.4f, -1, 1)},
         {"UpperArmL", turn(1.4f, 1, -1)},
         {"ThighR", turn(-1.1f, 0, -0.5f)},
         {"ThighL", turn(1.1f, 0, 0.5f)},
         {"ShinR", turn(-0.9f, 0, 0)},
         {"ShinL", turn(0.9f, 0, 0)}},
    };
}

const GlbDoc& summit() {
    static const GlbDoc d = buildSummitModel();
    return d;
}
const GlbDoc& winter() {
    static const GlbDoc d = buildWinterModel();
    return d;
}

// Every accessor inside its view and the buffer; attribute types as the loader reads them.
void checkContainer(const char* file, const Glb& g) {
    const Json& acc = g.json["accessors"];
    const Json& views = g.json["bufferViews"];
    // Checks one accessor, writes its element count through the reference and returns the byte
    // offset of its first element in the binary chunk. The caller needs the count to compare
    // attributes with each other and the offset to read the indices.
    auto accessorOk = [&](int a, int wantType, int& count) {
        const Json& A = acc[size_t(a)];
        const Json& V = views[size_t(A["bufferView"].i())];
        int ct = A.has("componentType") ? A["componentType"].i() : 5126;
        // Size of one component: four bytes for floats (5126) and unsigned ints (5125), one for
        // unsigned bytes (5121), and two for the rest.
        size_t bytes = ct == 5126 || ct == 5125 ? 4 : (ct == 5121 ? 1 : 2);
        count = A["count"].i();
        // For tightly packed data, 100 VEC3 floats need 100 * 4 * 3 = 1200 bytes.
        size_t need = size_t(count) * bytes * size_t(componentCount(A["type"].str));
        EXPECT_EQ(ct, wantType) << file << " accessor " << a;
        EXPECT_EQ(V["byteOffset"].i() % 4, 0) << file;
        EXPECT_LE(need, size_t(V["byteLength"].i())) << file;
        EXPECT_LE(size_t(V["byteOffset"].i() + V["byteLength"].i()), g.bin.size()) << file;
        return size_t(V["byteOffset"].i() + A["byteOffset"].i());
    };
    const Json& meshes = g.json["meshes"];
    for (size_t m = 0; m < meshes.size(); ++m)
        for (size_t p = 0; p < meshes[m]["primitives"].size(); ++p) {
            const Json& P = meshes[m]["primitives"][p];
            const Json& at = P["attributes"];
            // n keeps the vertex count from POSITION, while c is overwritten by each later
            // accessor. POSITION therefore has to be checked first, because the other attributes
            // and the indices are measured against n.
            int n = 0, c = 0;
            accessorOk(at["POSITION"].i(), 5126, n);
            EXPECT_EQ(acc[size_t(at["POSITION"].i())]["type"].str, "VEC3");
            for (const char* f : {"NORMAL", "TEXCOORD_0", "COLOR_0", "WEIGHTS_0"})
                if (at.has(f)) {
                    accessorOk(at[f].i(), 5126, c);
                    EXPECT_EQ(c, n) << file << " " << f;
                }
            if (at.has("JOINTS_0")) {
                // Joint numbers are stored as single bytes, which ties in with the skin test's
                // demand for fewer than 256 joints.
                accessorOk(at["JOINTS_0"].i(), 5121, c);
                EXPECT_TRUE(at.has("WEIGHTS_0"));
            }
            size_t off = accessorOk(P["indices"].i(), 5125, c);
            EXPECT_EQ(c % 3, 0);
            // The assertion leaves this helper at the first bad index, so a broken buffer gives
            // one message instead of thousands, and the calling test still goes on to its next
            // check.
            for (int k = 0; k < c; ++k) ASSERT_LT(le32(&g.bin[off + size_t(k) * 4]), uint32_t(n)) << file;
            // The comparison is signed, so a material of -1 would pass this line; the lower bound
            // has to be checked separately.
            EXPECT_LT(P["material"].i(), int(g.json["materials"].size()));
            EXPECT_GE(P["material"].i(), 0) << file << " mesh " << m << " names a material it lacks";
        }
}

}  // namespace

TEST(ModelFiles, ContainersAreSoundAndEqualTheBuilders) {
    const std::pair<const char*, const GlbDoc*> models[] = {{"dazo-summit.glb", &bike()}, {"summit.glb", &summit()}, {"winter.glb", &winter()}};
    for (const auto& [file, doc] : models) {
        std::vector<uint8_t> bytes = readAsset(file);
        // After any change to a builder or to the writer that alters the bytes, the asset files
        // must be written again or this fails. The writer must also give the same bytes on each
        // run.
        EXPECT_EQ(bytes, writeGlb(*doc)) << file << " differs from a fresh build of the model";
        Glb g;
        std::string err;
        ASSERT_TRUE(splitGlb(bytes, g, err)) << file << ": " << err;
        checkContainer(file, g);
        EXPECT_EQ(g.json["nodes"].size(), doc->nodes.size());
        // The bike hangs from a single root, whereas in the two scenery models each node is a root
        // and so is listed in the scene itself.
        EXPECT_EQ(g.json["scenes"][0]["nodes"].size(), doc == &bike() ? 1u : doc->nodes.size());
    }
}

TEST(BikeModel, RigNodesExistWithTheParentsTheRigAssumes) {
    const GlbDoc& d = bike();
    const std::pair<const char*, const char*> parentOf[] = {
        {"Steer", "Bike"},         {"Rider", "Bike"},          {"DazoTFT", "Steer"},      {"GripR_pt", "Steer"},
        {"GripL_pt", "Steer"},     {"GripR", "Steer"},         {"GripL", "Steer"},        {"LeverR", "Steer"},
        {"LeverL", "Steer"},       {"BrakeLight_pt", "Bike"},  {"Headlight_pt", "Bike"},  {"WheelR", "Bike"},
        {"ForearmR", "UpperArmR"}, {"ForearmL", "UpperArmL"},  {"HandR", "ForearmR"},     {"HandL", "ForearmL"},
        {"ShinR", "ThighR"},       {"ShinL", "ThighL"},        {"Hips", "Rider"},         {"Helmet", "Head"},
        {"Visor", "Head"},         {"HelmetSpoiler", "Head"},  {"Index2R", "Index1R"},    {"Middle3R", "Middle2R"}};
    for (const auto& [child, parent] : parentOf) {
        int c = findClean(d, child), p = findClean(d, parent);
        // These two must stop the test rather than just report, because c is used as an index
        // straight afterwards and -1 would read outside the nodes.
        ASSERT_GE(c, 0) << child;
        ASSERT_GE(p, 0) << parent;
        EXPECT_EQ(d.nodes[c].parent, p) << child;
    }
    for (const char* n : {"Spine2", "Head", "WheelF", "Chain029", "Chain039", "DazoFork", "DazoSwing", "RiderBody"})
        EXPECT_GE(findClean(d, n), 0) << n;
    EXPECT_GE(d.nodes[findClean(d, "Spine2")].parent, 0);
    // Names stay unique after cleaning and leave the rig's own pivot names free.
    std::set<std::string> seen;
    int roots = 0;
    for (const GlbNode& n : d.nodes) {
        // The insertion reports false when the cleaned name is already there. The set has to be
        // complete before the pivot names are looked up in it, so that check comes after the loop.
        EXPECT_TRUE(seen.insert(cleanName(n.name)).second) << n.name;
        roots += n.parent < 0;
    }
    EXPECT_EQ(roots, 1);
    for (const char* pivot : {"_root", "_spin", "_pitch", "_inner", "_tilt", "_model", "ForkSlide", "Swing"}) EXPECT_FALSE(seen.count(pivot)) << pivot;
    // Pivots that move (levers) and the kit groups carry no mesh of their own; rider meshes use
    // the four names every bike draws.
    for (const char* n : {"LeverR", "LeverL", "DazoTFT", "DazoFork", "DazoSwing", "Bike", "Steer", "Rider"})
        EXPECT_LT(d.nodes[findClean(d, n)].mesh, 0) << n;
    int rider = findClean(d, "Rider");
    for (size_t i = 0; i < d.nodes.size(); ++i)
        if (d.nodes[i].mesh >= 0 && descendsFrom(d, int(i), rider)) {
            // An empty slot is what makes drawnOn answer true for each letter. A mesh under the
            // rider with a new name would fall into "Base" and vanish from the S bike.
            EXPECT_EQ(paintSlot(d.nodes[i].name), "") << d.nodes[i].name;
        }
    // The bike's own frame sits at the identity with unit scales everywhere.
    EXPECT_EQ(d.nodes[0].name, "Bike");
    EXPECT_EQ(d.nodes[0].translation.lengthSq(), 0.0f);
    for (const GlbNode& n : d.nodes) EXPECT_TRUE(n.scale.x == 1 && n.scale.y == 1 && n.scale.z == 1) << n.name;
}

TEST(BikeModel, SkinPaletteAtRestIsTheIdentityAndWeightsAreSound) {
    const GlbDoc& d = bike();
    ASSERT_EQ(d.skins.size(), 1u);
    const GlbSkin& s = d.skins[0];
    ASSERT_EQ(s.joints.size(), s.inverseBinds.size());
    // A vertex stores its joint numbers in uint8_t, so a larger list could not be addressed in
    // full.
    ASSERT_LT(s.joints.size(), 256u);
    int rider = findClean(d, "Rider");
    for (size_t j = 0; j < s.joints.size(); ++j) {
        EXPECT_TRUE(descendsFrom(d, s.joints[j], rider)) << d.nodes[s.joints[j]].name;
        // A joint's world matrix times its inverse bind must cancel out at rest. If it did not,
        // the rider would be deformed before any animation, and the tests that compare posed
        // vertices with stored ones would count that as movement.
        Mat4 p = d.worldMatrix(s.joints[j]).mul(s.inverseBinds[j]);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(p.m[k], Mat4{}.m[k], 1e-5f) << d.nodes[s.joints[j]].name;
    }
    int skinned = 0;
    for (size_t n = 0; n < d.nodes.size(); ++n) {
        if (d.nodes[n].mesh < 0) continue;
        for (const GlbPrimitive& p : d.meshes[d.nodes[n].mesh]) {
            if (p.mesh.joints.empty()) continue;
            ++skinned;
            EXPECT_EQ(d.nodes[n].name, "RiderBody");
            for (size_t v = 0; v < p.mesh.pos.size(); ++v) {
                const Vec4& w = p.mesh.weights[v];
                EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
                // All four slots are checked, including those with zero weight, because skinning
                // reads the palette for each slot before multiplying by the weight.
                for (uint8_t j : p.mesh.joints[v]) ASSERT_LT(j, s.joints.size());
                // Drawn inside the sphere 1 m above the bike's root, radius 2.5 m.
                EXPECT_LT((p.mesh.pos[v] - Vec3{0, 1, 0}).length(), 2.5f);
            }
        }
    }
    EXPECT_GE(skinned, 3);  // suit, gloves, boots
}

TEST(BikeModel, HandsRestOnTheGripsAndReachTheSBikeBar) {
    const GlbDoc& d = bike();
    auto at = [&](const char* n) { return d.worldMatrix(findClean(d, n)).transformPoint({0, 0, 0}); };
    const struct {
        const char *hand, *grip, *upper, *fore;
        Vec3 sGrip;
    } arms[2] = {{"HandR", "GripR_pt", "UpperArmR", "ForearmR", {0.312f, 1.009f, -0.359f}},
                 {"HandL", "GripL_pt", "UpperArmL", "ForearmL", {-0.312f, 1.009f, -0.359f}}};
    for (const auto& a : arms) {
        EXPECT_LT((at(a.hand) - at(a.grip)).length(), 0.002f) << a.hand;
        // The arm's full length is upper arm plus forearm, measured between joints. With segments
        // of 0.30 m and 0.27 m the S bike's grip would have to lie within 0.57 - 0.02 = 0.55 m of
        // the shoulder, or the hand could not get there with any bend to spare.
        float reach = (at(a.fore) - at(a.upper)).length() + (at(a.hand) - at(a.fore)).length();
        EXPECT_LT((a.sGrip - at(a.upper)).length(), reach - 0.02f) << a.hand;
        // Elbow bent, not locked straight, at rest.
        EXPECT_LT((at(a.grip) - at(a.upper)).length(), reach - 0.03f);
    }
    // The grip's y axis runs along the bar.
    Vec3 y = d.worldMatrix(findClean(d, "GripR")).transformDir({0, 1, 0});
    // The absolute value accepts an axis pointing either way along the bar. With unit scales, 0.99
    // allows a tilt of about 8 degrees away from x.
    EXPECT_GT(std::fabs(y.x), 0.99f);
}

TEST(BikeModel, EveryVariantDrawsWheelsFrameAndBars) {
    const GlbDoc& d = bike();
    int wf = findClean(d, "WheelF"), wr = findClean(d, "WheelR"), steer = findClean(d, "Steer");
    for (char letter : {'S', 'G', 'N', 'M', 'C'}) {
        bool front = false, rear = false, frame = false, bars = false;
        for (size_t i = 0; i < d.nodes.size(); ++i) {
            const GlbNode& n = d.nodes[i];
            if (n.mesh < 0 || !drawnOn(letter, paintSlot(n.name))) continue;
            front |= descendsFrom(d, int(i), wf);
            rear |= descendsFrom(d, int(i), wr);
            // A parent of 0 means the part hangs directly from the root, which the rig test pins
            // down as the node named "Bike".
            frame |= n.parent == 0 && n.name.find("Frame") != std::string::npos;
            bars |= n.parent == steer && (n.name.find("Bar") != std::string::npos || n.name.find("bar") != std::string::npos);
        }
        EXPECT_TRUE(front && rear && frame && bars) << letter << front << rear << frame << bars;
    }
}

TEST(BikeModel, ClusterHasOneMeshPerReadoutValue) {
    const GlbDoc& d = bike();
    int tft = findClean(d, "DazoTFT");
    // The ranges include both ends, so they hold 10 + 10 + 10 + 7 + 2 + 36 = 75 values, the number
    // of parts expected after the loop. A change to a range has to change that total too.
    const struct {
        const char* prefix;
        int lo, hi;
    } elements[6] = {{"KitS_D0_", 0, 9}, {"KitS_D1_", 0, 9}, {"KitS_D2_", 0, 9}, {"KitS_Gear_", 0, 6}, {"KitS_Unit_", 0, 1}, {"KitS_Bar_", 1, 36}};
    std::set<std::string> found;
    int parts = 0;
    for (const GlbNode& n : d.nodes) {
        if (n.parent != tft) continue;
        ++parts;
        ASSERT_GE(n.mesh, 0) << n.name;
        int e = -1;
        for (int k = 0; k < 6 && e < 0; ++k)
            if (n.name.compare(0, std::strlen(elements[k].prefix), elements[k].prefix) == 0) e = k;
        ASSERT_GE(e, 0) << n.name;
        // Takes the text after the last underscore, so "KitS_D0_7" gives 7. The last underscore is
        // used because the prefixes contain others, and the digit in "D0" must not be read as the
        // value.
        std::string digits = n.name.substr(n.name.rfind('_') + 1);
        ASSERT_FALSE(digits.empty());
        int v = std::stoi(digits);
        EXPECT_TRUE(v >= elements[e].lo && v <= elements[e].hi) << n.name;
        EXPECT_TRUE(found.insert(n.name).second);
        if (e == 5) {
            // Each segment is a quad of two triangles, so bar 36 has 72.
            EXPECT_EQ(d.meshes[n.mesh][0].mesh.triangleCount(), size_t(2 * v)) << "bar " << v << " lights v segments";
        }
    }
    EXPECT_EQ(parts, 75);
    // The dash shares the display's frame; every lit part stands in front of its face.
    int dash = findClean(d, "KitS_Dash");
    ASSERT_GE(dash, 0);
    // The z values below are compared as stored in the meshes, without the node transforms. The
    // equal offset of the two nodes is what makes that comparison meaningful.
    EXPECT_EQ(d.nodes[dash].translation.z, d.nodes[tft].translation.z);
    // Becomes the largest z of the dash's first primitive. The parts must be strictly in front of
    // it, since surfaces at equal depth would flicker against each other.
    float face = -1e9f;
    for (const Vec3& p : d.meshes[d.nodes[dash].mesh][0].mesh.pos) face = std::max(face, p.z);
    for (const GlbNode& n : d.nodes) {
        if (n.parent != tft) continue;
        for (const Vec3& p : d.meshes[n.mesh][0].mesh.pos) ASSERT_GT(p.z, face) << n.name;
    }
}

TEST(SummitModel, HasTheCheckedNamesAndTheMaterialTable) {
    const GlbDoc& d = summit();
    for (const char* n : {"VectorBase", "VectorShell", "VectorLight", "HelixFrame", "HelixSkin", "HelixLight", "Sward0", "Sward1", "Sward2",
                          "Fir", "Cedar", "Birch", "FirTips", "CedarTips", "BirchTips", "Outcrop"})
        EXPECT_GE(d.find(n), 0) << n;
    for (int i = 0; i < 10; ++i) EXPECT_GE(d.find("Fan" + std::to_string(i)), 0);
    const std::pair<const char*, std::vector<const char*>> table[] = {
        {"SummitBotanic", {"Sward0", "Sward1", "Sward2", "Fir", "FirTips", "Birch", "BirchTips", "Cedar", "CedarTips", "Outcrop"}},
        {"SummitTerrace", {"Fan0", "Fan1", "Fan2", "Fan3", "Fan4", "Fan5", "Fan6", "Fan7", "Fan8", "Fan9"}},
        {"SummitTitanium", {"VectorBase", "HelixFrame", "GoldDuck", "Slinky", "NitroCase", "MysteryCase", "BayMetal"}},
        {"SummitCeramic", {"VectorShell", "HelixSkin", "Quacker", "PoleBase", "PoleMid", "PoleTip", "BayProps"}},
        {"SummitPulse", {"VectorLight", "HelixLight", "BonkStar", "Jet", "NitroMark", "MysteryMark", "BayLED"}},
        {"SummitWing", {"DuckBlock", "BayStructure"}},
        {"SummitApron", {"PoleStand"}}};
    size_t total = 0;
    for (const auto& [mat, names] : table)
        for (const char* n : names) {
            ++total;
            int i = d.find(n);
            ASSERT_GE(i, 0) << n;
            EXPECT_EQ(d.materials[d.meshes[d.nodes[i].mesh][0].material].name, mat) << n;
        }
    // Each listed name was found above, so equal counts mean the model has no node beyond the
    // table: 10 + 10 + 7 + 7 + 7 + 2 + 1 = 44. A new part needs a row entry and a new total.
    EXPECT_EQ(d.nodes.size(), total);
    EXPECT_EQ(total, 44u);
}

TEST(WinterModel, HasEveryPartOfTheTableAndNothingElse) {
    const GlbDoc& d = winter();
    // The order matters: the loop below gives decorations to the first four species and lights to
    // the first five, so moving a name changes what is expected of it.
    const char* species[8] = {"XmasFir", "FrostSpire", "CandySpruce", "MoonCedar", "LanternBirch", "SnowPine", "RimeFir", "CragPine"};
    std::map<std::string, std::string> want;
    for (int i = 0; i < 8; ++i) {
        std::string s = species[i];
        // The birch is the exception: it has no fronds at either level, and its L2 part is made of
        // bark where the others use needles.
        bool birch = s == "LanternBirch";
        want[s] = want[s + "L1"] = "WinterBark";
        want[s + "Snow"] = "WinterRime";
        want[s + "Ice"] = "WinterGlassIce";
        if (!birch) want[s + "Fronds"] = want[s + "L1Fronds"] = "WinterFrond";
        if (i < 4) want[s + "Deco"] = "WinterBauble";
        if (i < 5) want[s + "Lights"] = want[s + "L1Lights"] = "WinterFilament";
        want[s + "L2"] = birch ? "WinterBark" : "WinterNeedle";
    }
    want["Wreath"] = "WinterNeedle";
    want["CandyCane"] = "WinterCandy";
    for (const char* n : {"CandyCaneHolly", "SnowmanTrim", "Gift0", "Gift1", "Gift2"}) want[n] = "WinterPaint";
    for (const char* n : {"CandyCaneSnow", "Snowman", "Snowbank0", "Snowbank1", "Snowbank2"}) want[n] = "WinterSnow";
    want["IceCrystal"] = "WinterIce";
    want["Gingerbread"] = "WinterGinger";
    want["GingerbreadGlow"] = want["WreathLights"] = "WinterGlow";
    for (int i = 0; i < 4; ++i) want["FanLow" + std::to_string(i)] = "WinterTerrace";
    // Guards the table itself, since a name entered twice would count once in the map. The species
    // give 8 * 5 + 7 * 2 + 4 + 5 * 2 = 68 entries and the props 20 more.
    EXPECT_EQ(want.size(), 88u);
    EXPECT_EQ(d.nodes.size(), want.size());
    for (const auto& [name, mat] : want) {
        int i = d.find(name);
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(d.materials[d.meshes[d.nodes[i].mesh][0].material].name, mat) << name;
    }
}

TEST(SceneryModels, EveryNodeIsOneColouredPrimitiveAtItsOrigin) {
    for (const GlbDoc* d : {&summit(), &winter()}) {
        EXPECT_TRUE(d->vertexColors);
        for (const GlbNode& n : d->nodes) {
            ASSERT_GE(n.mesh, 0) << n.name;
            // One primitive per node is what lets the two table tests look at the material of the
            // first primitive alone.
            ASSERT_EQ(d->meshes[n.mesh].size(), 1u) << n.name;
            const Mesh& m = d->meshes[n.mesh][0].mesh;
            EXPECT_EQ(m.col.size(), m.pos.size()) << n.name;
            EXPECT_TRUE(m.joints.empty());
            EXPECT_EQ(n.parent, -1);
            EXPECT_EQ(n.translation.lengthSq(), 0.0f) << n.name;
            EXPECT_LT(m.triangleCount(), 20000u) << n.name;
        }
    }
    // Read back through the file: COLOR_0 on every primitive, as floats.
    Glb g;
    std::string err;
    ASSERT_TRUE(splitGlb(readAsset("winter.glb"), g, err)) << err;
    for (size_t m = 0; m < g.json["meshes"].size(); ++m) {
        const Json& at = g.json["meshes"][m]["primitives"][0]["attributes"];
        ASSERT_TRUE(at.has("COLOR_0"));
        EXPECT_EQ(g.json["accessors"][size_t(at["COLOR_0"].i())]["componentType"].i(), 5126);
    }
}

TEST(SceneryModels, ShapesKeepTheContractsOfTheirShaders) {
    const GlbDoc& w = winter();
    for (const char* n : {"Snowbank0", "Snowbank1", "Snowbank2"}) {
        const Mesh& m = w.meshes[w.nodes[w.find(n)].mesh][0].mesh;
        int onGround = 0;
        for (const Vec3& p : m.pos) {
            EXPECT_GE(p.y, 0.0f) << n;
            // The comparison with zero is exact, so a base vertex lying even slightly above the
            // ground is not counted.
            onGround += p.y == 0.0f;
        }
        EXPECT_GT(onGround, 10) << n << " needs a flat base at y = 0";
    }
    for (const GlbNode& node : w.nodes) {
        // The length is tested first because the subtraction is unsigned and would wrap round for
        // a short name. Names such as "XmasFirL1Fronds" match as well as the full-detail fronds.
        if (node.name.size() < 6 || node.name.compare(node.name.size() - 6, 6, "Fronds") != 0) continue;
        const Mesh& m = w.meshes[node.mesh][0].mesh;
        for (size_t v = 0; v < m.pos.size(); ++v) {
            // uv is a flat array with two floats per vertex, so vertex 3 has its pair at 6 and 7.
            // The first must not be negative and the second must stay within -1 to 1.
            EXPECT_GE(m.uv[v * 2], 0.0f);
            EXPECT_LE(std::fabs(m.uv[v * 2 + 1]), 1.0f) << node.name;
        }
    }
    // The wreath hangs in front of its post: nothing more than 0.05 m behind the origin.
    for (const char* n : {"Wreath", "WreathLights"})
        for (const Vec3& p : w.meshes[w.nodes[w.find(n)].mesh][0].mesh.pos) EXPECT_LE(p.z, 0.05f) << n;
    // The loop's frame and skin stay out of the riders' way: nothing inside the 10 m ribbon's
    // clearance on its inner side.
    const GlbDoc& s = summit();
    std::vector<Vec3> centre;
    for (int i = 0; i <= 2000; ++i) centre.push_back(loopCentre(kTwoPi * float(i) / 2000));
    for (const char* n : {"HelixFrame", "HelixSkin"}) {
        const Mesh& m = s.meshes[s.nodes[s.find(n)].mesh][0].mesh;
        for (size_t v = 0; v < m.pos.size(); v += 3) {
            const Vec3& p = m.pos[v];
            size_t best = 0;
            float bd = 1e9f;
            for (size_t i = 0; i < centre.size(); ++i) {
                // The nearest sample is sought in the y-z plane alone; the sideways offset in x is
                // measured on its own below and must not influence which sample is chosen.
                float d = std::hypot(p.y - centre[i].y, p.z - centre[i].z);
                if (d < bd) bd = d, best = i;
            }
            // The direction of travel comes from the samples on either side of the nearest one. At
            // the ends the index is held in range, so sample 0 uses samples 0 and 1.
            Vec3 T = centre[std::min(best + 1, centre.size() - 1)] - centre[best > 0 ? best - 1 : 0];
            // Crossing x with the direction of travel gives the side taken as inward: with T along
            // -z, N is +y, which is up at the bottom of a loop. The sign therefore depends on the
            // direction in which loopCentre runs.
            Vec3 N = normalize(cross({1, 0, 0}, T));
            float inward = dot(p - centre[best], N), lateral = p.x - centre[best].x;
            // A vertex fails when it is both within 4.9 m sideways and between 0.02 m and 2.5 m
            // inward. One at lateral 3 and inward 1 fails, while one at lateral 5.2 passes at any
            // height.
            EXPECT_FALSE(std::fabs(lateral) < 4.9f && inward > 0.02f && inward < 2.5f) << n << " vertex " << v;
        }
    }
}

TEST(BikeModel, PosingAJointMovesOnlyTheBodyNearIt) {
    // Turning a hand or a thigh must not drag the vertices of some other limb along.
    const GlbDoc& base = bike();
    const struct {
        const char* joint;
        float reach;  // how far from the joint a moved vertex may lie
    } cases[] = {{"HandR", 0.2f}, {"ForearmL", 0.45f}, {"ThighL", 0.7f}, {"Neck", 0.35f}};
    // There is room for eight primitives, so the array must grow if the rider's body is ever split
    // into more. The pointers stay valid because the shared model lives until the program ends.
    const Mesh* prims[8] = {};
    size_t count = 0;
    for (const GlbPrimitive& p : base.meshes[base.nodes[base.find("RiderBody")].mesh]) prims[count++] = &p.mesh;
    for (const auto& c : cases) {
        int j = findClean(base, c.joint);
        ASSERT_GE(j, 0);
        Vec3 centre = base.worldMatrix(j).transformPoint({0, 0, 0});
        std::vector<std::vector<Vec3>> posed = posedBody(base, {{c.joint, Quat::fromAxisAngle({1, 0, 0}, 0.8f)}});
        int moved = 0;
        for (size_t p = 0; p < count; ++p)
            for (size_t v = 0; v < prims[p]->pos.size(); ++v)
                if ((posed[p][v] - prims[p]->pos[v]).length() > 0.001f) {
                    ++moved;
                    EXPECT_LT((prims[p]->pos[v] - centre).length(), c.reach) << c.joint << " moved vertex " << v;
                }
        // Without a minimum, a joint that no vertex follows would pass the distance check by
        // moving nothing at all.
        EXPECT_GT(moved, 20) << c.joint << " moves nothing";
    }
}

TEST(BikeModel, PosesTheRiderAnimationReachesKeepTheSkinWhole) {
    // The leans, tricks and the crash's flailing limbs turn the joints this far. No stretch may
    // tear the suit or fling a vertex out (a spike), and the gloves and boots stay on the
    // sleeves and legs they cover.
    const GlbDoc& d = bike();
    const std::vector<std::vector<std::pair<std::string, Quat>>> poses = animationPoses();
    const auto& prims = d.meshes[d.nodes[d.find("RiderBody")].mesh];
    // The size of the list stands for "not found", and the assertion after the loop catches it
    // before it is used as an index.
    size_t suit = prims.size();
    for (size_t p = 0; p < prims.size(); ++p)
        if (d.materials[prims[p].material].name == "Suit") suit = p;
    ASSERT_LT(suit, prims.size());
    for (size_t k = 0; k < poses.size(); ++k) {
        std::vector<std::vector<Vec3>> posed = posedBody(d, poses[k]);
        float worst = 0;
        for (size_t p = 0; p < prims.size(); ++p) {
            const Mesh& m = prims[p].mesh;
            for (size_t t = 0; t < m.idx.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    uint32_t a = m.idx[t + e], b = m.idx[t + (e + 1) % 3];
                    float rest = (m.pos[a] - m.pos[b]).length(), now = (posed[p][a] - posed[p][b]).length();
                    // An edge may grow to 2.5 times its rest length plus 2 cm, so a 1 cm edge may
                    // reach 4.5 cm. The fixed part keeps very short edges, where a ratio means
                    // little, from failing on small shifts.
                    worst = std::max(worst, now - 2.5f * rest);
                }
        }
        EXPECT_LT(worst, 0.02f) << "pose " << k << ": an edge stretched to a spike";
        // Where a glove or boot lies over the suit, it stays on it: its distance to the
        // nearest point of the suit grows by at most 1.5 cm.
        const Mesh& under = prims[suit].mesh;
        // Measures to the suit's vertices, not to its triangles, so the result is at least the
        // true distance to the surface. Rest and posed distances are taken in the same way and can
        // be compared.
        auto nearest = [&](const std::vector<Vec3>& pts, const Vec3& q) {
            float best = 1e9f;
            for (const Vec3& u : pts) best = std::min(best, (u - q).lengthSq());
            return std::sqrt(best);
        };
        for (size_t p = 0; p < prims.size(); ++p) {
            const std::string& mat = d.materials[prims[p].material].name;
            if (mat != "Glove" && mat != "Boot") continue;
            const Mesh& m = prims[p].mesh;
            for (size_t v = 0; v < m.pos.size(); v += 2) {
                float rest = nearest(under.pos, m.pos[v]);
                // A vertex more than 3 cm from the suit at rest, such as one well down the hand,
                // does not cover it and is left out.
                if (rest > 0.03f) continue;
                ASSERT_LT(nearest(posed[suit], posed[p][v]), rest + 0.015f) << "pose " << k << ": the " << mat << " parts from the suit at vertex " << v;
            }
        }
    }
}

TEST(BikeModel, TheRiderHasTheProportionsOfARiderInAFullFaceHelmet) {
    // The helmet about a sixth of the standing height and narrower than the shoulders, the
    // shoulders broader than the hips, and the crown about 0.9 m from the hips, where the
    // bonk stars circle a crashed rider.
    const GlbDoc& d = bike();
    int helmet = findClean(d, "Helmet");
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Vec3& p : d.meshes[d.nodes[helmet].mesh][0].mesh.pos) {
        // The helmet's vertices are relative to its node and have to be brought into world space.
        // The body's vertices are already there at rest and are used below as stored.
        Vec3 q = d.worldMatrix(helmet).transformPoint(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    Vec3 hips = nodeAt(d, "Hips"), upper = nodeAt(d, "UpperArmR");
    int hipsJoint = skinJoint(d, "Hips");
    float sole = 1e9f, shoulders = 0, hipWidth = 0;
    const auto& prims = d.meshes[d.nodes[d.find("RiderBody")].mesh];
    for (const GlbPrimitive& p : prims) {
        const std::string& mat = d.materials[p.material].name;
        for (size_t v = 0; v < p.mesh.pos.size(); ++v) {
            const Vec3& q = p.mesh.pos[v];
            if (mat == "Boot") sole = std::min(sole, q.y);
            if (mat != "Suit" && mat != "SuitDark") continue;
            // Looks at a thin slab round the right shoulder joint and doubles the distance from
            // the centre plane, so a vertex at x = 0.23 gives a width of 0.46. This relies on the
            // body being symmetrical about x = 0.
            if (std::fabs(q.y - upper.y) < 0.06f && std::fabs(q.z - upper.z) < 0.1f)
                shoulders = std::max(shoulders, 2 * std::fabs(q.x));
            // The joint test keeps out sleeves, gloves and thighs that pass the hips at the same
            // height in the riding crouch.
            if (mainJoint(p.mesh, v) == hipsJoint && std::fabs(q.y - hips.y) < 0.1f)
                hipWidth = std::max(hipWidth, 2 * std::fabs(q.x));
        }
    }
    // Standing: sole to ankle, shin, thigh, up to the hips, the spine's joints and the helmet.
    float standing = nodeAt(d, "FootR").y - sole + (nodeAt(d, "FootR") - nodeAt(d, "ShinR")).length() +
                     (nodeAt(d, "ShinR") - nodeAt(d, "ThighR")).length() + hips.y - nodeAt(d, "ThighR").y + hi.y -
                     nodeAt(d, "Head").y;
    // The sum runs over the five gaps between these joints as straight lengths. Bending the back
    // does not change them, so the crouched rider can be measured as if standing.
    const char* spine[] = {"Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"};
    for (size_t k = 0; k + 1 < std::size(spine); ++k)
        standing += (nodeAt(d, spine[k + 1]) - nodeAt(d, spine[k])).length();
    EXPECT_NEAR(standing / (hi.y - lo.y), 6.0f, 0.5f) << "standing " << standing << ", helmet " << hi.y - lo.y;
    EXPECT_LT(hi.x - lo.x, shoulders);
    EXPECT_GT(shoulders, 1.3f * hipWidth) << shoulders << " " << hipWidth;
    // The crown is taken on the centre plane, at the helmet's highest y and the head joint's z.
    // Its distance from the hips must be between 0.86 m and 0.94 m.
    EXPECT_NEAR((Vec3{0, hi.y, nodeAt(d, "Head").z} - hips).length(), 0.9f, 0.04f);
}

TEST(BikeModel, BentKneesAndElbowsKeepTheirVolume) {
    // Round a bent knee or elbow the suit's rings fan out from the inside of the bend: none of
    // the suit near the joint folds over to face into the limb, in the riding pose and as the
    // animation bends the limbs further. Where the crash folds a knee shut, the calf may press
    // into the thigh a little.
    const struct {
        const char *upper, *joint, *lower;
    } joints[] = {{"UpperArmR", "ForearmR", "HandR"},
                  {"UpperArmL", "ForearmL", "HandL"},
                  {"ThighR", "ShinR", "FootR"},
                  {"ThighL", "ShinL", "FootL"}};
    std::vector<std::vector<std::pair<std::string, Quat>>> poses = animationPoses();
    // Puts the unturned riding pose first, so that k == 0 can be held to the stricter limit below.
    poses.insert(poses.begin(), std::vector<std::pair<std::string, Quat>>{});
    for (size_t k = 0; k < poses.size(); ++k) {
        // The joint positions and the skinned vertices must come from the same posed copy; bones
        // taken from the rest model would not run through the bent limb.
        GlbDoc d = posedDoc(bike(), poses[k]);
        std::vector<std::vector<Vec3>> posed = skinnedBody(d);
        const auto& prims = d.meshes[d.nodes[d.find("RiderBody")].mesh];
        for (size_t p = 0; p < prims.size(); ++p) {
            if (d.materials[prims[p].material].name != "Suit") continue;
            const Mesh& m = prims[p].mesh;
            for (const auto& j : joints) {
                Vec3 a = nodeAt(d, j.upper), b = nodeAt(d, j.joint), c = nodeAt(d, j.lower);
                int ja = skinJoint(d, j.upper), jb = skinJoint(d, j.joint);
                // Finds the nearest point on the bent line from upper to joint to lower. It starts
                // at the joint, which lies on both bones, and moves away only when a closer point
                // turns up.
                auto onBones = [&](const Vec3& q) {
                    Vec3 best = b;
                    for (const auto& [s0, s1] : {std::pair{a, b}, std::pair{b, c}}) {
                        // The clamp keeps the point on the bone: for a bone from y = 0 to y = 1, a
                        // vertex at y = 1.4 projects to 1.4 and is held at the end, y = 1.
                        Vec3 e = s1 - s0, on = s0 + e.scale(std::clamp(dot(q - s0, e) / e.lengthSq(), 0.0f, 1.0f));
                        if ((on - q).length() < (best - q).length()) best = on;
                    }
                    return best;
                };
                // Sums the lengths of cross products, which are twice the triangles' areas. The
                // factor cancels in the ratio, and weighting by area keeps slivers from counting
                // as much as large faces.
                double inward = 0, all = 0;
                for (size_t t = 0; t < m.idx.size(); t += 3) {
                    const Vec3 &p0 = posed[p][m.idx[t]], &p1 = posed[p][m.idx[t + 1]], &p2 = posed[p][m.idx[t + 2]];
                    Vec3 centre = (p0 + p1 + p2).scale(1.0f / 3);
                    bool limb = true;
                    // All three corners must follow the upper or the middle joint most. This
                    // leaves out triangles of the trunk or of another limb that happen to come
                    // near the bend.
                    for (int e = 0; e < 3; ++e)
                        limb &= mainJoint(m, m.idx[t + e]) == ja || mainJoint(m, m.idx[t + e]) == jb;
                    if (!limb || (centre - b).length() > 0.13f) continue;
                    Vec3 n = cross(p1 - p0, p2 - p0);
                    all += n.length();
                    // The normal should point away from the bone. A negative product means the
                    // face looks towards it, that is, it has folded over; this depends on the
                    // triangles being wound so that their normals face outwards.
                    if (dot(n, centre - onBones(centre)) < 0) inward += n.length();
                }
                // Protects the division below and shows that some suit triangles were found near
                // the joint.
                ASSERT_GT(all, 0.0) << j.joint;
                EXPECT_LT(inward / all, k == 0 ? 0.002 : 0.08)
                    << "pose " << k << ": the suit folds into the limb at " << j.joint;
            }
        }
    }
}

TEST(BikeModel, EveryVariantShowsEveryKitColourAndItsOwnParts) {
    // Each garage choice (paint, accent, wheel, suit, helmet) reaches something drawn on every
    // bike, and each bike's signature parts are drawn on it alone.
    const GlbDoc& d = bike();
    const struct {
        char letter;
        std::vector<std::pair<const char*, const char*>> parts;  // node, material
    } bikes[] = {
        {'S', {{"KitS_Lamp", "Headlamp"}, {"KitS_AccentFrame", "PaintBlack"}, {"KitS_Swingarm", "Cast"}, {"KitS_Engine", "Satin"}}},
        {'G', {{"Fairing", "Paint"}, {"KitG_Winglets", "Carbon"}, {"KitG_Screen", "Glass"}, {"BellyPan", "PaintBlack"}, {"Headlight+1", "Headlamp"}}},
        {'N', {{"KitN_Pod", "PaintBlack"}, {"KitN_PodLens", "Headlamp"}, {"KitN_Radiator", "Radiator"}}},
        {'M', {{"KitM_Fender", "Paint"}, {"KitM_Plate", "Paint"}, {"KitM_ForkGuards", "Satin"}, {"KitM_Seat", "Seat"}}},
        {'C', {{"KitC_Bucket", "Chrome"}, {"KitC_ClipOnBars", "Satin"}, {"KitC_Cowl", "Paint"}, {"KitC_Lens", "Headlamp"}}},
    };
    const char letters[] = {'S', 'G', 'N', 'M', 'C'};
    for (const auto& b : bikes) {
        std::set<std::string> shown;
        for (const GlbNode& n : d.nodes) {
            if (n.mesh < 0 || !drawnOn(b.letter, paintSlot(n.name))) continue;
            for (const GlbPrimitive& p : d.meshes[n.mesh]) {
                std::string mat = d.materials[p.material].name;
                // A "PaintBlack" primitive is recorded under the colour its node takes on the rig,
                // or under its own name when the node has none. Accent and rim therefore come from
                // node names as well as from materials.
                shown.insert(mat == "PaintBlack" && !materialSlot(n.name).empty() ? materialSlot(n.name) : mat);
            }
        }
        for (const char* slot : {"Paint", "Accent", "Rim", "Suit", "Helmet", "Rubber"})
            EXPECT_TRUE(shown.count(slot)) << b.letter << " shows nothing in " << slot;
        for (const auto& [name, mat] : b.parts) {
            int n = findClean(d, name);
            ASSERT_GE(n, 0) << name;
            ASSERT_GE(d.nodes[n].mesh, 0) << name;
            bool has = false;
            for (const GlbPrimitive& p : d.meshes[d.nodes[n].mesh]) has |= d.materials[p.material].name == mat;
            EXPECT_TRUE(has) << name << " has no " << mat;
            // Checks both directions at once: the bike's own letter must draw the part, and each
            // of the other four must not.
            for (char other : letters) EXPECT_EQ(drawnOn(other, paintSlot(name)), other == b.letter) << name << " on " << other;
        }
    }
    // The supermoto's fender stands high over the tyre; the others' hugs it.
    auto lowest = [&](const char* name) {
        // Uses the first primitive and takes its vertices into world space, so that the heights
        // can be compared with the tyre's.
        int n = findClean(d, name);
        float y = 1e9f;
        for (const Vec3& p : d.meshes[d.nodes[n].mesh][0].mesh.pos) y = std::min(y, d.worldMatrix(n).transformPoint(p).y);
        return y;
    };
    float tyreTop = d.worldMatrix(findClean(d, "WheelF")).transformPoint({0, 0.31f, 0}).y;
    EXPECT_GT(lowest("KitM_Fender") - tyreTop, 0.08f);
    EXPECT_LT(lowest("FenderF"), tyreTop);
}

TEST(BikeModel, PanelsSeenEdgeOnAreMouldingsWithTheirDecalsOnThem) {
    // Number boards, shrouds, fairing panels, fenders and winglets are closed shells (two faces
    // and a rim: every edge, once coincident corners are joined, borders exactly two
    // triangles), not cards. Decals lie on the curved panels they are painted on, and the
    // hyperbike's side panels tuck in under the engine.
    const GlbDoc& d = bike();
    for (const char* name :
         {"KitM_Sides", "KitM_Shrouds", "KitM_Fender", "KitM_Plate", "KitM_Handguards", "KitM_ForkGuards", "Fairing",
          "BellyPan", "KitG_Winglets", "FenderF", "KitS_Fender", "TailUnderHugger"}) {
        int n = findClean(d, name);
        ASSERT_GE(n, 0) << name;
        for (const GlbPrimitive& p : d.meshes[d.nodes[n].mesh]) {
            // Gives vertices at the same place, to about 0.01 mm, one shared number. Corners are
            // often repeated for different normals or texture coordinates, and without joining
            // them each such seam would look like an open edge. A repeated key keeps the number it
            // got first.
            std::map<std::array<long, 3>, uint32_t> weld;
            std::vector<uint32_t> id;
            for (const Vec3& q : p.mesh.pos) {
                std::array<long, 3> key = {std::lround(q.x * 1e5f), std::lround(q.y * 1e5f), std::lround(q.z * 1e5f)};
                id.push_back(weld.emplace(key, uint32_t(weld.size())).first->second);
            }
            std::map<std::pair<uint32_t, uint32_t>, int> edges;
            for (size_t t = 0; t < p.mesh.idx.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    uint32_t a = id[p.mesh.idx[t + e]], b = id[p.mesh.idx[t + (e + 1) % 3]];
                    // The smaller number goes first so that both neighbours count the same edge
                    // whichever way they run along it. Edges whose ends were joined have no length
                    // and are skipped.
                    if (a != b) ++edges[{std::min(a, b), std::max(a, b)}];
                }
            int open = 0;
            // A flat card of two triangles shows four outer edges with a count of 1 and would give
            // 4. Edges shared by three or more triangles count as faults too.
            for (const auto& [edge, count] : edges) open += count != 2;
            EXPECT_EQ(open, 0) << name << " has edges that are not closed over";
        }
    }
    // How far a point is from the surface of a part's first primitive.
    auto distanceTo = [&](const char* part, const Vec3& q) {
        const Mesh& m = d.meshes[d.nodes[findClean(d, part)].mesh][0].mesh;
        float best = 1e9f;
        for (size_t t = 0; t < m.idx.size(); t += 3) {
            const Vec3 &a = m.pos[m.idx[t]], &b = m.pos[m.idx[t + 1]], &c = m.pos[m.idx[t + 2]];
            Vec3 n = normalize(cross(b - a, c - a));
            // Drops the point onto the triangle's plane; the next test asks whether it lands on
            // the inner side of all three edges. If it does, the height above the plane is the
            // distance, otherwise the nearest edge decides. For corners (0,0,0), (1,0,0), (0,1,0),
            // the point (0.2, 0.2, 0.005) gives 0.005 and (-0.3, 0.2, 0) gives 0.3.
            Vec3 on = q - n.scale(dot(q - a, n));
            bool inside = dot(cross(b - a, on - a), n) >= 0 && dot(cross(c - b, on - b), n) >= 0 &&
                          dot(cross(a - c, on - c), n) >= 0;
            auto toEdge = [&](const Vec3& e0, const Vec3& e1) {
                Vec3 e = e1 - e0;
                return (q - e0 - e.scale(std::clamp(dot(q - e0, e) / e.lengthSq(), 0.0f, 1.0f))).length();
            };
            float dist = inside ? std::fabs(dot(q - a, n)) : std::min({toEdge(a, b), toEdge(b, c), toEdge(c, a)});
            best = std::min(best, dist);
        }
        return best;
    };
    const std::pair<const char*, const char*> decals[] = {
        {"NumberL", "Fairing"}, {"NumberR", "Fairing"}, {"VentL", "Fairing"},          {"VentR", "Fairing"},
        {"StripeL", "Fairing"}, {"StripeR", "Fairing"}, {"KitC_Roundels", "KitC_Cowl"}};
    for (const auto& [decal, panel] : decals)
        for (const Vec3& q : d.meshes[d.nodes[findClean(d, decal)].mesh][0].mesh.pos)
            EXPECT_LT(distanceTo(panel, q), 0.008f) << decal << " at " << q.x << " " << q.y << " " << q.z;
    const Mesh& fairing = d.meshes[d.nodes[findClean(d, "Fairing")].mesh][0].mesh;
    // Half-widths of the fairing in two height bands. A half-width of 0.24 in the middle and 0.20
    // at the bottom would give a tuck of 0.04, just above the 0.03 required.
    float mid = 0, low = 0;
    for (const Vec3& q : fairing.pos) {
        if (q.z < -0.55f) continue;
        if (q.y > 0.5f && q.y < 0.62f) mid = std::max(mid, std::fabs(q.x));
        if (q.y < 0.31f) low = std::max(low, std::fabs(q.x));
    }
    EXPECT_GT(mid - low, 0.03f) << "the lower fairing stands flat instead of curving in under the engine";
}

TEST(BikeModel, TrianglesStayInTheBudget) {
    // Eight bikes and riders are drawn in a race on a software rasteriser: the bike with every
    // variant's parts stays within 30 000 triangles and the rider within 15 000.
    const GlbDoc& d = bike();
    int rider = findClean(d, "Rider");
    // The bike's sum includes the parts of all variants, even those never drawn together, so a new
    // kit part uses up the budget whichever bike it belongs to.
    size_t bikeTris = 0, riderTris = 0;
    for (size_t n = 0; n < d.nodes.size(); ++n) {
        if (d.nodes[n].mesh < 0) continue;
        size_t t = 0;
        for (const GlbPrimitive& p : d.meshes[d.nodes[n].mesh]) t += p.mesh.triangleCount();
        (descendsFrom(d, int(n), rider) ? riderTris : bikeTris) += t;
    }
    EXPECT_LE(bikeTris, 30000u);
    EXPECT_LE(riderTris, 15000u);
}
