// The settings file's keys: one row a key, in the file's line order, with the record's field it
// stores, how a value is kept to what the field may hold, whose value it is, the environment
// variable that may override it and the field of the renderer's copy it fills. The file's
// reader and writer, the progress text, the device file's copy, the environment overrides and
// the copy into the renderer all walk this one table. A key's default is the record's own
// (Settings{}). The indexed keys (upgrades, career results, stunt scores and lap bests, key
// bindings) and the version line are written out in settings_file.cpp.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "app/graphics_settings.h"
#include "app/settings.h"

// The sample counts and shadow-map sizes a file may name; any other value reads as the default.
inline constexpr int32_t kMsaaCounts[] = {1, 2, 4};
inline constexpr int32_t kShadowSizes[] = {1024, 2048, 4096};

// How a read number is kept to what the field may hold.
enum class KeyRule : uint8_t {
    Any,          // as read
    Range,        // clamped to lo..hi; a float's NaN gives lo
    Offered,      // one of offered; any other reads as the default
    Wrap,         // wraps round 0..hi, hi + 1 a power of two (5 reads as 1 and -1 as 3 in 0..3)
    NonNegative,  // below 0 reads as 0
    Switch,       // a bool: any number but 0 is on
    Colour,       // 0xRRGGBB written as six hex digits
    Mask,         // a bit mask whose bits are always set as well
};

// Whose a key's value is: this computer's (read back from the device file as well), the
// profile's, or the profile's garage and progress (the progress text the online service keeps).
enum class KeyOwner : uint8_t { Device, Profile, Progress };

// A field of the record: its own, or one of the quick-race set-up it holds (Settings::quick).
template <class T>
struct KeyField {
    T Settings::*own = nullptr;
    T RaceSetup::*quick = nullptr;

    constexpr explicit operator bool() const { return own || quick; }
    T& in(Settings& s) const { return own ? s.*own : s.quick.*quick; }
    const T& in(const Settings& s) const { return own ? s.*own : s.quick.*quick; }
};

struct SettingKey {
    std::string_view key;
    KeyRule rule = KeyRule::Any;
    KeyOwner owner = KeyOwner::Profile;
    // Exactly one field is set: a number, a float, a switch or a colour or mask.
    KeyField<int32_t> i;
    KeyField<float> f;
    KeyField<bool> b;
    uint32_t Settings::*u = nullptr;
    double lo = 0, hi = 0;             // Range; Wrap: hi
    std::span<const int32_t> offered;  // Offered
    uint32_t bits = 0;                 // Mask
    const char* env = nullptr;         // the variable of the environment overrides, if any
    // The field of the renderer's copy this key fills, if any.
    int GraphicsSettings::*gi = nullptr;
    float GraphicsSettings::*gf = nullptr;
    uint8_t GraphicsSettings::*gb = nullptr;

    // A number for a number key, or a float for a float key, kept to what the key may hold,
    // as the file's reader keeps it.
    int32_t allowed(int32_t v) const;
    float allowed(float v) const;
    // Copies this key's field of from into to.
    void copy(const Settings& from, Settings& to) const;

    // The row with the environment variable that overrides it, and with the field of the
    // renderer's copy it fills (an int, float or uint8_t field for a number, float or switch).
    constexpr SettingKey fromEnv(const char* variable) const {
        SettingKey k = *this;
        k.env = variable;
        return k;
    }
    template <class T>
    constexpr SettingKey toRenderer(T GraphicsSettings::*g) const {
        SettingKey k = *this;
        if constexpr (std::is_same_v<T, int>) k.gi = g;
        else if constexpr (std::is_same_v<T, float>) k.gf = g;
        else k.gb = g;
        return k;
    }
};

// Every key of the file but the indexed ones and the version, in the file's line order.
std::span<const SettingKey> settingKeys();
// The row of key; nullptr for a key without one.
const SettingKey* findSettingKey(std::string_view key);
