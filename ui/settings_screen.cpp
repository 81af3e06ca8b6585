// The settings screen: six tabs of options (graphics, gameplay, controls, audio, display and
// effects) down the left, the open tab's rows in the middle and the help of the hovered row on
// the right. Every change is applied and saved the frame it is made; DONE or Esc only closes
// the screen, back to the paused race when the pause menu opened it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "ui/screens.h"
#include "ui/settings_commit.h"
#include "ui/settings_screen.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_anim.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr int32_t kSettingsHold = 3;
// Also the index of the last card in kPresets.
constexpr int32_t kCustomPreset = 5;
// optionRows is given this unscaled, while the scroll arithmetic here multiplies it by u to get
// pixels.
constexpr float kRowHeight = 76;  // units

// The accent is a packed colour: the tab's tile uses it directly, and advanceClocks fades the
// whole screen's uiAccent towards it.
struct TabInfo {
    const char* title;
    const char* subtitle;
    uint32_t accent;
};
// By tab id.
const TabInfo kTabs[kSettingsTabCount] = {
    {"GRAPHICS", "Quality and effects", 0x3FD8FF}, {"GAMEPLAY", "Rivals, camera and assists", 0xCDFF32},
    {"AUDIO", "Volume", 0xFF4FA3},                  {"DISPLAY", "Screen and frame rate", 0x9B86FF},
    {"EFFECTS", "Flames, ducks and loops", 0xFF6A3D}, {"CONTROLS", "Keys and controller", 0xFF9A2E},
};

// A card's place in kPresets is the number handed to applyPreset, so the order of the cards
// carries meaning.
struct Preset {
    const char* title;
    const char* subtitle;
};
const Preset kPresets[6] = {{"LOW", "Fastest"},      {"MEDIUM", "Balanced"},     {"HIGH", "Sharp"},
                            {"ULTRA", "Full effects"}, {"ULTRA+", "The best look"}, {"CUSTOM", "Your own mix"}};

// The screen's columns for this client size.
struct Layout {
    // u is the size of one layout unit in pixels; the other fields are already in pixels.
    float u = 1, W = 0, H = 0;
    float m = 0;               // left margin of the content
    float helpX = 0, helpW = 0;  // help column
    float rowX = 0, rowW = 0;    // row panel
    float top = 0, bottom = 0;   // panels' vertical extent
};

// Places the outer columns first and gives the row panel what is left between them. At u = 1 and
// 1920 pixels wide: c = 1800, m = 60, helpW = 378, helpX = 1482, rowX = 422 and rowW = 1032.
Layout layoutFor(const Gfx& g) {
    Layout l;
    l.u = uiUnit();
    l.W = float(g.clientW);
    l.H = float(g.clientH);
    // The content keeps at least 40 units free on either side and stops growing at 1800 units,
    // after which the margins widen.
    float u = l.u, c = std::min(l.W - 80 * u, 1800 * u);
    l.m = (l.W - c) / 2;
    l.helpW = clamp(0.21f * c, 300 * u, 400 * u);
    l.helpX = l.m + c - l.helpW;
    // The 330 units of a tab tile plus a gap of 32.
    l.rowX = l.m + 362 * u;
    l.rowW = l.helpX - 28 * u - l.rowX;
    l.top = 56 * u;
    l.bottom = l.H - 56 * u;
    return l;
}

// Table lookups go through this clamp, so a stored id outside 0 to 5 can't read past kTabs: 9
// opens as tab 5.
int32_t openTab() { return std::clamp(settingsTab, 0, kSettingsTabCount - 1); }

