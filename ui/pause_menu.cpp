// The pause menu over a paused offline race: a summary of the race so far, RESUME, the five
// ways out (restart, replay, photo mode, settings, quit) and the standings. Its elements fade
// and slide in one after another from the moment the pause opened.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/input.h"
#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/race_readouts.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_anim.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kGold = 0xFFC653;

struct Entry {
    float t = 0;
    // The ease of an element that starts d seconds after the pause opened.
    float ease(float d) const { return easeOut((t - d) * 2.857143f); }
};

// The remaining offset falls with the cube of what is left of the ease: halfway, 40 px has already
// shrunk to 5.
float slide(float e, float distance) {
    float r = 1 - e;
    return r * r * r * distance;
}

struct Tile {
    const char* title;
    const char* subtitle;
    uint32_t accent;
};
// The position in this table is the number tileAction switches on, so the two must be reordered
// together.
const Tile kTiles[5] = {
    {"RESTART", "Start this race again from the grid", kLime},
    {"REPLAY LAST 12 S", "Watch what just happened", kLime},
    {"PHOTO MODE", "Freeze the action and frame a shot", kLime},
    {"SETTINGS", "Graphics, controls and audio", kLime},
    {"QUIT TO MENU", "Leave this race", 0xFF4E38},
};

// Darkens the scene in 48 columns, from 0.92 opacity at the left, behind the menu, to 0.32 at the
// right. Shared floored boundaries keep the columns free of seams.
void backdrop(float u, float W, float H) {
    for (int i = 0; i < 48; ++i) {
        float x0 = std::floor(float(i) * W / 48), x1 = std::floor(float(i + 1) * W / 48);
        float alpha = 0.92f - 0.6f * std::pow(float(i) / 47, 0.6f);
        uiRect(x0, 0, x1 - x0, H, Vec4{4 / 255.0f, 9 / 255.0f, 16 / 255.0f, alpha});
    }
    uiRect(0, 0, W, 6 * u, rgba(kLime, 1));
    // Five strips from 10u to 26u high all start at the top, so their overlap is strongest near
    // the bar and thins out downwards.
    for (int k = 0; k < 5; ++k) uiRect(0, 0, W, float(10 + 4 * k) * u, rgba(kLime, 0.03f));
}

void header(const Entry& at, float u, float W) {
    float e = at.ease(0);
    // uiAlpha is shared by the whole interface. Each part sets its own value before drawing, and
    // screenPause puts it back to 1 at the end.
    uiAlpha = e;
    drawLogo(W - 430 * u, 50 * u - slide(e, 10 * u), 0.95f * u);
    std::string chipText =
        upperCase(trackName(race.setup.track)) + "     /     " + upperCase(modeName(race.setup.mode));
    float cx = 90 * u - slide(e, 30 * u);
    float cw = uiTextWidth(18 * u, chipText) + 36 * u;
    uiRect(cx, 118 * u, cw, 34 * u, faded(kLime, 0.1f));
    uiRect(cx, 118 * u, 4 * u, 34 * u, faded(kLime, 1));
    uiText(cx + 20 * u, 126 * u, 18 * u, faded(kLime, 1), chipText, 0, 0);
    float px = 90 * u - slide(e, 40 * u);
    float pw = uiText(px, 160 * u, 116 * u, faded(kPaper, 1), "PAUSED", 0, -0.12f);
    slantStripes(px + pw + 22 * u, 196 * u, 74 * u, 15 * u, 24 * u, faded(kLime, 1));
}

