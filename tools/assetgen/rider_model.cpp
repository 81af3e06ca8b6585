// The rider: a skeleton in the riding pose with the hands on the grips, one skin over it (suit,
// armour, gloves and boots, one primitive per material) and the helmet on the head.
#include <utility>

#include "tools/assetgen/bike_variants.h"
#include "tools/assetgen/rider_parts.h"

void buildRider(BikeBuilder& b, const Vec3& gripR, const Vec3& gripL) {
    Skeleton k(b);
    k.rider = b.node("Rider", b.bike);
    buildSkeleton(k, gripR, gripL);
    Skin m;
    torsoSkin(m, k);
    for (const Skeleton::Side& S : k.sides) {
        armSkin(m, k, S);
        gloveSkin(m, k, S);
        legSkin(m, k, S);
        bootSkin(m, k, S);
    }
    buildHelmet(b, k.head);
    GlbDoc& doc = b.doc;
    int body = b.node("RiderBody", k.rider);
    std::vector<GlbPrimitive> ps;
    const std::pair<const char*, Mesh*> prims[] = {{"Suit", &m.suit}, {"SuitDark", &m.dark}, {"SuitWhite", &m.white}, {"Glove", &m.glove}, {"Boot", &m.boot}};
    for (const auto& [material, mesh] : prims) {
        GlbPrimitive p;
        p.mesh = std::move(*mesh);
        p.material = doc.material(material);
        ps.push_back(std::move(p));
    }
    doc.setMesh(body, std::move(ps));
    GlbSkin skin;
    for (int j : k.joints) {
        skin.joints.push_back(j);
        skin.inverseBinds.push_back(doc.worldMatrix(j).inverse());
    }
    doc.skins.push_back(skin);
    doc.nodes[body].skin = 0;
}
