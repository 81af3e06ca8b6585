// The settings screen's option rows, one table a tab, with the help text of every row and the
// region texts. A row shows its index through the mapping of its own table and stores the
// picked option through its handler; that is all a row does.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/paths.h"
#include "app/region_names.h"
#include "app/run_state.h"
#include "app/settings_keys.h"
#include "platform/sdl/window.h"
#include "ui/online_view.h"
#include "ui/screens.h"
#include "ui/settings_screen.h"

// Maps a position in the left column to a tab id: position 2 holds id 5, so CONTROLS is the third
// tile. The ids themselves pick the row tables, titles and scroll positions, so a new tile order
// is made here and not by renumbering the ids.
const int32_t settingsTabOrder[kSettingsTabCount] = {0, 1, 5, 2, 3, 4};

namespace {
// The settings screen keeps its own constant of the same value and uses it as the index of the
// CUSTOM card, so the two must change together.
constexpr int32_t kCustomPreset = 5;

// The row of a two-option "Off" / "On" byte setting; custom: storing it makes the graphics a
// custom mix.
OptionRow switchRow(const char* label, bool& field, Settings* custom = nullptr) {
    // The handler holds a reference to the field and the plain Settings pointer, so the record
    // must outlive the row. The shown index is read once, here; a later change of the field
    // appears when the rows are next built.
    return {label, {"Off", "On"}, field ? 1 : 0, [&field, custom](int i) {
                field = i != 0;
                if (custom) custom->preset = kCustomPreset;
            }};
}

// A row over a table of stored values: shown is the index the current value reads as.
template <class T, size_t N>
OptionRow tableRow(const char* label, std::vector<std::string> options, T& field, const T (&values)[N], int shown,
                   Settings* custom = nullptr) {
    // The value table is captured by reference too, so it needs static storage: a local array
    // would be gone by the time the handler runs.
    return {label, std::move(options), shown, [&field, &values, custom](int i) {
                // The clamp keeps an index outside the table from reading past it: with five
                // values, -1 stores the first and 7 the last. The option texts should be as many
                // as the values, since a surplus option would store the last value again.
                field = values[std::clamp(i, 0, int(N) - 1)];
                if (custom) custom->preset = kCustomPreset;
            }};
}

// For fields that store the option's index itself. Reordering the texts of such a row changes what
// an already saved number means.
OptionRow indexRow(const char* label, std::vector<std::string> options, int32_t& field) {
    return {label, std::move(options), field, [&field](int i) { field = i; }};
}

// Each table runs parallel to the option texts of its row: entry i is what option i stores, so 0
// here is "Off" and 48 in kCloudSteps is "High".
constexpr int32_t kDynFps[5] = {0, 60, 90, 120, 144};
// The even steps of 0.25 matter, because scaleIndex computes the index instead of searching; an
// uneven table would need another mapping.
constexpr float kScales[5] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
constexpr int32_t kCloudSteps[4] = {20, 32, 48, 80};
constexpr float kFovs[5] = {55, 62, 70, 80, 90};

// A stored value that matches no option still has to show as one: 75 reads as "Off". Showing it
// doesn't rewrite the field, which keeps its value until an option is picked.
int dynFpsIndex(int32_t v) { return v == 144 ? 4 : v == 120 ? 3 : v == 90 ? 2 : v == 60 ? 1 : 0; }
// Values other than 1 and 2 read as the last option, "4x".
int msaaIndex(int32_t v) { return v == 1 ? 0 : v == 2 ? 1 : 2; }
// Rounds to the nearest step: 0.9 gives 1.6, so index 2, "100%". The clamp holds larger or smaller
// scales at the ends: 2.0 gives 6 and shows as index 4.
int scaleIndex(float v) { return std::clamp(int(std::lround((v - 0.5f) * 4)), 0, 4); }
int shadowIndex(int32_t v) { return v == 1024 ? 0 : v == 2048 ? 1 : 2; }
// Takes the first step that is not below the value, so 40 shows as "High" (48) and anything over
// 48 as "Ultra".
int cloudIndex(int32_t v) { return v <= 20 ? 0 : v <= 32 ? 1 : v <= 48 ? 2 : 3; }
// The bounds lie one above the table's values, so a float slightly off still finds its option:
// 62.4 shows as "62", while 65 falls to "70".
int fovIndex(float v) { return v <= 56 ? 0 : v <= 63 ? 1 : v <= 71 ? 2 : v <= 81 ? 3 : 4; }

// The labels double as keys into kHelp, so a label changed here must change there as well or the
// row loses its help text.
std::vector<OptionRow> graphicsRows(Settings& s) {
    // Rows given c turn the preset to custom. Hold frame rate, FXAA, hardware RT and wet track go
    // without it, so changing them leaves the chosen preset selected.
    Settings* c = &s;
    return {
        switchRow("Ray-traced lighting", s.rt, c),
        tableRow("Hold frame rate (dynamic res)", {"Off", "60 FPS", "90 FPS", "120 FPS", "144 FPS"}, s.dynfps, kDynFps,
                 dynFpsIndex(s.dynfps)),
        switchRow("Edge smoothing (FXAA)", s.fxaa),
        switchRow("Motion blur", s.mblur, c),
        switchRow("Hardware RT (DXR, may stutter)", s.hwrt),
        tableRow("Anti-aliasing (MSAA)", {"Off", "2x", "4x"}, s.msaa, kMsaaCounts, msaaIndex(s.msaa), c),
        tableRow("Render scale", {"50%", "75%", "100%", "125%", "150%"}, s.scale, kScales, scaleIndex(s.scale), c),
        switchRow("Shadows", s.shadows, c),
        switchRow("Soft shadows (PCSS)", s.soft, c),
        tableRow("Shadow resolution", {"1024", "2048", "4096"}, s.shadowRes, kShadowSizes, shadowIndex(s.shadowRes), c),
        switchRow("Volumetric clouds", s.clouds, c),
        tableRow("Cloud quality", {"Low", "Medium", "High", "Ultra"}, s.cloudSteps, kCloudSteps,
                 cloudIndex(s.cloudSteps), c),
        switchRow("Wet track", s.wet),
        switchRow("Bloom", s.bloom, c),
    };
}

std::vector<OptionRow> gameplayRows(Settings& s) {
    // regionOptions returns one text for each region number, in order, so the picked index can be
    // stored as the region directly. The shown index is clamped because the stored region might
    // lie outside the list.
    OptionRow region{"Online region", regionOptions(), std::clamp(s.region, 0, kRegionCount - 1),
                     [&s](int i) { s.region = i; }};
    return {
        indexRow("Difficulty", {"Easy", "Normal", "Hard"}, s.diff),
        indexRow("Rival aggression", {"Calm", "Normal", "Brutal"}, s.aggr),
        indexRow("Default camera", {"Chase", "Close chase", "Helmet", "Shoulder"}, s.cam),
        tableRow("Field of view", {"55", "62", "70", "80", "90"}, s.fov, kFovs, fovIndex(s.fov)),
        OptionRow{"Speed units", {"km/h", "mph"}, s.mph ? 1 : 0, [&s](int i) { s.mph = i != 0; }},
        switchRow("Trick landing assist", s.assist),
        switchRow("Camera shake", s.shake),
        switchRow("Minimap", s.map),
        switchRow("Slow motion", s.slowmo),
        switchRow("Commentary", s.comms),
        switchRow("Controller rumble", s.rumble),
        region,
    };
}

std::vector<OptionRow> displayRows(Settings& s) {
    // Fullscreen is asked of the window and not of the settings record, so the row stays right
    // when a shortcut toggled it. With no window it shows "Off".
    bool fullscreen = mainWindow && plat::isFullscreen(mainWindow);
    return {
        indexRow("Frame rate limit",
                 {"Unlimited", "30 FPS", "45 FPS", "60 FPS", "75 FPS", "90 FPS", "120 FPS", "144 FPS", "165 FPS"},
                 s.fpsLimit),
        switchRow("V-Sync", s.vsync),
        switchRow("Show FPS", s.fps),
        OptionRow{"Fullscreen", {"Off", "On"}, fullscreen ? 1 : 0,
                  [](int) {
                      // The picked index isn't used: with two options, a change of option is a
                      // flip.
                      if (mainWindow) plat::toggleFullscreen(mainWindow, Paths::displayFile);
                  }},
        indexRow("Scenery distance", {"Near", "Standard", "Far"}, s.detail),
        indexRow("Exposure", {"Low", "Normal", "Bright", "Very bright"}, s.grade),
        switchRow("Rider names", s.names),
    };
}

std::vector<OptionRow> effectsRows(Settings& s) {
    return {switchRow("Cinematic loops", s.cinema), switchRow("Exhaust flames", s.flames),
            switchRow("Rubber duck shove", s.quack)};
}

// Volumes are stored as fractions from 0 to 1 and shown in eleven steps of 10%.
OptionRow volumeRow(const char* label, float& field) {
    std::vector<std::string> percent;
    for (int i = 0; i <= 10; ++i) percent.push_back(std::to_string(10 * i) + "%");
    // Rounding, not truncation, undoes the inexact tenths: a stored value that multiplies out to
    // 6.9999 must still show as index 7, "70%".
    return {label, std::move(percent), int(std::lround(field * 10)), [&field](int i) { field = 0.1f * float(i); }};
}

std::vector<OptionRow> audioRows(Settings& s) {
    return {volumeRow("Master volume", s.vol), volumeRow("Effects", s.sfx), volumeRow("Engine", s.eng)};
}

struct HelpRow {
    const char* label;
    const char* text;
};
// Searched from the top by label, so the order is free and the first of two equal labels would
// win.
const HelpRow kHelp[] = {
    {"Ray-traced lighting", "Traced bounce light and reflections. The biggest visual upgrade, and the heaviest option."},
    {"Hold frame rate (dynamic res)",
     "Lowers the 3D resolution a little in heavy moments so the frame rate holds at the target. The menus stay sharp."},
    {"Edge smoothing (FXAA)",
     "Softens jagged edges, then sharpens the picture again so detail stays crisp. Works well alongside MSAA."},
    {"Motion blur", "Blurs the scenery as it rushes past, the way a camera sees speed. Your own bike stays sharp. Needs "
                    "ray-traced lighting on."},
    {"Hardware RT (DXR, may stutter)", "Uses the graphics card's ray-tracing cores. Can hitch on some drivers."},
    {"Anti-aliasing (MSAA)", "Smooths the edges of bikes, trees and track. 4x is cleaner but costs more."},
    {"Render scale", "The resolution of the 3D scene. Above 100% renders extra pixels for a sharper picture."},
    {"Shadows", "Sun and moon shadows from riders, trees and props."},
    {"Soft shadows (PCSS)", "Shadows get softer the further they fall from what casts them, like real ones."},
    {"Shadow resolution", "Higher values give crisper shadow edges."},
    {"Volumetric clouds", "Real 3D clouds that drift and catch the light."},
    {"Cloud quality", "More detail inside the clouds: smoother and softer, but slower."},
    {"Wet track", "Puddles and reflections on the road in wet weather."},
    {"Bloom", "Bright lights, nitro flames and fairy lights glow."},
    {"Difficulty", "How fast and clever the rival riders are."},
    {"Rival aggression", "How often rivals shove you, whack you and use items on you."},
    {"Default camera", "The camera each race starts with."},
    {"Field of view", "Wider shows more around you and feels faster."},
    {"Speed units", "Speedometer in kilometres or miles per hour."},
    {"Trick landing assist", "Helps you land flips and spins cleanly."},
    {"Camera shake", "The camera shakes on hits, landings and nitro."},
    {"Minimap", "The round track map in the bottom-left corner."},
    {"Slow motion", "Slow-motion moments for big takedowns and stunts."},
    {"Commentary", "Commentator lines about what happens in the race."},
    {"Controller rumble", "Gamepad vibration for impacts and the engine."},
    {"Frame rate limit", "Caps the frame rate to save power or keep it steady."},
    {"V-Sync", "Matches your monitor's refresh to stop tearing. Adds a little input delay."},
    {"Online region",
     "Where your online races are hosted. The game measures your ping to every region (shown next to each one). "
     "Automatic uses your lowest. Races with friends or strangers go to the region that's fairest for everyone in "
     "them, and Find Match looks for riders in your region first."},
    {"Show FPS", "A frame rate counter at the top of the screen. F1 also toggles it."},
    {"Fullscreen", "Fill the whole screen. F11 or Alt+Enter also toggles it, and the game remembers your choice."},
    {"Scenery distance", "How far away trees and props are drawn."},
    {"Exposure", "Overall picture brightness."},
    {"Rider names", "Name tags above the rival riders."},
    {"Cinematic loops", "The camera swings out to show you going round loops."},
    {"Exhaust flames", "Flames from the exhaust on nitro."},
    {"Rubber duck shove", "The rubber duck gag on shove takedowns."},
    {"Master volume", "Everything you hear."},
    {"Effects", "Crashes, items, whacks, rings and menu sounds."},
    {"Engine", "Your engine and the rival bikes."},
};
}  // namespace