void summaryCards(const Entry& at, float u) {
    float e = at.ease(0.04f);
    uiAlpha = e;
    float x = 90 * u - slide(e, 40 * u), y = 318 * u;
    cutCornerRect(x, y, 500 * u, 74 * u, 12 * u, Vec4{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.85f * e});
    int32_t mode = race.setup.mode;
    // The label has to agree with what modeCounterText returns for the mode, as the two share a
    // card.
    const char* counterLabel = mode == kModeElimination ? "RIDERS LEFT" : mode == kModeStuntArena ? "TIME LEFT" : "LAP";
    struct Card {
        std::string label, value;
        uint32_t colour;
    };
    const Card cards[4] = {
        {"POSITION", std::to_string(playerPlace()) + "/" + std::to_string(race.standings().size()), kLime},
        {counterLabel, modeCounterText(), kPaper},
        {"RACE TIME", lapTimeText(race.raceClock), kPaper},
        {"BEST LAP", lapTimeText(race.bestLap), kGold},
    };
    // Four columns of 125u fill the 500u plate; the first has no divider on its left.
    for (int i = 0; i < 4; ++i) {
        float cx = x + 125 * u * float(i);
        if (i > 0) uiRect(cx, y + 12 * u, u, 50 * u, faded(kPaper, 0.1f));
        uiText(cx + 16 * u, y + 12 * u, 14 * u, faded(kPaper, 0.55f), cards[i].label, 0, 0);
        uiText(cx + 16 * u, y + 31 * u, 30 * u, faded(cards[i].colour, 1), cards[i].value, 0, -0.04f);
    }
}

// The big lime button drawn by the screen itself; true when clicked this frame.
bool resumeButton(const Entry& at, float u) {
    float e = at.ease(0.08f);
    uiAlpha = e;
    float x = 90 * u - slide(e, 40 * u), y = 414 * u, w = 500 * u, h = 92 * u;
    bool hovered = mouseIn(x, y, w, h);
    // The key uses the resting position, not the sliding x, so the hover animation keeps its
    // identity while the button moves in. The hit test above does follow the slide.
    float hv = anim(widgetId(90 * u, 414 * u, kSaltPauseResume), hovered ? 1.0f : 0.0f, 14);
    uiRect(x + 5 * u, y + 7 * u, w, h, Vec4{0, 0, 0, 0.4f * e});
    uiRect(x, y, w, h, Vec4{0.80392164f + 0.084f * hv, 1, 0.196078449f + 0.301f * hv, e});
    uiRect(x, y, w, 3 * u, Vec4{1, 1, 1, 0.5f * e});
    uiText(x + 28 * u, y + 10 * u, 52 * u, faded(kInk, 1), "RESUME", 0, -0.08f);
    uiText(x + 30 * u, y + 64 * u, 16 * u, faded(kInk, 0.65f), "BACK INTO THE RACE", 0, 0);
    for (int k = 0; k < 3; ++k)
        chevron(x + w - 100 * u + float(k) * 20 * u + 12 * u * hv, y + 30 * u, 32 * u, 7 * u,
                faded(kInk, 0.35f + 0.25f * float(k)));
    uiSound(x, y, hovered);
    return hovered && input.clicked;
}

// Only quitting clears race.paused here; the other choices leave the flag to the calls they make.
void tileAction(int i) {
    switch (i) {
    case 0: race.startCountdown(); break;
    case 1: race.startReplay(); break;  // needs 30 stored frames; paused stays for the way back
    case 2: enterPhotoMode(); break;
    case 3:
        menuScreen = kMenuSettings;
        // Records that settings were opened from the pause, as menuScreen alone doesn't tell where
        // the player came from.
        ui.settingsFromPause = 1;
        break;
    default:
        race.paused = false;
        race.reset();
        race.phase = kPhaseMenus;
        // Chosen after race.reset(), so it depends on the value of careerEvent that the reset
        // leaves: 0 or more leads to the career screen, a negative one to the main menu.
        menuScreen = race.careerEvent >= 0 ? kMenuCareer : kMenuMain;
        break;
    }
}

void keyHint(const Entry& at, float u, float H) {
    float e = at.ease(0.32f);
    uiAlpha = e;
    float cw = keyChip(90 * u, H - 78 * u, 28 * u, actionKeyLabel(13), e, 0);
    uiText(90 * u + cw + 10 * u, H - 73 * u, 18 * u, faded(kPaper, 0.7f), "RESUME", 0, -0.03f);
}