// The entry clock restarts with a new tab or a screen just opened; the accent fades to the
// tab's colour over a third of a second.
void advanceClocks(float shownFor) {
    SettingsScreenState& st = ui.settings;
    int32_t tab = openTab();
    // The second test catches a screen reopened on the tab it was left on, where the tab id shows
    // no change.
    if (tab != st.tabTimeOf || shownFor < 0.02f) st.tabTime = 0;
    else st.tabTime += frameStep;
    st.tabTimeOf = tab;
    // Ten seconds lies well beyond the entry eases in this file, so their elements are drawn in
    // place at once.
    if (uiNoAnimation) st.tabTime = 10;
    uint32_t target = kTabs[tab].accent;
    if (target != st.accentTo) {
        // A tab change in the middle of a fade starts from the colour now on screen. This must run
        // before accentTo is overwritten, or the accent would jump.
        st.accentFrom = mixPacked(st.accentFrom, st.accentTo, easeOut(st.accentProgress));
        st.accentTo = target;
        st.accentProgress = 0;
    }
    st.accentProgress = uiNoAnimation ? 1.0f : std::min(st.accentProgress + 3 * frameStep, 1.0f);
    // The drawing below reads uiAccent, so it has to be set before the backdrop and the panels.
    uiAccent = mixPacked(st.accentFrom, st.accentTo, easeOut(st.accentProgress));
    optionClock += frameStep;
    // Cleared ahead of the rows, so the label helpPanel reads later belongs to this frame and the
    // help goes away when no row is pointed at.
    hoveredOptionLabel = nullptr;
}

// Paints from back to front. Positions are computed from the clock and an index, so no beam or dot
// has stored state.
void backdrop(const Layout& l) {
    float u = l.u, W = l.W, H = l.H, clock = optionClock;
    const SettingsScreenState& st = ui.settings;
    for (int i = 0; i < 12; ++i) {
        // Both edges are floored, so a band ends on the pixel where the next begins and no seam
        // shows: at H = 1000 the first two are 0 to 83 and 83 to 166.
        float y0 = std::floor(float(i) * H / 12), y1 = std::floor(float(i + 1) * H / 12);
        uiRect(0, y0, W, y1 - y0, mixRgb(0x060C14, 0x020509, float(i) / 11, 0.94f));
    }
    gradientBands(0, 0.55f * H, W, 0.45f * H, uiAccent, 0, 0.07f, 10);
    for (int k = 0; k < 5; ++k) {
        float span = W + 600 * u;
        // The beams start a fifth of the span apart and drift at 30 to 66 units a second, so their
        // spacing keeps changing; fmod brings each back to the left.
        float x = std::fmod(clock * (30 + 9 * float(k)) * u + float(k) * span / 5, span) - 300 * u;
        float wk = (14 + 10 * float(k % 3)) * u;
        uiQuad(x + 0.45f * H, 0, x + 0.45f * H + wk, 0, x + wk, H, x, H, rgba(uiAccent, 0.018f));
    }
    for (int i = 0; i < 40; ++i) {
        float fi = float(i);
        // Multiples of the golden ratio spread the dots across the width without random numbers:
        // the fractions run 0, 0.618, 0.236, 0.854. The column doesn't depend on the clock, so a
        // dot rises straight up.
        float px = std::fmod(fi * 0.618034f, 1.0f) * W;
        // The extra 20 units of travel take a dot past the top edge before it starts again at the
        // bottom.
        float py = H - std::fmod(clock * (12 + 3 * float(i % 7)) * u + fi * 97 * u, H + 20 * u);
        // Twinkles between 0.02 and 0.18, so the alpha stays above zero.
        float a = 0.1f + 0.08f * std::sin(clock * 2.3f + fi);
        uiRect(px, py, 2 * u, 2 * u, rgba(i % 4 == 0 ? uiAccent : 0xFFFFFFu, a));
    }
    float wm = easeOut(2 * st.tabTime);
    uiText(W - 40 * u, H - 260 * u + 40 * u * (1 - wm), 230 * u, rgba(uiAccent, 0.035f * wm), kTabs[openTab()].title, 2,
           -0.1f);
    uiRect(0, 0, W, 6 * u, rgba(uiAccent, 1));
    gradientBands(0, 6 * u, W, 24 * u, uiAccent, 0.12f, 0, 6);
    // The highlight is 200 units wide and travels from -200u to W, so it enters and leaves out of
    // sight. Its two halves below meet at their brightest edge.
    float sweep = std::fmod(clock * 400 * u, W + 200 * u) - 200 * u;
    gradientRect(sweep, 0, 100 * u, 6 * u, Vec4{1, 1, 1, 0}, Vec4{1, 1, 1, 0.5f}, 8);
    gradientRect(sweep + 100 * u, 0, 100 * u, 6 * u, Vec4{1, 1, 1, 0.5f}, Vec4{1, 1, 1, 0}, 8);
}

