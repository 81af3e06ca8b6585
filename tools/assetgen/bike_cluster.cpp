// The 'S' bike's display. The rig shows one mesh per element at a time (the digit, gear, unit or
// bar count the readout asks for), so each state is its own mesh: flat quads just in front of
// the screen's face, lit by the display's glow.
#include "tools/assetgen/bike_parts.h"
#include "tools/assetgen/bike_variants.h"
#include "tools/assetgen/stroke_font.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Seven-segment patterns for 0-9 and "N": bits a b c d e f g.
const uint8_t kSegments[11] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x37};

// A lit rectangle facing the rider (+z) just in front of the display's plane.
void lit(Mesh& m, float cx, float cy, float hx, float hy) {
    const float z = 0.002f;
    addQuad(m, {cx - hx, cy - hy, z}, {cx + hx, cy - hy, z}, {cx + hx, cy + hy, z}, {cx - hx, cy + hy, z}, kWhite);
}

Mesh sevenSegment(int pattern, float x, float y, float w, float h) {
    Mesh m;
    float t = w * 0.18f;
    struct Seg {
        float x0, y0, x1, y1;
    };
    const Seg segs[7] = {{0, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.5f, 1, 0}, {0, 0, 1, 0}, {0, 0.5f, 0, 0}, {0, 1, 0, 0.5f}, {0, 0.5f, 1, 0.5f}};
    for (int s = 0; s < 7; ++s) {
        if (!(pattern & (1 << s))) continue;
        const Seg& g = segs[s];
        float ax = x + g.x0 * w, ay = y + g.y0 * h, bx = x + g.x1 * w, by = y + g.y1 * h;
        lit(m, (ax + bx) / 2, (ay + by) / 2, std::fabs(bx - ax) / 2 + t / 2, std::fabs(by - ay) / 2 + t / 2);
    }
    return m;
}

// A word in stroke letters, one quad per stroke, centred on (x, y).
Mesh strokeWord(const char* text, float x, float y, float capHeight, float stroke) {
    Mesh m;
    float advance = capHeight * 0.8f;
    float total = advance * float(std::strlen(text)) - advance * 0.2f;
    for (size_t i = 0; i < std::strlen(text); ++i) {
        float left = x - total * 0.5f + float(i) * advance;
        for (const Stroke& s : glyphStrokes(text[i]))
            for (size_t k = 0; k + 1 < s.size(); ++k) {
                Vec3 a{left + s[k][0] * capHeight, y + (s[k][1] - 0.5f) * capHeight, 0.002f};
                Vec3 c{left + s[k + 1][0] * capHeight, y + (s[k + 1][1] - 0.5f) * capHeight, 0.002f};
                Vec3 d = c - a;
                Vec3 n = normalize(Vec3{-d.y, d.x, 0}).scale(stroke * 0.5f);
                Vec3 e = normalize(d).scale(stroke * 0.5f);
                addQuad(m, a - n - e, c - n + e, c + n + e, a + n - e, kWhite);
            }
    }
    return m;
}

}  // namespace

void buildCluster(BikeBuilder& b) {
    Vec3 at{0, 1.085f, -0.47f};
    Quat face = Quat::fromAxisAngle({1, 0, 0}, -0.6f);  // display normal up and back towards the rider
    int tft = b.node("DazoTFT", b.steer, b.inSteer(at), b.rotInSteer(face));
    // The screen's face is the display's plane: the readouts stand just in front of it. The
    // housing wraps its back and edges.
    Mesh screen, housing;
    addBox(screen, translation({0, 0, -0.006f}), {0.085f, 0.05f, 0.006f}, kWhite);
    addRoundedBox(housing, translation({0, -0.002f, -0.022f}), {0.094f, 0.059f, 0.014f}, 0.8f, 8);
    addRoundedBox(housing, translation({0, -0.03f, -0.05f}).mul(rotationX(0.5f)), {0.03f, 0.02f, 0.03f}, 0.8f, 8);
    b.part("KitS_Dash", b.steer, Parts{{"PaintBlack", screen}, {"Satin", housing}}, b.inSteer(at), b.rotInSteer(face));
    const float dw = 0.022f, dh = 0.04f;
    for (int d = 0; d < 3; ++d)
        for (int v = 0; v < 10; ++v)
            b.part("KitS_D" + std::to_string(d) + "_" + std::to_string(v), tft, "Display",
                   sevenSegment(kSegments[v], -0.07f + 0.03f * float(d), -0.03f, dw, dh));
    for (int g = 0; g <= 6; ++g)
        b.part("KitS_Gear_" + std::to_string(g), tft, "Display", sevenSegment(kSegments[g == 0 ? 10 : g], 0.04f, -0.03f, dw, dh));
    const char* units[2] = {"KMH", "MPH"};
    for (int u = 0; u < 2; ++u) b.part("KitS_Unit_" + std::to_string(u), tft, "Display", strokeWord(units[u], 0.0f, -0.042f, 0.008f, 0.0015f));
    // Bar n lights exactly n segments, rising to the right.
    for (int n = 1; n <= 36; ++n) {
        Mesh m;
        for (int s = 0; s < n; ++s) {
            float x = -0.075f + 0.15f * (float(s) + 0.5f) / 36.0f;
            float h = 0.004f + 0.006f * float(s) / 35.0f;
            lit(m, x, 0.026f + h / 2, 0.0015f, h / 2);
        }
        b.part("KitS_Bar_" + std::to_string(n), tft, "Display", m);
    }
}
