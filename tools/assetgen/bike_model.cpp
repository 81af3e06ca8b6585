/*
 * Puts all the bikes, the cluster and the rider into one document through a single BikeBuilder,
 * and tells by a node's name which bike shows it. Order matters: materials go in before parts ask
 * for them by name, parent nodes are made before their children, and the grips must exist before
 * the rider, whose hand positions are read from them.
 */
#include "tools/assetgen/bike_model.h"

#include "tools/assetgen/bike_variants.h"
#include "tools/assetgen/model_kit.h"

#include <string>

// Each entry of prims becomes one primitive on a single new node, so a part in several materials
// still moves as one.
int BikeBuilder::part(const std::string& name, int parent, const Parts& prims, const Vec3& t, const Quat& r) {
    int n = node(name, parent, t, r);
    std::vector<GlbPrimitive> ps;
    for (const auto& [material, mesh] : prims) {
        GlbPrimitive p;
        p.mesh = mesh;
        p.material = doc.material(material);
        ps.push_back(std::move(p));
    }
    doc.setMesh(n, std::move(ps));
    return n;
}

// Takes geometry modelled in the bike's frame into the Steer node's frame. buildBikeModel places
// that node with the same steerPos and steerRot, so a part hung there ends up where it was
// modelled. With unit scale, normals can use the same matrix as points.
Parts BikeBuilder::toSteer(Parts prims) const {
    Mat4 toLocal = Mat4::fromTRS(steerPos, steerRot, {1, 1, 1}).inverse();
    for (auto& [material, mesh] : prims) {
        for (Vec3& p : mesh.pos) p = toLocal.transformPoint(p);
        for (Vec3& n : mesh.nrm) n = normalize(toLocal.transformDir(n));
    }
    return prims;
}

namespace {

std::vector<GlbMaterial> bikeMaterials() {
    std::vector<GlbMaterial> m = {
        makeMaterial("Paint", {0.7f, 0.05f, 0.04f, 1}, 0.3f, 0.3f),
        makeMaterial("PaintBlack", {0.025f, 0.025f, 0.03f, 1}, 0.2f, 0.35f),
        makeMaterial("Chrome", {0.95f, 0.95f, 0.95f, 1}, 1.0f, 0.06f),
        makeMaterial("Metal", {0.62f, 0.63f, 0.65f, 1}, 0.9f, 0.32f),
        makeMaterial("Cast", {0.32f, 0.33f, 0.34f, 1}, 0.8f, 0.45f),
        makeMaterial("Satin", {0.06f, 0.06f, 0.065f, 1}, 0.5f, 0.55f),
        makeMaterial("Carbon", {0.035f, 0.037f, 0.042f, 1}, 0.3f, 0.22f),
        makeMaterial("Gold", {0.85f, 0.6f, 0.2f, 1}, 1.0f, 0.25f),
        makeMaterial("Rubber", {0.025f, 0.025f, 0.025f, 1}, 0, 0.88f),
        makeMaterial("Seat", {0.04f, 0.037f, 0.035f, 1}, 0, 0.72f),
        makeMaterial("SeatTan", {0.33f, 0.16f, 0.07f, 1}, 0, 0.55f),
        makeMaterial("Decal", {0.85f, 0.85f, 0.82f, 1}, 0, 0.4f),
        makeMaterial("Radiator", {0.02f, 0.02f, 0.022f, 1}, 0.6f, 0.6f),
        makeMaterial("Headlamp", {1, 1, 1, 1}, 0, 0.1f, {1, 0.97f, 0.9f}, 4.0f),
        makeMaterial("LampGlass", {0.7f, 0.72f, 0.75f, 1}, 0.9f, 0.05f),
        makeMaterial("BrakeLight", {0.6f, 0.02f, 0.02f, 1}, 0, 0.3f, {1.6f, 0.05f, 0.08f}),
        makeMaterial("SignalL", {0.9f, 0.5f, 0.05f, 1}, 0, 0.3f),
        makeMaterial("SignalR", {0.9f, 0.5f, 0.05f, 1}, 0, 0.3f),
        makeMaterial("Display", {0.02f, 0.02f, 0.02f, 1}, 0, 0.3f, {0.6f, 0.95f, 1.0f}, 3.0f),
        makeMaterial("Suit", {0.8f, 0.8f, 0.8f, 1}, 0, 0.43f),
        makeMaterial("SuitDark", {0.045f, 0.045f, 0.05f, 1}, 0, 0.57f),
        makeMaterial("SuitWhite", {0.8f, 0.8f, 0.78f, 1}, 0, 0.5f),
        makeMaterial("Glove", {0.05f, 0.05f, 0.05f, 1}, 0, 0.57f),
        makeMaterial("Boot", {0.04f, 0.04f, 0.04f, 1}, 0, 0.57f),
        makeMaterial("Helmet", {0.9f, 0.9f, 0.9f, 1}, 0.1f, 0.25f),
        makeMaterial("Glass", {0.8f, 0.85f, 0.9f, 0.3f}, 0, 0.05f),
        makeMaterial("Visor", {0.05f, 0.06f, 0.08f, 0.92f}, 0.5f, 0.05f),
    };
    // These settings go by name: an entry renamed in the table above must be renamed here too.
    for (GlbMaterial& g : m) {
        if (g.name == "Paint" || g.name == "Helmet" || g.name == "Carbon") g.clearcoat = 0.8f, g.clearcoatRoughness = 0.1f;
        if (g.name == "Suit" || g.name == "SuitDark" || g.name == "SuitWhite" || g.name == "Glove" || g.name == "Boot")
            g.clearcoat = 0.13f, g.clearcoatRoughness = 0.38f;
        if (g.name == "Visor" || g.name == "Glass") g.blend = true;
        if (g.name == "Glass") g.transmission = 0.9f;
    }
    return m;
}

}  // namespace