void standingsPanel(const Entry& at, float u, float W) {
    float e = at.ease(0.12f);
    bool stunt = race.setup.mode == kModeStuntArena;
    // The vector holds pointers to the riders themselves, which lets the loop find the player's
    // row by comparing addresses.
    std::vector<Rider*> order = race.standings();
    float x = W - 550 * u + slide(e, 40 * u), top = 200 * u, w = 480 * u;
    // The panel grows by 50u a rider: eight of them make it 482u high.
    float h = 82 * u + 50 * u * float(order.size());
    uiAlpha = e;
    uiRect(x + 6 * u, top + 6 * u, w, h, Vec4{0, 0, 0, 0.3f * e});
    cutCornerRect(x, top, w, h, 16 * u, faded(0x08111A, 0.84f));
    uiRect(x, top, w, 3 * u, faded(kLime, 1));
    uiText(x + 26 * u, 220 * u, 26 * u, faded(kPaper, 1), "STANDINGS", 0, -0.06f);
    uiText(x + 454 * u, 226 * u, 15 * u, faded(kPaper, 0.5f), stunt ? "SCORE" : "TAKEDOWNS", 2, 0);
    for (size_t i = 0; i < order.size(); ++i) {
        const Rider& r = *order[i];
        // Multiplying by the panel's own ease keeps a row from showing more strongly than the
        // plate behind it. Row 7 starts at 0.15 + 0.28 = 0.43 s.
        float ra = at.ease(0.15f + 0.04f * float(i)) * e;
        float y = 268 * u + 50 * u * float(i);
        if (&r == race.player) {
            uiRect(x + 12 * u, y, 456 * u, 44 * u, rgba(kLime, 0.14f * ra));
            uiRect(x + 12 * u, y, 4 * u, 44 * u, rgba(kLime, ra));
        }
        // An eliminated rider's place and name are dimmed to 0.4, while the paint stripe and the
        // figure at the right keep the full row opacity.
        float na = r.eliminated ? 0.4f * ra : ra;
        uiText(x + 46 * u, y + 8 * u, 24 * u, rgba(i == 0 ? kGold : kPaper, na), std::to_string(i + 1), 1, 0);
        uiRect(x + 76 * u, y + 12 * u, 6 * u, 20 * u, rgba(uint32_t(r.paint), ra));
        uiText(x + 96 * u, y + 9 * u, 23 * u, rgba(kPaper, na), r.eliminated ? r.name + "  /  OUT" : r.name, 0, -0.04f);
        if (stunt)
            uiText(x + 454 * u, y + 9 * u, 23 * u, rgba(kGold, 0.85f * ra), std::to_string(r.score), 2, 0);
        else
            uiText(x + 454 * u, y + 9 * u, 23 * u, rgba(kPaper, 0.85f * ra), std::to_string(r.takedowns) + " KO", 2, 0);
    }
}
}  // namespace

// Draws and runs the pause screen in one pass, with the backdrop first because everything else
// lies on it.
void screenPause() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    // Read once and passed to every part, so all the staggered delays count from the same moment.
    Entry at{holdTime(2)};
    backdrop(u, W, H);
    header(at, u, W);
    summaryCards(at, u);
    // Clearing the flag doesn't cut the frame short: the rest of the screen is still drawn after
    // the click.
    if (resumeButton(at, u)) race.paused = false;
    // Tiles are 62u high and 70u apart, from 526u down to 868u. An action runs inside the loop, so
    // later tiles, the key hint and the standings are drawn after it, from the state it leaves.
    for (int i = 0; i < 5; ++i) {
        float e = at.ease(0.12f + 0.04f * float(i));
        uiAlpha = e;
        if (menuTile(90 * u - slide(e, 40 * u), 526 * u + 70 * u * float(i), 500 * u, 62 * u, 0, kTiles[i].title,
                     kTiles[i].subtitle, nullptr, kTiles[i].accent, false))
            tileAction(i);
    }
    keyHint(at, u, H);
    standingsPanel(at, u, W);
    // Anything drawn after this screen would otherwise inherit the standings panel's fade.
    uiAlpha = 1;
}