void closeScreen() {
    // Drops a key capture that is still waiting, so it can't carry on when the screen is next
    // opened.
    rebindAction = -1;
    menuScreen = ui.settingsFromPause ? kMenuRacing : kMenuMain;
}

// Breadcrumb, title, the six tab tiles and DONE; false when the screen was closed.
bool leftColumn(const Layout& l) {
    float u = l.u, t = ui.settings.tabTime;
    // Sets the shared uiAlpha as well as returning the x, so it must be called just before the
    // widgets it is meant for. At alpha 0 they sit 30 units to the left.
    auto enter = [&](int k) {
        uiAlpha = rowEase(t, k);
        return l.m - 30 * u * (1 - uiAlpha);
    };
    float x = enter(0);
    uiText(x, 62 * u, 17 * u, rgba(kPaper, 0.5f * uiAlpha),
           ui.settingsFromPause ? "PAUSED     /     SETTINGS" : "MENU     /     SETTINGS", 0, 0);
    uiText(x, 82 * u, fitTextSize(76 * u, "SETTINGS", 340 * u), rgba(kPaper, uiAlpha), "SETTINGS", 0, -0.1f);
    uiRect(x, 174 * u, 90 * u * uiAlpha, 5 * u, rgba(uiAccent, uiAlpha));
    for (int k = 0; k < kSettingsTabCount; ++k) {
        int32_t id = settingsTabOrder[k];
        float tx = enter(k + 1);
        // Tiles are 76 units high at a pitch of 86, leaving gaps of 10. The test against the open
        // tab keeps a click on it from cancelling a waiting key capture.
        if (menuTile(tx, (204 + 86 * float(k)) * u, 330 * u, 76 * u, k + 1, kTabs[id].title, kTabs[id].subtitle,
                     nullptr, kTabs[id].accent, id == settingsTab) &&
            id != settingsTab) {
            settingsTab = id;
            rebindAction = -1;
        }
    }
    float dx = enter(8);
    bool done = button(dx, l.H - 150 * u, 330 * u, 66 * u, "DONE", true, false);
    float chipW = keyChip(dx, l.H - 72 * u, 24 * u, "ESC", uiAlpha, 0);
    uiText(dx + chipW + 10 * u, l.H - 70 * u, 17 * u, rgba(kPaper, 0.55f * uiAlpha), "BACK", 0, 0);
    uiText(dx + 330 * u, l.H - 70 * u, 14 * u, rgba(kPaper, 0.4f * uiAlpha), "HDRIs: Poly Haven, CC0", 2, 0);
    // uiAlpha is shared by what is drawn next, so DONE's fade must not leak into it.
    uiAlpha = 1;
    // While a key capture waits, Esc belongs to the key table, which cancels the capture. This
    // code runs before the table, so it has to leave that press alone.
    if (done || (input.pressed[kKeyEscape] && rebindAction < 0)) {
        closeScreen();
        return false;
    }
    return true;
}

// Draws the frame and heading alone and must come before the rows or the key table, which are
// painted over it.
void rowPanel(const Layout& l) {
    float u = l.u, e = rowEase(ui.settings.tabTime, 2);
    uiAlpha = e;
    float x = l.rowX - 30 * u * (1 - e);
    panel(x, l.top, l.rowW, l.bottom - l.top, 0.9f * e);
    uiRect(x, l.top, l.rowW, 3 * u, rgba(uiAccent, e));
    const TabInfo& tab = kTabs[openTab()];
    uiText(x + 36 * u, l.top + 22 * u, 54 * u, rgba(kPaper, e), tab.title, 0, -0.1f);
    uiText(x + 38 * u, l.top + 84 * u, 20 * u, rgba(uiAccent, e), tab.subtitle, 0, 0);
    uiAlpha = 1;
}