GlbDoc buildBikeModel() {
    BikeBuilder b;
    b.doc.materials = bikeMaterials();
    b.bike = b.node("Bike", -1);
    b.steer = b.node("Steer", b.bike, b.steerPos, b.steerRot);
    b.dazoFork = b.node("DazoFork", b.steer);
    b.dazoSwing = b.node("DazoSwing", b.bike);
    buildSharedChassis(b);
    buildRoadster(b);
    buildHyperbike(b);
    buildStreetfighter(b);
    buildSupermoto(b);
    buildCafeRacer(b);
    buildCluster(b);
    // The hands go where these nodes' origins land in model space, so the calls above must have
    // made both.
    int gr = b.doc.find("GripR_pt"), gl = b.doc.find("GripL_pt");
    buildRider(b, b.doc.worldMatrix(gr).transformPoint({0, 0, 0}), b.doc.worldMatrix(gl).transformPoint({0, 0, 0}));
    // b.doc is a member rather than a local variable, so without the move the whole document would
    // be copied.
    return std::move(b.doc);
}

bool bikeNodeShown(const std::string& n, char letter) {
    std::string slot = "Base";
    static const char* const kg[] = {"Fairing", "BellyPan", "RamAir", "Headlight+1", "Headlight-1", "Mirror+1", "Mirror-1",
                                     "MirrorGlass+1", "MirrorGlass-1", "MirrorStalk+1", "MirrorStalk-1", "NumberL", "NumberR",
                                     "VentL", "VentR", "StripeL", "StripeR"};
    // The slot takes the fourth character: "KitS_Engine" gives "KS". The length test also keeps
    // n[4] in range.
    if (n.size() > 5 && n.compare(0, 3, "Kit") == 0 && n[4] == '_')
        slot = std::string("K") + n[3];
    else if (n == "Helmet" || n == "HelmetSpoiler" || n == "Visor" || n == "RiderBody")
        slot = "";
    else if (n == "Windscreen")
        slot = "Hidden";
    else if (n == "FenderF")
        slot = "FF";
    else
        for (const char* k : kg)
            if (n == k) slot = "KG";
    if (slot.empty()) return true;
    // 'S' takes nothing from Base, which is where a name not matched above ends up.
    if (letter == 'S') return slot == "KS";
    if (slot == "Base" || slot == std::string("K") + letter) return true;
    // FenderF is drawn on letters other than 'S' and 'M'; "Hidden" matches no test, so Windscreen
    // is drawn on none.
    return slot == "FF" && letter != 'M';
}
