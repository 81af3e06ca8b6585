/*
 * Composes one frame of the update screen back to front: backdrop, key art, snow, shade, slanted
 * panel, then texts, bottom strip and progress bar. Motion is computed from the elapsed time, so
 * no animation state is kept between frames; only the key-art image is shared. updateScreenTexts
 * settles the wording first and touches no renderer. Lengths are mostly multiples of u, one unit
 * of a 1440 x 1080 layout.
 */
#include "update/update_screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/run_state.h"
#include "gfx/gfx.h"
#include "gfx/image_texture.h"
#include "race/race.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "update/download_site.h"
#include "update/manifest.h"

namespace {
const Vec4 kWhite{0.953f, 0.965f, 0.973f, 1};
const Vec4 kAccent{0.804f, 1.0f, 0.196f, 1};
const Vec4 kGreyBlue{0.8f, 0.847f, 0.898f, 1};
const Vec4 kGreyBlueDim{0.698f, 0.769f, 0.835f, 1};
const Vec4 kBackdrop{0.027f, 0.063f, 0.102f, 1};

Vec4 withAlpha(Vec4 c, float a) {
    c.w = a;
    return c;
}

float frac(float v) { return v - std::floor(v); }

std::string upperCase(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Specks of snow drifting down and to the left, each on its own slow loop.
void drawSnow(Gfx& g, float W, float H, float u, float t) {
    for (int i = 0; i < 105; ++i) {
        float side = float(i % 4 + 1) * u;
        // The multiples of i scatter the starting points, and i % 7 varies the fall rate: a speck
        // takes from 8.9 s (rate 0.112) to 15.6 s (0.064) for the full height.
        float y = frac((0.064f + 0.008f * float(i % 7)) * t + 0.35973f * float(i)) * H;
        float x = (1 - frac((0.014f + 0.003f * float(i % 5)) * t + 0.618034f * float(i))) * W;
        g.drawRect(x, y, side, side, Vec4{0.875f, 0.98f, 1.0f, 0.15f + 0.1f * float(i % 5)});
    }
}

// Dark at the top edge and from mid-height down, so the texts stand on the key art.
void drawShade(Gfx& g, float W, float H) {
    for (int k = 0; k < 64; ++k) {
        // Each band ends on the whole pixel where the next begins, so the translucent bands
        // neither overlap nor leave gaps. Under 64 pixels of height some are empty.
        float y0 = std::floor(float(k) * H / 64), y1 = std::floor(float(k + 1) * H / 64);
        float kk = float(k) / 64;
        float a = 0.57f * std::pow(1 - kk, 10.0f) + 0.96f * std::clamp((kk - 0.51f) * 3.2f, 0.0f, 1.0f);
        if (y1 > y0) g.drawRect(0, y0, W, y1 - y0, Vec4{0.0157f, 0.0353f, 0.0706f, a});
    }
}

// The slanted panel over the left part, its accent edge and the glint that runs down it.
void drawPanel(Gfx& g, float W, float H, float u, float t) {
    float top = 0.41f * W + 105 * u, bottom = 0.41f * W - 105 * u;
    g.drawQuad(0, 0, top, 0, bottom, H, 0, H, Vec4{0.024f, 0.063f, 0.106f, 1});
    for (int k = 1; k <= 3; ++k) {
        float o = float(k - 1) * 18 * u;
        g.drawQuad(top + o, 0, top + o + 6 * u, 0, bottom + o + 6 * u, H, bottom + o, H,
                   withAlpha(kAccent, 0.92f / float(k)));
    }
    // p runs from -0.22 to 1.08 in about 1.8 s. The glint is 0.18 of the height long, so it starts
    // wholly above the screen (its end at -0.04) and jumps back only once it is below the bottom.
    float p = std::fmod(0.72f * t, 1.3f) - 0.22f;
    auto edgeAt = [&](float y) { return top + (bottom - top) * (y / H); };
    float y0 = p * H, y1 = (p + 0.18f) * H;
    g.drawQuad(edgeAt(y0), y0, edgeAt(y0) + 7 * u, y0, edgeAt(y1) + 7 * u, y1, edgeAt(y1), y1, Vec4{1, 1, 1, 1});
}

// 80 slanted segments, lit from the left, greening towards the right.
void drawProgressBar(Gfx& g, float W, float H, float u, float fraction) {
    const float span = W - 185 * u, step = span / 80, bottom = H - 103 * u, top = H - 133 * u, lean = 13 * u;
    const Vec4 back{0.137f, 0.192f, 0.243f, 1};
    for (int i = 0; i < 80; ++i) {
        float x0 = 86 * u + float(i) * step, w = step - 4 * u;
        g.drawQuad(x0 + lean, top, x0 + w + lean, top, x0 + w, bottom, x0, bottom, back);
        // Each segment takes its own part of the fraction: at 0.33 the bar holds 26.4 segments, so
        // 0 to 25 are full, 26 is lit over 0.4 of its width and the rest stay dark.
        float lit = std::clamp(80 * fraction - float(i), 0.0f, 1.0f);
        if (lit <= 0) continue;
        Vec4 c{0.569f + 0.004069f * float(i), 0.867f + 0.001667f * float(i), 0.145f + 0.003039f * float(i), 1};
        float lw = w * lit;
        g.drawQuad(x0 + lean, top, x0 + lw + lean, top, x0 + lw, bottom, x0, bottom, c);
    }
}
}  // namespace

UpdateScreenTexts updateScreenTexts(int state, float fraction, uint32_t received, uint32_t expected, float speed) {
    UpdateScreenTexts t;
    // States 5 and 4 win over the byte counts; in any other state a known size separates
    // downloading from preparing.
    t.status = state == 5 ? "RESTARTING" : state == 4 ? "VERIFYING FILES" : expected ? "DOWNLOADING" : "PREPARING";
    if (expected) {
        char line[96];
        std::snprintf(line, sizeof line, "%.1f / %.1f MB    |    %.1f MB/s", double(received) / 1e6,
                      double(expected) / 1e6, double(speed) / 1e6);
        t.counter = line;
    }
    // Every byte may be in while the file is still being checked: 100 only once it is staged.
    int percent = state == 5 ? 100 : std::min(99, int(std::clamp(fraction, 0.0f, 1.0f) * 100));
    t.percent = std::to_string(percent) + "%";
    t.bottomLeft = state == 5 ? "UPDATE VERIFIED" : "ESC    /    CANCEL AND EXIT";
    return t;
}

std::string updateBuildLine(int newBuild) {
    return "BUILD " + std::to_string(kThisBuild) + "    TO    " + std::to_string(newBuild);
}

void screenUpdate(int state, float elapsed, int newBuild, float fraction, uint32_t received, uint32_t expected,
                  float speed) {
    Gfx* gp = race.gfx;
    if (!gp) return;
    Gfx& g = *gp;
    const float W = float(g.clientW), H = float(g.clientH);
    const float u = std::min(W / 1440, H / 1080);
    const float t = std::max(elapsed, 0.0f);
    // Eases out: the slide is 48 u at the start, an eighth of that at about 0.19 s and zero from
    // 0.37 s on.
    const float e = std::pow(1 - std::clamp(2.7f * t, 0.0f, 1.0f), 3.0f);
    const float slide = 48 * u * e;
    const UpdateScreenTexts texts = updateScreenTexts(state, fraction, received, expected, speed);

    g.drawRect(0, 0, W, H, kBackdrop);
    if (keyArtImage == -2) keyArtImage = loadImageTexture(g, "keyart_night.jpg");
    if (keyArtImage >= 0) {
        // The art widens from 0.9 to 0.945 of W in about 7.7 s, centred on 0.7 W. Its left edge
        // never lies right of 0.25 W, so the opaque panel covers it.
        float bw = (0.9f + 0.045f * std::min(0.13f * t, 1.0f)) * W, bh = 1.06f * H;
        g.drawImage(keyArtImage, 0.7f * W - 0.5f * bw, -0.05f * H, bw, bh, 1, true);
    }
    drawSnow(g, W, H, u, t);
    drawShade(g, W, H);
    drawPanel(g, W, H, u, t);

    drawLogo(86 * u, 77 * u, u);
    g.drawText(W - 86 * u, 72 * u, 24 * u, kWhite, "SEASON 01    /    FROSTBITE CIRCUIT", 2, -0.1f);

    const float mid = 0.44f * H;
    slantStripes(86 * u - slide, mid - 190 * u, 20 * u, 7 * u, 13 * u, kAccent);
    g.drawText(144 * u - slide, mid - 197 * u, 26 * u, kAccent, updateBuildLine(newBuild), 0, -0.08f);
    float unitWidth = g.textWidth(1, "NEEDED");
    float S = 146 * u;
    // The division gives the largest size at which NEEDED fits its column: with W = 1440, u = 1
    // and a unit width of 4, 444.4 / 4 = 111.1 replaces 146. A zero width keeps 146 u.
    if (unitWidth > 0) S = std::min((0.41f * W - 146 * u) / unitWidth, S);
    g.drawText(96 * u - slide, mid - S, S, kWhite, "UPDATE", 0, -0.17f);
    g.drawText(78 * u - slide, mid - 0.12f * S, S, kAccent, "NEEDED", 0, -0.17f);
    g.drawText(86 * u, mid + 1.14f * S, 28 * u, kGreyBlue, "Kestrelvox will restart automatically.", 0, 0);

    g.drawRect(0, H - 252 * u, W, 252 * u, Vec4{0.024f, 0.051f, 0.086f, 0.98f});
    g.drawRect(86 * u, H - 252 * u, W - 172 * u, u, Vec4{1, 1, 1, 0.18f});
    // Each chevron lags 1.4 radians behind the one on its left, so the brightness runs to the
    // right, with alpha between 0.05 and 0.95.
    for (int i = 0; i < 3; ++i)
        chevron(86 * u + 19 * u * float(i), H - 200 * u, 24 * u, 8 * u,
                withAlpha(kAccent, 0.5f + 0.45f * std::sin(8 * t - 1.4f * float(i))));
    g.drawText(164 * u, H - 213 * u, 40 * u, kWhite, texts.status, 0, -0.12f);
    if (!texts.counter.empty()) g.drawText(0.55f * W, H - 201 * u, 25 * u, kGreyBlueDim, texts.counter, 1, 0);
    g.drawText(W - 86 * u, H - 240 * u, 80 * u, kAccent, texts.percent, 2, -0.15f);
    // The bar can be full while the percentage still reads 99, as in state 4 with a fraction of 1.
    drawProgressBar(g, W, H, u, std::clamp(fraction, 0.0f, 1.0f));

    const Vec4 bottom = withAlpha(kWhite, 0.68f);
    g.drawText(86 * u, H - 72 * u, 23 * u, bottom, texts.bottomLeft, 0, -0.04f);
    g.drawText(W - 86 * u, H - 72 * u, 23 * u, bottom, upperCase(downloadHost()), 2, -0.04f);
}