void presetCards(const Layout& l) {
    Settings& s = race.settings;
    float u = l.u, t = ui.settings.tabTime;
    // The 122 units are two margins of 36 and five gaps of 10. A panel of 1032 units gives cards
    // about 151.7 wide.
    float cw = (l.rowW - 122 * u) / 6, y0 = 190 * u;
    int32_t selected = std::clamp(s.preset, 0, kCustomPreset);
    for (int i = 0; i < 6; ++i) {
        float x = l.rowX + 36 * u + float(i) * (cw + 10 * u);
        // Cards start 0.04 s apart and take 0.4 s each, so the sixth settles after 0.6 s.
        float c = clamp((t - 0.04f * float(i)) * 2.5f, 0.0f, 1.0f);
        float e = 1 - (1 - c) * (1 - c) * (1 - c);
        float y = y0 + 30 * u * (1 - e);
        // The hit test uses the resting y0, not the moving y, so a card can't slide or lift itself
        // out from under the mouse. Until it has nearly arrived it doesn't react.
        bool hovered = e > 0.9f && mouseIn(x, y0, cw, 92 * u);
        // The ids come from the resting position, which stays the same from frame to frame; the
        // two salts keep the hover and selection animations of one card apart.
        float hv = anim(widgetId(x, y0, kSaltProfileCard), hovered ? 1.0f : 0.0f, 16);
        float sv = anim(widgetId(x, y0, kSaltProfileSelected), i == selected ? 1.0f : 0.0f, 14);
        float cy = y - 4 * u * hv - 2 * u * sv;
        if (sv > 0.01f) uiRect(x - 6 * u, cy - 6 * u, cw + 12 * u, 104 * u, rgba(uiAccent, 0.12f * sv * e));
        // Selection is mixed in over the hover colour, so a fully selected card shows the plain
        // accent whether hovered or not.
        uint32_t face = mixPacked(mixPacked(0x0B131B, 0x1D2C3A, hv), uiAccent, sv);
        cutCornerRect(x, cy, cw, 92 * u, 10 * u, rgba(face, 0.95f * e));
        if (sv > 0.5f) slantStripes(x + cw - 44 * u, cy + 54 * u, 30 * u, 5 * u, 9 * u, rgba(kInk, 0.25f * e));
        // The text turns dark once the face is more than halfway to the accent, to stay readable
        // on it.
        uint32_t ink = sv > 0.5f ? kInk : kPaper;
        float room = cw - 24 * u;
        uiText(x + 14 * u, cy + 14 * u, fitTextSize(25 * u, kPresets[i].title, room), rgba(ink, e), kPresets[i].title,
               0, -0.06f);
        uiText(x + 14 * u, cy + 46 * u, fitTextSize(15 * u, kPresets[i].subtitle, room), rgba(ink, 0.7f * e),
               kPresets[i].subtitle, 0, 0);
        for (int p = 0; p < 6; ++p) {
            // LOW lights one bar and ULTRA+ five; the min gives CUSTOM five as well.
            bool lit = p <= std::min(i, 4);
            uiRect(x + (14 + 12 * float(p)) * u, cy + 74 * u, 8 * u, 5 * u,
                   rgba(sv > 0.5f ? kInk : (lit ? uiAccent : 0xFFFFFFu), (lit ? 0.9f : 0.15f) * e));
        }
        uiSound(x, y0, hovered);
        // A click on the selected card is ignored, so nothing is applied or saved again.
        if (hovered && input.clicked && i != selected) {
            // CUSTOM has no values of its own: it marks the mix and leaves the present settings as
            // they are.
            if (i == kCustomPreset) s.preset = kCustomPreset;
            else s.applyPreset(i);
            commitSettings();
        }
    }
}

void scrollBar(const Layout& l, float listTop, float shown, float content, float visible) {
    float u = l.u, maxScroll = std::max(content - visible, 0.0f);
    // Passing this test means content exceeds visible, so both divisions below have a divisor
    // above zero.
    if (!(maxScroll > 1)) return;
    float trackX = l.rowX + l.rowW - 24 * u;
    uiRect(trackX, listTop, 4 * u, visible, rgba(0xFFFFFF, 0.06f));
    // The thumb is to the track as the visible part is to the content: 700 visible of 1064 gives
    // about 460, leaving 240 of travel.
    float thumb = visible * visible / content;
    uiRect(trackX, listTop + (visible - thumb) * clamp(shown / maxScroll, 0.0f, 1.0f), 4 * u, thumb,
           rgba(uiAccent, 0.85f));
    // Counted in rows still hidden below, so the arrow fades out over the last row of scrolling.
    float remaining = (maxScroll - shown) / (kRowHeight * u);
    if (remaining > 0.02f) {
        float cx = l.rowX + l.rowW / 2, cy = l.H - 100 * u + 3 * u * std::sin(4 * optionClock);
        Vec4 col = rgba(uiAccent, 0.8f * std::min(1.0f, remaining));
        uiQuad(cx - 14 * u, cy, cx - 10 * u, cy, cx + 2 * u, cy + 12 * u, cx - 2 * u, cy + 12 * u, col);
        uiQuad(cx + 10 * u, cy, cx + 14 * u, cy, cx + 2 * u, cy + 12 * u, cx - 2 * u, cy + 12 * u, col);
    }
}

