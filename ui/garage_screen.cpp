// The garage: the five bikes to browse and ride, the kit's colours from one palette, the paint
// finish, and the shop where career money buys bikes, finishes and upgrades. Every choice goes
// into the live settings, onto the player's bike at once, and is saved at once. A purchase
// checks the money first and, when it is short, changes nothing but the toast.
#include <algorithm>
#include <string>

#include "app/input.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "race/race_tables.h"
#include "ui/kit_palette.h"
#include "ui/screens.h"
#include "ui/settings_commit.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653, kGreen = 0x7DFF9A, kRed = 0xFF4E38;
const char* const kShort = "Not enough money: win career events";


constexpr int kFinishCount = 5;
const char* const kFinishNames[kFinishCount] = {"Gloss", "Metallic", "Pearl", "Matte", "Chrome"};
// The index is shared with kFinishNames and the bits of finOwned. Ownership is decided by the bit
// and not by a price of 0.
constexpr int32_t kFinishPrices[kFinishCount] = {0, 0, 1500, 2500, 4000};

const char* const kUpgradeNames[3] = {"ENGINE", "TURBO", "CHASSIS"};
const char* const kUpgradeEffects[3] = {"+2.5 m/s top speed", "+2 acceleration", "+6% handling"};
constexpr int32_t kUpgradePrices[3] = {1200, 2500, 4500};  // the next level's, by the current level
constexpr int32_t kUpgradeMax = 3;

// Takes price from the money when there is enough; otherwise only the toast.
bool pay(int32_t price) {
    Settings& s = race.settings;
    // Having exactly the price is enough: 1500 buys a finish at 1500 and leaves 0.
    if (s.money < price) {
        setToast(kShort);
        return false;
    }
    // Only the live value changes here. The caller must still record what was bought and save, or
    // the payment wouldn't be stored with it.
    s.money -= price;
    return true;
}

// Callers write the new value into the settings first, since neither call here takes it as an
// argument.
void kitChanged() {
    race.applyPlayerKit();
    saveLiveSettings();
}

// colour refers to the field in the live settings, so a click on a swatch changes it directly.
void colourRow(float x, float y, const char* label, uint32_t& colour) {
    float u = uiUnit();
    uiText(x, y, 24 * u, rgba(kPaper, 0.8f), label, 0, 0);
    for (int i = 0; i < kKitPaletteSize; ++i) {
        float sx = x + 42 * u * float(i), sy = y + 32 * u;
        // The white square is drawn first and is 4 units larger on each side, so the swatch on top
        // leaves a frame. A colour that isn't in the palette frames none.
        if (colour == kitPalette[i]) uiRect(sx - 4 * u, sy - 4 * u, 42 * u, 42 * u, rgba(0xFFFFFF, 1));
        uiRect(sx, sy, 34 * u, 34 * u, rgba(kitPalette[i], 1));
        if (input.clicked && mouseIn(sx, sy, 34 * u, 34 * u)) {
            colour = kitPalette[i];
            kitChanged();
        }
    }
}

// Maps each figure onto the bar: a top speed of 60 gives 0 and 85 gives 1, an acceleration of 20
// gives 0 and 33 gives 1. Values outside these ranges are left for the caller to clamp.
float statFraction(const BikeSpec& b, int k) {
    switch (k) {
    case 0: return (b.topSpeed - 60) * 0.04f;
    case 1: return (b.accel - 20) / 13;
    case 2: return (b.handling - 0.7f) / 0.7f;
    default: return (b.trickRate - 0.7f) / 0.7f;
    }
}

