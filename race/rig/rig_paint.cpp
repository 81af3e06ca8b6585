// The rider's own copies of the bike's materials: colours and finish of the kit, the brake
// light, the turn signals, and the 'S' bike's instrument cluster readout.
#include <algorithm>
#include <cmath>

#include "gfx/records/shader_interface.h"
#include "race/rig/rig.h"

const PaintFinish paintFinishes[kPaintFinishCount] = {
    {"Gloss", 0.15f, 0.28f, 1.0f, 0.05f},   {"Metallic", 0.75f, 0.3f, 1.0f, 0.08f},
    {"Pearl", 0.35f, 0.24f, 1.0f, 0.04f},   {"Matte", 0.0f, 0.74f, 0.0f, 0.5f},
    {"Chrome", 1.0f, 0.07f, 0.6f, 0.02f},
};

// Pushes exactly one material per template material, in the same order, so an index into one list
// also fits the other. Rebuilding discards earlier paint, so applyPaint has to run afterwards.
void RigState::setUpMaterials(const Vec3& c) {
    materials.clear();
    signalMaterials[0] = signalMaterials[1] = -1;
    brakeMaterial = -1;
    rimMaterial = accentMaterial = Material{};
    for (size_t i = 0; i < rig->materials.size(); ++i) {
        const GMaterial& m = rig->materials[i];
        Material out;
        out.base = m.baseColor;
        out.metalness = m.metallic;
        out.roughness = m.roughness;
        out.clearcoat = m.clearcoat;
        out.clearcoatRoughness = m.clearcoatRoughness;
        out.emissive = m.emissive;
        const std::string& n = m.name;
        int32_t index = static_cast<int32_t>(i);
        if (n == "SignalL") signalMaterials[0] = index;
        if (n == "SignalR") signalMaterials[1] = index;
        if (n == "Glass" || n == "Visor") {
            out.translucent = 1;
            out.base.w = n == "Glass" ? 0.3f : 0.92f;
        }
        if (n == "Suit" || n == "SuitDark" || n == "Glove" || n == "Boot") {
            out.flags = F_LEATHER;
            out.roughness = n == "Suit" ? 0.43f : 0.57f;
            out.clearcoat = 0.13f;
            out.clearcoatRoughness = 0.38f;
        }
        if (n == "Paint" || n == "Suit" || n == "Helmet") out.base = {c.x, c.y, c.z, 1};
        // The copies are taken here, after the changes above; without a "PaintBlack" material both
        // stay at the defaults.
        if (n == "PaintBlack") rimMaterial = accentMaterial = out;
        if (n == "BrakeLight") {
            brakeMaterial = index;
            // updateFrame only scales this colour, so a nearly black one would never light up and
            // a red one takes its place.
            brakeEmissive = m.emissive.lengthSq() < 1e-4f ? Vec3{1.6f, 0.05f, 0.08f} : m.emissive;
        }
        materials.push_back(out);
    }
}

// Only "Paint" takes the finish; suit and helmet change colour and keep their alpha and surface
// values. A finish out of range is clamped: -1 gives the first entry, 9 the last.
void RigState::applyPaint(const RigPaint& k) {
    if (!rig) return;
    const PaintFinish& f = paintFinishes[k.finish < 0 ? 0 : k.finish >= kPaintFinishCount ? kPaintFinishCount - 1 : k.finish];
    for (size_t i = 0; i < rig->materials.size() && i < materials.size(); ++i) {
        const std::string& n = rig->materials[i].name;
        Material& m = materials[i];
        if (n == "Paint") {
            m.base = {k.paint.x, k.paint.y, k.paint.z, 1};
            m.metalness = f.metal;
            m.roughness = f.roughness;
            m.clearcoat = f.clearcoat;
            m.clearcoatRoughness = f.clearcoatRoughness;
        } else if (n == "Suit") {
            m.base = {k.suit.x, k.suit.y, k.suit.z, m.base.w};
        } else if (n == "Helmet") {
            m.base = {k.helmet.x, k.helmet.y, k.helmet.z, m.base.w};
        }
    }
    rimMaterial.base = {k.wheel.x, k.wheel.y, k.wheel.z, 1};
    rimMaterial.metalness = 0.5f;
    rimMaterial.roughness = 0.3f;
    accentMaterial.base = {k.accent.x, k.accent.y, k.accent.z, 1};
}

void RigState::updateFrame(float speed, bool imperial, int32_t gear, float steerValue, float now, float brakeAmount) {
    brake = brakeAmount;
    if (brakeMaterial >= 0 && brakeMaterial < static_cast<int32_t>(materials.size()))
        materials[brakeMaterial].emissive = brakeEmissive * (1 + 8 * brakeAmount);
    if (bikeLetter != 'S') return;
    clusterReadout(cluster, speed, imperial, gear);
    // Lit for the first half of each 0.67 s period: at 0.8 s the remainder is 0.13 and the lamp is
    // on, at 1.1 s it is 0.43 and off.
    bool blink = std::fmod(now, 0.67f) < 0.335f;
    const Vec3 lit{4, 0.95f, 0.012f};
    // Index 0 is the left signal, so positive steer means left. Between -0.055 and 0.055 both stay
    // dark.
    bool on[2] = {steerValue > 0.055f && blink, steerValue < -0.055f && blink};
    for (int i = 0; i < 2; ++i)
        if (signalMaterials[i] >= 0 && signalMaterials[i] < static_cast<int32_t>(materials.size()))
            materials[signalMaterials[i]].emissive = on[i] ? lit : Vec3{};
}

void clusterReadout(ClusterReadout& r, float v, bool imperial, int32_t gear) {
    // Rounded halves away from zero; below 1 (a negative or NaN speed too) reads as standing.
    float kmh = v * 3.6f;
    // The cap at 1e6 keeps lround within the range of long. For example, 30 m/s gives k = 108, or
    // d = 67 in mph.
    long k = kmh >= 0.5f ? std::lround(std::min(kmh, 1e6f)) : 0;
    long d = imperial ? std::lround(static_cast<float>(k) * 0.6214f) : k;
    if (d > 999) d = 999;
    // Leading zeros stay dark but inner ones show: 5 gives -1, -1, 5 and 105 gives 1, 0, 5.
    r.hundreds = d >= 100 ? static_cast<int32_t>(d / 100) : -1;
    r.tens = d >= 10 ? static_cast<int32_t>((d / 10) % 10) : -1;
    r.units = static_cast<int32_t>(d % 10);
    // Written as a negated test so that a NaN speed also shows gear 0.
    r.gear = !(v >= 1) ? 0 : gear < 1 ? 1 : gear > 6 ? 6 : gear;
    r.unit = imperial ? 1 : 0;
    // One segment per 10 km/h, rounded, in either unit: 108 lights 11. A speed of 3 would round to
    // none, so any movement lights at least one, and 400 stops at 36.
    long bar = (k + 5) / 10;
    if (k > 0 && bar < 1) bar = 1;
    r.bar = static_cast<int32_t>(bar > 36 ? 36 : bar);
}

// An unknown element returns -1, the same value as a dark digit.
int32_t ClusterReadout::value(int32_t element) const {
    switch (element) {
        case 0: return hundreds;
        case 1: return tens;
        case 2: return units;
        case 3: return gear;
        case 4: return unit;
        case 5: return bar;
        default: return -1;
    }
}