void optionList(const Layout& l) {
    float u = l.u;
    int32_t tab = openTab();
    // The cards come before the rows are built, so a preset clicked in this frame already shows in
    // the rows.
    if (tab == kTabGraphics) presetCards(l);
    // The cards end at 282 units, so the graphics list starts lower, at 302. Its visible part is
    // shorter and it scrolls sooner.
    float listTop = (tab == kTabGraphics ? 302 : 190) * u, clipBottom = l.H - 78 * u;
    std::vector<OptionRow> rows = settingsRows(tab, race.settings);
    float content = float(rows.size()) * kRowHeight * u, visible = clipBottom - listTop;
    float maxScroll = std::max(content - visible, 0.0f);
    // A reference into the saved state, so each tab returns to where it was scrolled.
    float& target = ui.settings.scroll[tab & 7];
    if (input.wheel != 0 && mouseIn(l.rowX, l.top, l.rowW, l.bottom - l.top))
        target -= input.wheel * kRowHeight * 1.6f * u;
    // Clamped each frame and not just after the wheel turns, because a resized window changes the
    // range; a list that fits goes back to 0.
    target = clamp(target, 0.0f, maxScroll);
    // The target jumps and the drawn offset follows it smoothly, so the rows and the bar use
    // shown.
    float shown = anim(widgetKey(tab, 0, kSaltScroll), target, 16);
    if (optionRows(rows, l.rowX, listTop - shown, l.rowW, kRowHeight, listTop, clipBottom, ui.settings.tabTime))
        commitSettings();
    scrollBar(l, listTop, shown, content, visible);
}

void helpPanel(const Layout& l, float shownFor) {
    SettingsScreenState& st = ui.settings;
    float u = l.u;
    // Runs on the time since the screen opened, not on tabTime, so the panel doesn't slide in
    // again when the tab changes.
    float c = clamp((shownFor - 0.14f) / 0.35f, 0.0f, 1.0f);
    float e = uiNoAnimation ? 1.0f : 1 - (1 - c) * (1 - c) * (1 - c);
    float x = l.helpX + 30 * u * (1 - e), w = l.helpW, inner = w - 56 * u;
    uiAlpha = e;
    panel(x, l.top, w, 360 * u, 0.9f * e);
    uiText(x + 28 * u, l.top + 24 * u, 17 * u, rgba(uiAccent, e), "ABOUT THIS SETTING", 0, 0);
    const char* label = hoveredOptionLabel;
    // Compares pointers, not texts. The row labels are string literals, so a different row means a
    // different pointer and restarts the fade.
    if (label != st.helpLabel) {
        st.helpLabel = label;
        st.helpSeconds = 0;
    } else {
        st.helpSeconds += frameStep;
    }
    if (label) {
        float f = uiNoAnimation ? 1.0f : easeOut(4 * st.helpSeconds);
        float y = l.top + 64 * u + 12 * u * (1 - f);
        // paragraph returns the height it used, so the help starts below the label however many
        // lines that wrapped to.
        y += paragraph(x + 28 * u, y, inner, 32 * u, rgba(kPaper, e * f), label, 1.15f) + 10 * u;
        // A label without a help text shows just its name.
        if (const char* text = settingsHelp(label))
            paragraph(x + 28 * u, y, inner, 21 * u, rgba(kPaper, 0.75f * e * f), text, 1.35f);
    } else {
        paragraph(x + 28 * u, l.top + 64 * u, inner, 22 * u, rgba(kPaper, 0.55f * e),
                  "Point at a setting to see what it does. Changes apply straight away and are saved to your profile.",
                  1.35f);
    }
    uiAlpha = 1;
}

