/*
 * Builds a constant table that ties each settings key to a field of the record, the rule for its
 * numbers, its owner and, for some, an environment variable and a field of the renderer's copy.
 * The small constexpr builders fill one row at a time, and fromEnv and toRenderer return extended
 * copies of it, so the rows are finished before the program runs. Lookup, limiting, copying
 * between records and filling GraphicsSettings then reach the fields through the rows' member
 * pointers. Nothing changes the table afterwards, so these functions can be called in any order.
 */
#include "app/settings_keys.h"

#include <algorithm>

#include "app/math.h"

namespace {

using enum KeyOwner;

// The quick race's track choices: Frostbite Circuit, or the custom track.
constexpr int32_t kTrackChoices[] = {0, 2};

// Starts a row with every field pointer null, so the caller must set one of i, f, b and u before
// the row is usable. Rule comes before owner here but after it in numberKey; they are separate
// enum classes, so swapping them does not compile.
constexpr SettingKey row(std::string_view key, KeyRule rule, KeyOwner owner) {
    SettingKey k;
    k.key = key;
    k.rule = rule;
    k.owner = owner;
    return k;
}
// Leaves lo, hi and offered at their defaults. A Range row made by this alone would clamp every
// value to 0, which is why range, offered and wrap fill them in afterwards.
constexpr SettingKey numberKey(std::string_view key, KeyOwner owner, KeyRule rule, KeyField<int32_t> field) {
    SettingKey k = row(key, rule, owner);
    k.i = field;
    return k;
}
constexpr SettingKey any(std::string_view key, KeyOwner owner, int32_t Settings::*field) {
    return numberKey(key, owner, KeyRule::Any, {field});
}
// The bounds are kept as doubles, which hold any int32_t or float exactly, so the casts in allowed
// give back the same numbers. lo must not be above hi, as std::clamp requires.
constexpr SettingKey range(std::string_view key, KeyOwner owner, KeyField<int32_t> field, int32_t lo, int32_t hi) {
    SettingKey k = numberKey(key, owner, KeyRule::Range, field);
    k.lo = lo;
    k.hi = hi;
    return k;
}
constexpr SettingKey range(std::string_view key, KeyOwner owner, int32_t Settings::*field, int32_t lo, int32_t hi) {
    return range(key, owner, KeyField<int32_t>{field}, lo, hi);
}
// Leaves own null, which makes KeyField::in go through Settings::quick: the qmode row reads and
// writes s.quick.mode.
constexpr SettingKey range(std::string_view key, KeyOwner owner, int32_t RaceSetup::*field, int32_t lo, int32_t hi) {
    return range(key, owner, KeyField<int32_t>{nullptr, field}, lo, hi);
}
// The type of the member pointer picks this overload, so whole-number bounds still make a float
// row when the field is a float.
constexpr SettingKey range(std::string_view key, KeyOwner owner, float Settings::*field, float lo, float hi) {
    SettingKey k = row(key, KeyRule::Range, owner);
    k.f = {field};
    k.lo = lo;
    k.hi = hi;
    return k;
}
// The span only points at the caller's array, so the values need static storage, as kMsaaCounts
// and kTrackChoices have.
constexpr SettingKey offered(std::string_view key, KeyOwner owner, KeyField<int32_t> field,
                             std::span<const int32_t> values) {
    SettingKey k = numberKey(key, owner, KeyRule::Offered, field);
    k.offered = values;
    return k;
}
// count must be a power of two, because allowed masks with count - 1. A count of 4 gives the mask
// 3, and 6 becomes 2; a count of 3 would give the mask 2 and turn 1 into 0.
constexpr SettingKey wrap(std::string_view key, KeyOwner owner, int32_t Settings::*field, int32_t count) {
    SettingKey k = numberKey(key, owner, KeyRule::Wrap, {field});
    k.hi = count - 1;
    return k;
}
constexpr SettingKey nonNegative(std::string_view key, KeyOwner owner, int32_t Settings::*field) {
    return numberKey(key, owner, KeyRule::NonNegative, {field});
}
constexpr SettingKey onOff(std::string_view key, KeyOwner owner, KeyField<bool> field) {
    SettingKey k = row(key, KeyRule::Switch, owner);
    k.b = field;
    return k;
}
constexpr SettingKey onOff(std::string_view key, KeyOwner owner, bool Settings::*field) {
    return onOff(key, owner, KeyField<bool>{field});
}
constexpr SettingKey onOff(std::string_view key, KeyOwner owner, bool RaceSetup::*field) {
    return onOff(key, owner, KeyField<bool>{nullptr, field});
}
constexpr SettingKey colour(std::string_view key, KeyOwner owner, uint32_t Settings::*field) {
    SettingKey k = row(key, KeyRule::Colour, owner);
    k.u = field;
    return k;
}
// The always bits are only stored in the row: allowed has no case for Mask, so setting them is
// left to the code that reads the value.
constexpr SettingKey mask(std::string_view key, KeyOwner owner, uint32_t Settings::*field, uint32_t always) {
    SettingKey k = row(key, KeyRule::Mask, owner);
    k.u = field;
    k.bits = always;
    return k;
}

// The file writes its lines in this order, one key a line here; the graphics block's rows fill
// the renderer's copy.
// clang-format off
constexpr SettingKey kSettingKeys[] = {
    range("fpsLimit", Device, &Settings::fpsLimit, 0, 8),
    range("detail", Device, &Settings::detail, 0, 2).fromEnv("KV_DET"),
    range("grade", Device, &Settings::grade, 0, 3),
    onOff("names", Device, &Settings::names),
    onOff("flames", Device, &Settings::flames),
    onOff("cinema", Device, &Settings::cinema),
    onOff("quack", Device, &Settings::quack),
    range("laps", Profile, &Settings::laps, 1, 9),
    range("rivals", Profile, &Settings::rivals, 0, 7),
    range("diff", Profile, &Settings::diff, 0, 2),
    range("aggr", Profile, &Settings::aggr, 0, 2),
    wrap("cam", Device, &Settings::cam, kCameraModeCount),
    onOff("assist", Device, &Settings::assist),
    onOff("mph", Device, &Settings::mph),
    range("region", Device, &Settings::region, 0, 9),
    onOff("shake", Device, &Settings::shake),
    onOff("map", Device, &Settings::map),
    onOff("fps", Device, &Settings::fps),
    range("fov", Device, &Settings::fov, 50, 90),
    range("vol", Device, &Settings::vol, 0, 1),
    range("sfx", Device, &Settings::sfx, 0, 1),
    range("eng", Device, &Settings::eng, 0, 1),
    any("preset", Device, &Settings::preset),
    // The graphics block.
    offered("msaa", Device, {&Settings::msaa}, kMsaaCounts).toRenderer(&GraphicsSettings::msaa).fromEnv("KV_MSAA"),
    range("scale", Device, &Settings::scale, 0.5f, 1.5f).toRenderer(&GraphicsSettings::scale).fromEnv("KV_RS"),
    offered("shadowRes", Device, {&Settings::shadowRes}, kShadowSizes)
        .toRenderer(&GraphicsSettings::shadowRes)
        .fromEnv("KV_SHRES"),
    onOff("shadows", Device, &Settings::shadows).toRenderer(&GraphicsSettings::shadows),
    onOff("clouds", Device, &Settings::clouds).toRenderer(&GraphicsSettings::clouds),
    range("cloudSteps", Device, &Settings::cloudSteps, 8, 128)
        .toRenderer(&GraphicsSettings::cloudSteps)
        .fromEnv("KV_CLOUD"),
    onOff("bloom", Device, &Settings::bloom).toRenderer(&GraphicsSettings::bloom),
    onOff("vsync", Device, &Settings::vsync).toRenderer(&GraphicsSettings::vsync),
    onOff("fxaa", Device, &Settings::fxaa).toRenderer(&GraphicsSettings::fxaa),
    onOff("mblur", Device, &Settings::mblur).toRenderer(&GraphicsSettings::mblur),
    range("dynfps", Device, &Settings::dynfps, 0, 240).toRenderer(&GraphicsSettings::dynfps),
    onOff("rt", Device, &Settings::rt).toRenderer(&GraphicsSettings::rt).fromEnv("KV_RT"),
    onOff("soft", Device, &Settings::soft).toRenderer(&GraphicsSettings::soft).fromEnv("KV_SOFT"),
    onOff("wet", Device, &Settings::wet).toRenderer(&GraphicsSettings::wet),
    onOff("hwrt", Device, &Settings::hwrt).toRenderer(&GraphicsSettings::hwrt).fromEnv("KV_HWRT"),
    // The garage kit.
    range("bike", Progress, &Settings::bike, 0, 4),
    colour("paint", Progress, &Settings::paint),
    colour("accent", Progress, &Settings::accent),
    colour("wheel", Progress, &Settings::wheel),
    colour("suit", Progress, &Settings::suit),
    colour("helmet", Progress, &Settings::helmet),
    range("finish", Progress, &Settings::finish, 0, 4),
    // The quick race (its laps and rivals are the keys above).
    range("qmode", Profile, &RaceSetup::mode, 0, 4),
    offered("qtrack", Profile, {nullptr, &RaceSetup::track}, kTrackChoices),
    range("qtod", Profile, &RaceSetup::timeOfDay, 0, 2),
    onOff("qrain", Profile, &RaceSetup::weather),
    onOff("qitems", Profile, &RaceSetup::items),
    onOff("slowmo", Device, &Settings::slowmo),
    onOff("rumble", Device, &Settings::rumble),
    onOff("comms", Device, &Settings::comms),
    // Progress; the upgrades, career results, stunt scores and lap bests follow it.
    nonNegative("money", Progress, &Settings::money),
    mask("owned", Progress, &Settings::owned, 1u),        // the first bike
    mask("finOwned", Progress, &Settings::finOwned, 3u),  // the first two finishes
};
// clang-format on

}  // namespace