// The returned handlers refer to s, so the rows must not be kept longer than it. CONTROLS and
// unknown ids fall to the default and give an empty list.
std::vector<OptionRow> settingsRows(int32_t tab, Settings& s) {
    switch (tab) {
    case kTabGraphics: return graphicsRows(s);
    case kTabGameplay: return gameplayRows(s);
    case kTabAudio: return audioRows(s);
    case kTabDisplay: return displayRows(s);
    case kTabEffects: return effectsRows(s);
    default: return {};
    }
}

const char* settingsHelp(const char* label) {
    if (!label) return nullptr;
    for (const HelpRow& row : kHelp)
        if (std::strcmp(row.label, label) == 0) return row.text;
    return nullptr;
}

std::string regionPingText(int region) {
    float ping = onlineView.status.regionPing(region);
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // pings.
    if (!(ping > 0)) return "";
    // The leading spaces let callers append the result straight to a region name; with no ping the
    // name stands alone.
    return "  " + std::to_string(std::lround(ping)) + " ms";
}

// Looks for the lowest measured ping first, because the first option has to name that region
// before the others are listed.
std::vector<std::string> regionOptions() {
    // Index 0 is the automatic entry, so it can also mean "none found yet".
    int best = 0;
    float bestPing = 0;
    for (int i = 1; i < kRegionCount; ++i) {
        float ping = onlineView.status.regionPing(i);
        // The strict comparison gives a tie to the lower index. With pings of 0, 80 and 45 for
        // regions 1 to 3, region 1 is skipped, 2 is taken, then 3 replaces it.
        if (ping > 0 && (best == 0 || ping < bestPing)) {
            best = i;
            bestPing = ping;
        }
    }
    // Without a single measured ping the suggested region is named instead, clamped so that it can
    // index kRegionNames. If that is 0 as well, the first option shows its bare name.
    if (best == 0) best = std::clamp(onlineView.status.suggestedRegion, 0, kRegionCount - 1);
    std::vector<std::string> options;
    options.push_back(best == 0 ? std::string(kRegionNames[0])
                                : std::string(kRegionNames[0]) + " (" + kRegionNames[best] + regionPingText(best) + ")");
    // Entry i must land at position i, because the option's index is what gets stored as the
    // region.
    for (int i = 1; i < kRegionCount; ++i) options.push_back(kRegionNames[i] + regionPingText(i));
    return options;
}

// Each element starts 0.035 s after the one before and takes 0.35 s. For i = 2 at t = 0.245, x is
// (0.245 - 0.07) / 0.35 = 0.5 and the result 1 - 0.125 = 0.875. Before its start an element gives
// 0, after its end 1.
float rowEase(float t, int i) {
    float x = std::clamp((t - 0.035f * float(i)) / 0.35f, 0.0f, 1.0f);
    float r = 1 - x;
    return 1 - r * r * r;
}