void renderTimeBox(const Layout& l, const Gfx& g) {
    SettingsScreenState& st = ui.settings;
    float u = l.u, x = l.helpX, y = l.top + 378 * u, w = l.helpW, h = 124 * u;
    // A ring of 60 samples, filled while the box is drawn; on other tabs the history stands still.
    st.renderMs[st.renderSamples % 60] = g.cpuFrameMs;
    ++st.renderSamples;
    panel(x, y, w, h, 0.9f);
    uiText(x + 26 * u, y + 18 * u, 16 * u, rgba(kPaper, 0.5f), "LIVE RENDER TIME", 0, 0);
    char ms[32], size[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", double(g.cpuFrameMs));
    std::snprintf(size, sizeof size, "%d x %d", g.renderW, g.renderH);
    // Measured first, because the time on the left may take just the width this text leaves.
    float sizeW = uiTextWidth(19 * u, size);
    // A slow renderer's three-figure time is drawn smaller rather than run into the image size.
    uiText(x + 26 * u, y + 42 * u, fitTextSize(44 * u, ms, w - 64 * u - sizeW), rgba(uiAccent, 1), ms, 0, -0.06f);
    uiText(x + w - 26 * u, y + 62 * u, 19 * u, rgba(kPaper, 0.55f), size, 2, 0);
    float bw = (w - 52 * u) / 60;
    uint32_t n = std::min<uint32_t>(st.renderSamples, 60);
    for (uint32_t k = 0; k < n; ++k) {
        // Reads from the oldest sample to the newest. After 75 samples n is 60 and k = 0 reads
        // slot 15, the oldest not yet overwritten.
        float v = st.renderMs[(st.renderSamples - n + k) % 60];
        // A bar reaches its full 14 units at 25 ms; a 10 ms frame gives 5.6.
        float bh = std::min(v * 0.04f, 1.0f) * 14 * u;
        uiRect(x + 26 * u + float(k) * bw, y + h - 14 * u - bh, bw - u, bh, rgba(uiAccent, 0.25f + float(k) / 120));
    }
}

// Stands in for the help and render time panels on the CONTROLS tab, where there are no option
// rows to point at.
void controlsHelp(const Layout& l) {
    float u = l.u, x = l.helpX, w = l.helpW;
    panel(x, l.top, w, 320 * u, 0.9f);
    uiText(x + 28 * u, l.top + 24 * u, 17 * u, rgba(uiAccent, 1), "HOW TO CHANGE A KEY", 0, 0);
    paragraph(x + 28 * u, l.top + 64 * u, w - 56 * u, 21 * u, rgba(kPaper, 0.75f),
              "Click a key, then press the new one. Each action can have a second key. A key you reuse moves over "
              "from its old action.",
              1.35f);
    float y = l.top + 340 * u;
    panel(x, y, w, 270 * u, 0.9f);
    uiText(x + 28 * u, y + 24 * u, 17 * u, rgba(uiAccent, 1), "CONTROLLER", 0, 0);
    const char* const pad[6][2] = {{"RT", "Throttle"}, {"LT", "Brake"}, {"A", "Nitro"}, {"B", "Shove"},
                                   {"LB / RB", "Shove left / right"}, {"D-PAD", "Item and pole"}};
    for (int i = 0; i < 6; ++i) {
        float ry = y + (60 + 33 * float(i)) * u;
        keyChip(x + 28 * u, ry, 26 * u, pad[i][0], 1, 0);
        uiText(x + 150 * u, ry + 3 * u, 19 * u, rgba(kPaper, 0.8f), pad[i][1], 0, 0);
    }
}
}  // namespace

// The order matters: the clocks set the accent and ease times the drawing uses, and the left
// column can close the screen or switch tabs before the panels are drawn.
void screenSettings() {
    Gfx* g = uiGfx();
    if (!g) return;
    Layout l = layoutFor(*g);
    float shownFor = holdTime(kSettingsHold);
    advanceClocks(shownFor);
    backdrop(l);
    if (!leftColumn(l)) return;
    rowPanel(l);
    // The tab is asked for again here because leftColumn may have just changed it.
    if (openTab() == kTabControls) {
        controlsTable(l.rowX, l.top - 60 * l.u, l.rowW);
        controlsHelp(l);
        return;
    }
    optionList(l);
    helpPanel(l, shownFor);
    if (openTab() == kTabGraphics || openTab() == kTabDisplay) renderTimeBox(l, *g);
}