std::span<const SettingKey> settingKeys() { return kSettingKeys; }

// Compares names exactly, case included, from the first row on, so the earlier of two equal names
// would win. The pointer is into the static table and stays valid for the whole run.
const SettingKey* findSettingKey(std::string_view key) {
    for (const SettingKey& k : kSettingKeys)
        if (k.key == key) return &k;
    return nullptr;
}

int32_t SettingKey::allowed(int32_t v) const {
    switch (rule) {
    // With the laps bounds of 1 and 9, 0 becomes 1 and 12 becomes 9.
    case KeyRule::Range: return std::clamp(v, int32_t(lo), int32_t(hi));
    // The default comes from a fresh Settings through the row's own field, so i must be set. An
    // msaa of 3 is not among 1, 2 and 4 and gives what Settings{} holds.
    case KeyRule::Offered: return std::ranges::find(offered, v) != offered.end() ? v : i.in(Settings{});
    // The mask also brings negative numbers into range, where a remainder would not: with hi 3, -1
    // & 3 is 3 but -1 % 4 is -1.
    case KeyRule::Wrap: return v & int32_t(hi);
    case KeyRule::NonNegative: return std::max(v, 0);
    default: return v;
    }
}

// The scale row turns 2.0 into 1.5 and 0.2 into 0.5.
float SettingKey::allowed(float v) const { return rule == KeyRule::Range ? clamp(v, float(lo), float(hi)) : v; }

// A row has one field set, so one of these lines runs. The value is copied as it stands, without
// going through allowed.
void SettingKey::copy(const Settings& from, Settings& to) const {
    if (i) i.in(to) = i.in(from);
    if (f) f.in(to) = f.in(from);
    if (b) b.in(to) = b.in(from);
    if (u) to.*u = from.*u;
}

// Takes the defaults from a default record, so no second list of them has to be kept in step. The
// table is constexpr and so is ready even for an object built during static initialisation.
GraphicsSettings::GraphicsSettings() { copyGraphicsBlock(*this, Settings{}); }

void copyGraphicsBlock(GraphicsSettings& to, const Settings& from) {
    for (const SettingKey& k : kSettingKeys) {
        // Relies on toRenderer having been given a field of the row's own kind. A float target on
        // a number row would set gf while f is null, and reading through it would be undefined.
        if (k.gi) to.*k.gi = k.i.in(from);
        if (k.gf) to.*k.gf = k.f.in(from);
        if (k.gb) to.*k.gb = k.b.in(from) ? 1 : 0;
    }
}