void bikePanel(float u) {
    Settings& s = race.settings;
    panel(50 * u, 30 * u, 760 * u, 1000 * u, 0.78f);
    uiText(70 * u, 50 * u, 56 * u, rgba(kPaper, 1), "GARAGE", 0, -0.2f);
    int step = 0;
    // Going back is a step of kBikeCount - 1, which avoids a negative operand for the modulo: with
    // five bikes, (0 + 4) % 5 = 4. If both directions are pressed in one frame, the later test
    // wins and the step is forward.
    if (button(70 * u, 140 * u, 60 * u, 60 * u, "<", false, false) || input.pressed[kKeyLeft] ||
        input.pressed[letterKey('A')])
        step = kBikeCount - 1;
    if (button(710 * u, 140 * u, 60 * u, 60 * u, ">", false, false) || input.pressed[kKeyRight] ||
        input.pressed[letterKey('D')])
        step = 1;
    if (step) {
        // The clamp comes before the step, so an index out of range is brought back to a real bike
        // first.
        s.bike = (std::clamp(s.bike, 0, kBikeCount - 1) + step) % kBikeCount;
        kitChanged();
    }
    const BikeSpec& b = bikes[std::clamp(s.bike, 0, kBikeCount - 1)];
    uiText(420 * u, 136 * u, 56 * u, rgba(kPaper, 1), b.bikeName, 1, -0.15f);
    uiText(420 * u, 192 * u, 24 * u, rgba(kGold, 1), b.bikeClass, 1, 0);
    uiText(70 * u, 240 * u, 24 * u, rgba(kPaper, 0.8f), b.blurb, 0, 0);
    const char* const statLabels[4] = {"TOP SPEED", "ACCELERATION", "HANDLING", "TRICKS"};
    for (int k = 0; k < 4; ++k) {
        float y = (290 + 40 * float(k)) * u;
        uiText(70 * u, y, 24 * u, rgba(kPaper, 0.8f), statLabels[k], 0, 0);
        uiRect(300 * u, y + 10 * u, 420 * u, 10 * u, rgba(0xFFFFFF, 0.15f));
        // The lower limit keeps a twentieth of the bar visible even for the weakest figure.
        uiRect(300 * u, y + 10 * u, 420 * u * clamp(statFraction(b, k), 0.05f, 1.0f), 10 * u, rgba(kRed, 1));
    }
    colourRow(70 * u, 470 * u, "PAINT", s.paint);
    colourRow(70 * u, 546 * u, "ACCENT", s.accent);
    colourRow(70 * u, 622 * u, "WHEELS", s.wheel);
    colourRow(70 * u, 698 * u, "SUIT", s.suit);
    colourRow(70 * u, 774 * u, "HELMET", s.helmet);

    uiText(70 * u, 862 * u, 24 * u, rgba(kPaper, 0.8f), "FINISH", 0, 0);
    for (int f = 0; f < kFinishCount; ++f) {
        bool owned = (s.finOwned >> f) & 1u;
        std::string label = owned ? kFinishNames[f] : moneyText(kFinishPrices[f]);
        if (!button((70 + 132 * float(f)) * u, 894 * u, 124 * u, 44 * u, label, false, s.finish == f)) continue;
        if (!owned) {
            // When the money is short the loop moves on before the selection below, so the current
            // finish stays.
            if (!pay(kFinishPrices[f])) continue;
            s.finOwned |= 1u << f;
            setToast(std::string("Unlocked the ") + kFinishNames[f] + " finish");
        }
        // A finish just bought is also put on, and the one save in kitChanged covers the payment,
        // the ownership bit and the choice.
        s.finish = f;
        kitChanged();
    }
}

void shopPanel(float u) {
    Settings& s = race.settings;
    panel(840 * u, 30 * u, 600 * u, 520 * u, 0.78f);
    uiText(870 * u, 50 * u, 56 * u, rgba(kPaper, 1), "CAREER", 0, -0.2f);
    uiText(1410 * u, 64 * u, 28 * u, rgba(kGold, 1), moneyText(s.money), 2, 0);
    // The clamped copy serves as shift count and as index into the prices, names and upgrades, all
    // of which need a valid bike.
    int b = std::clamp(s.bike, 0, kBikeCount - 1);
    if (!((s.owned >> b) & 1u)) {
        uiText(870 * u, 140 * u, 24 * u, rgba(kPaper, 0.8f), "Free to ride in quick races. Career events need it bought.",
               0, 0);
        // pay stands after the && because it takes the money: it must run only once the button has
        // been clicked.
        if (button(870 * u, 190 * u, 360 * u, 60 * u, "BUY  " + moneyText(bikePrices[b]), true, false) &&
            pay(bikePrices[b])) {
            s.owned |= 1u << b;
            setToast(std::string("The ") + bikes[b].bikeName + " is yours");
            saveLiveSettings();
        }
        return;
    }
    uiText(870 * u, 130 * u, 24 * u, rgba(kGreen, 1), "Owned. Upgrades apply in career events.", 0, 0);
    for (int line = 0; line < 3; ++line) {
        float y = (180 + 110 * float(line)) * u;
        // A reference into the settings, so the increment below changes the stored level of this
        // bike only.
        int32_t& level = s.upg[b][line];
        uiText(870 * u, y, 28 * u, rgba(kPaper, 1), kUpgradeNames[line], 0, 0);
        uiText(870 * u, y + 36 * u, 24 * u, rgba(kPaper, 0.6f), kUpgradeEffects[line], 0, 0);
        for (int pip = 0; pip < kUpgradeMax; ++pip)
            uiRect((1060 + 34 * float(pip)) * u, y + 8 * u, 26 * u, 18 * u,
                   pip < level ? rgba(kRed, 1) : rgba(0xFFFFFF, 0.15f));
        // This must come before the price lookup, since a level of 3 would read past the three
        // prices.
        if (level >= kUpgradeMax) {
            uiText(1300 * u, y, 28 * u, rgba(kPaper, 1), "MAX", 1, 0);
            continue;
        }
        // The current level picks the next price: a level of 1 costs 2500 to raise, and all three
        // levels together cost 8200. The max keeps a negative level from indexing before the
        // table.
        int32_t price = kUpgradePrices[std::max(level, 0)];
        if (button(1190 * u, y, 220 * u, 50 * u, moneyText(price), false, false) && pay(price)) {
            ++level;
            saveLiveSettings();
        }
    }
}
}  // namespace

void screenGarage() {
    if (!uiGfx()) return;
    float u = uiUnit();
    bikePanel(u);
    shopPanel(u);
    // Leaving is handled after both panels have acted, so a click on them in this frame still
    // counts. If Enter and Esc are pressed together, the return makes Enter win.
    if (button(70 * u, 950 * u, 260 * u, 60 * u, "QUICK RACE", true, false) || input.pressed[kKeyEnter]) {
        menuScreen = kMenuQuick;
        return;
    }
    if (button(350 * u, 950 * u, 200 * u, 60 * u, "BACK", false, false) || input.pressed[kKeyEscape])
        menuScreen = kMenuMain;
}
