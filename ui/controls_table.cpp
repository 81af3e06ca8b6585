// The key table of the settings screen's CONTROLS tab: the 15 actions with a key and an
// alternate each. A click on a cell starts its capture; the next key pressed becomes its
// binding, moved over from wherever else it was bound (the toast says from where). Esc
// cancels the capture, Backspace or Delete clears the cell. Every change is saved at once.
#include <cmath>
#include <cstring>
#include <string>

#include "app/input.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "ui/screens.h"
#include "ui/settings_commit.h"
#include "ui/settings_screen.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
// Each frame the table first applies a pending capture to the live bindings and then draws its
// rows from the result, so a key pressed this frame already shows. The functions share
// rebindAction and rebindSlot: a click in a cell sets them, and the capture reads them on the next
// call, with -1 as the action when none is pending. Bindings are bytes in race.settings.keys,
// where 0 means no key. A key that gets bound, a cancelling Esc and a click on a cell have their
// input flags zeroed, so code that runs later in the frame doesn't react to them.
constexpr uint32_t kBandRgb = 0x9DDADF, kUnboundName = 0xFF8070;

void endCapture() { rebindAction = -1; }

// The capture of the cell (rebindAction, rebindSlot) for this frame's keys.
void capture() {
    // Besides the idle -1, this rejects an index past the table, which would otherwise reach the
    // array writes below.
    if (rebindAction < 0 || rebindAction >= kActionCount) return;
    int a = rebindAction, slot = rebindSlot & 1;
    uint8_t(&keys)[kActionCount][2] = race.settings.keys;
    // Esc is tested before the scan below, so it can cancel a capture but can't become a binding.
    if (input.pressed[kKeyEscape]) {
        input.pressed[kKeyEscape] = 0;
        endCapture();
        return;
    }
    if (input.pressed[kKeyBackspace] || input.pressed[kKeyDelete]) {
        keys[a][slot] = 0;
        endCapture();
        saveLiveSettings();
        return;
    }
    // If several keys went down in one frame, the lowest code wins and the rest are ignored. The
    // upper limit keeps k within the uint8_t that stores it.
    for (int k = kKeyBackspace; k < 256; ++k) {
        // F11 stays the fullscreen key.
        if (!input.pressed[k] || k == kKeyF11 || k == kKeyWindowsLeft || k == kKeyWindowsRight) continue;
        for (int i = 0; i < kActionCount; ++i)
            for (int j = 0; j < 2; ++j) {
                // The cell being captured is skipped, so pressing the key it already holds gives
                // no "moved" toast. Other cells with the key are emptied, which leaves it in one
                // cell after the write below.
                if ((i == a && j == slot) || keys[i][j] != k) continue;
                keys[i][j] = 0;
                setToast(keyName(k) + " moved from " + actionNames[i] + " to " + actionNames[a]);
            }
        keys[a][slot] = uint8_t(k);
        input.pressed[k] = 0;
        endCapture();
        saveLiveSettings();
        return;
    }
}

void keyCell(float cx, float cy, int action, int slot, float u) {
    constexpr float kWidth = 180, kHeight = 33;
    bool capturing = rebindAction == action && rebindSlot == slot;
    bool hovered = mouseIn(cx, cy, kWidth * u, kHeight * u);
    if (capturing) {
        // The opacity swings between 0.09 and 0.9, that is 0.495 plus or minus 0.405.
        uiRect(cx, cy, kWidth * u, kHeight * u, rgba(kLime, 0.495f + 0.405f * std::sin(9 * race.now)));
        uiText(cx + kWidth * u / 2, cy + 6 * u, 20 * u, rgba(kInk, 1), "PRESS A KEY", 1, 0);
    } else {
        uiRect(cx, cy, kWidth * u, kHeight * u, rgba(0x000000, hovered ? 0.5f : 0.3f));
        int key = race.settings.keys[action][slot];
        if (key) keyChip(cx + kWidth * u / 2, cy + 4 * u, 25 * u, keyName(key), 1, 1);
        else uiText(cx + kWidth * u / 2, cy + 5 * u, 22 * u, rgba(kPaper, 0.3f), "add", 1, 0);
    }
    if (hovered && input.clicked) {
        rebindAction = action;
        rebindSlot = slot;
        input.clicked = 0;
    }
}
}  // namespace

void controlsTable(float x, float y, float w) {
    float u = uiUnit();
    capture();
    // Cells are 180 wide and start 200 apart, which leaves a gap of 20; the alternate column ends
    // 60 units inside the right edge.
    float keyX = x + w - 440 * u, altX = keyX + 200 * u;
    Vec4 header = rgba(kPaper, 0.55f);
    uiText(x + 62 * u, y + 176 * u, 20 * u, header, "ACTION", 0, 0);
    uiText(keyX + 90 * u, y + 176 * u, 20 * u, header, "KEY", 1, 0);
    uiText(altX + 90 * u, y + 176 * u, 20 * u, header, "ALTERNATE", 1, 0);
    float rowY = y + 208 * u;
    for (int a = 0; a < kActionCount; ++a, rowY += 44 * u) {
        float bandX = x + 40 * u, bandW = w - 80 * u;
        bool lit = mouseIn(bandX, rowY, bandW, 39 * u) || rebindAction == a;
        uiRect(bandX, rowY, bandW, 39 * u, rgba(kBandRgb, lit ? 0.13f : 0.05f));
        if (lit) uiRect(bandX, rowY, 3 * u, 39 * u, rgba(kLime, 1));
        const uint8_t* keys = race.settings.keys[a];
        bool unbound = keys[0] == 0 && keys[1] == 0;
        float size = fitTextSize(26 * u, actionNames[a], keyX - 12 * u - (x + 62 * u));
        uiText(x + 62 * u, rowY + 5 * u, size, rgba(unbound ? kUnboundName : kPaper, 1), actionNames[a], 0, 0);
        keyCell(keyX, rowY + 3 * u, a, 0, u);
        keyCell(altX, rowY + 3 * u, a, 1, u);
    }
    const char* hint = rebindAction >= 0 ? "Press the new key.  ESC cancels, BACKSPACE clears."
                                         : "Click a key to change it.  ESC always pauses.  Controller: RT throttle, LT "
                                           "brake, A nitro, B shove, LB / RB shove, D-pad item / pole.";
    // After the loop rowY is just below the last row: 208 + 15 * 44 = 868, so the hint sits at
    // 871, above the button at 900.
    uiText(x + 62 * u, rowY + 3 * u, 19 * u, rgba(kPaper, 0.5f), hint, 0, 0);
    if (button(x + 40 * u, y + 900 * u, 300 * u, 56 * u, "RESET TO DEFAULTS", false, false)) {
        // A freshly constructed Settings supplies the default keys. The capture is ended too, or
        // the next key pressed would overwrite one of the restored bindings.
        const Settings defaults;
        std::memcpy(race.settings.keys, defaults.keys, sizeof defaults.keys);
        endCapture();
        saveLiveSettings();
        setToast("Controls reset to defaults");
    }
}
