// The settings and profile record: everything a player can change or earn, with its defaults,
// the graphics quality presets and the display names of key codes. One live copy sits in the
// race record; the settings text files (settings_file.cpp) store it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// What a race start takes. The settings keep one as the quick-race set-up and hold it by
// value, so it is declared with them: the race library builds on the settings, not the other
// way round.
struct RaceSetup {
    int32_t mode = 0;       // 0 Race, 1 Last Rider Standing, 2 Elimination, 3 Time Attack, 4 Stunt Arena
    int32_t track = 0;      // 0 Frostbite Circuit, 1 Neon City, 2 Custom Track
    int32_t timeOfDay = 0;  // 0 Day, 1 Golden hour, 2 Night
    bool weather = false;   // true: blizzard
    int32_t laps = 3;
    int32_t rivals = 7;
    bool items = true;  // item boxes on the track
};

// The bindable actions, by their index in the key bindings; the settings screen lists the
// bindings under actionNames.
enum Action : int32_t {
    kActionThrottle = 0,
    kActionBrake = 1,
    kActionSteerLeft = 2,
    kActionSteerRight = 3,
    kActionNitro = 4,
    kActionWheelie = 5,     // wheelie / can-can
    kActionSuperman = 6,
    kActionShoveLeft = 7,   // shove left / seat grab
    kActionShoveRight = 8,  // shove right / no-hander
    kActionShove = 9,
    kActionUseItem = 10,
    kActionPoleWhack = 11,
    kActionCamera = 12,     // change camera
    kActionPause = 13,
    kActionPhotoMode = 14,
    kActionCount = 15,
};
extern const char* const actionNames[kActionCount];

// The race camera's modes, the `cam` setting's values in order.
enum CameraMode : int32_t {
    kCameraChase = 0,
    kCameraCloseChase = 1,
    kCameraHelmet = 2,
    kCameraShoulder = 3,
    kCameraModeCount = 4,
};

struct Settings {
    // Two Windows virtual-key codes per action (first and second key); 0 is unbound.
    // W/Up, S/Down, A/Left, D/Right, Shift, R, F, Q, E, Space, X, U, C, P, O.
    uint8_t keys[kActionCount][2] = {
        {0x57, 0x26}, {0x53, 0x28}, {0x41, 0x25}, {0x44, 0x27}, {0x10, 0}, {0x52, 0}, {0x46, 0}, {0x51, 0},
        {0x45, 0},    {0x20, 0},    {0x58, 0},    {0x55, 0},    {0x43, 0}, {0x50, 0}, {0x4F, 0},
    };
    int32_t fpsLimit = 0;  // index into the frame-rate caps, 0 (unlimited) to 8
    int32_t detail = 1;    // scenery distance, 0 to 2
    int32_t grade = 1;     // exposure, 0 to 3
    bool names = true;     // rider names in the race HUD
    bool flames = true;    // exhaust flames
    bool cinema = true;    // cinematic camera on loops
    bool quack = true;     // rubber-duck shove effect
    int32_t laps = 3;      // quick race laps, 1 to 9
    int32_t rivals = 7;    // quick race AI rivals, 0 to 7
    int32_t diff = 1;      // 0 easy, 1 normal, 2 hard
    int32_t aggr = 1;      // rival aggression, 0 calm to 2 brutal
    int32_t cam = kCameraChase;  // a CameraMode
    bool assist = true;    // trick landing assist
    bool mph = false;      // miles per hour instead of km/h
    bool shake = true;     // camera shake
    bool map = true;       // minimap
    bool fps = false;      // frame-rate readout
    int32_t region = 0;    // online region: 0 automatic, 1 to 9 fixed
    float fov = 62;        // degrees, 50 to 90
    float vol = 0.8f;      // master volume, 0 to 1
    float sfx = 1;         // effects volume
    float eng = 1;         // engine volume
    // Graphics block.
    int32_t preset = 2;  // quality preset 0 to 4; 5 is a custom mix
    int32_t msaa = 4;    // 1, 2 or 4 samples
    float scale = 1;     // render scale, 0.5 to 1.5
    int32_t shadowRes = 2048;  // 1024, 2048 or 4096
    bool shadows = true;
    int32_t cloudSteps = 48;  // cloud ray-march steps, 8 to 128
    bool clouds = true;
    bool bloom = true;
    bool vsync = true;
    bool rt = false;    // ray-traced lighting
    bool soft = false;  // soft shadows
    bool wet = false;   // wet track look
    bool hwrt = true;   // hardware ray tracing for the ray-traced lighting
    bool fxaa = true;   // edge smoothing
    bool mblur = false;
    int32_t dynfps = 0;  // frame rate held by dynamic resolution; 0 off, at most 240
    // Garage kit.
    int32_t bike = 0;  // row of the bike table, 0 to 4
    uint32_t paint = 0xD8102A;  // 0xRRGGBB
    uint32_t accent = 0x151216;
    uint32_t wheel = 0x151216;
    uint32_t suit = 0xD8102A;
    uint32_t helmet = 0xF2EFE9;
    int32_t finish = 0;  // paint finish, 0 to 4
    RaceSetup quick;     // the file keeps mode, track, time of day, weather and item boxes
    bool slowmo = true;
    bool rumble = true;
    bool comms = true;  // commentary
    // Progress.
    int32_t money = 0;      // never negative
    uint32_t owned = 1;     // bit i: bike i owned; bit 0 always set
    uint32_t finOwned = 3;  // bit i: finish i owned; bits 0 and 1 always set
    int32_t upg[5][3] = {};  // level 0 to 3 per bike and kind (0 engine, 1 turbo, 2 chassis)
    int32_t ev[8] = {};      // best career result per event: 0 none, else the best place
    int32_t stunt[3] = {};   // best Stunt Arena score per track
    float lap[3] = {};       // best Time Attack lap in seconds per track; 0 none

    Settings() = default;  // the defaults above
    // Sets the graphics block to quality preset p (0 to 4; anything else writes the row of 4).
    void applyPreset(int p);

    // The settings text file (settings_file.cpp): "gfxv 4" and one key and value a line.
    std::string fileText() const;  // the whole file as write stores it, CR LF line ends
    bool write(const std::string& path, std::string& err) const;  // replaces the file atomically
    // Reads key and value pairs with each key's clamp; unknown keys and damage are skipped,
    // then older file versions are migrated. Always true.
    bool read(std::string_view text);
    bool load(const std::string& path);  // false, record untouched, when the file cannot be read
    // load, saying why it failed: Missing when no file is there, Refused when one is there that
    // cannot be read or is far larger than a settings file (kMaxSettingsFileBytes).
    plat::FileRead loadFrom(const std::string& path);
    std::string progressText() const;    // garage and progress lines, LF line ends, no version line
};

// The graphics a computer that draws in software (Mesa's llvmpipe, softpipe or swrast) starts
// with on its first start: the lowest preset at half render scale with one sample, and the
// dynamic resolution holding 60 frames a second. Only the graphics block changes.
void applySoftwareRendererDefaults(Settings& s);

// Display text of a virtual-key code.
std::string keyName(int code);

// A fixed 324-byte layout, fields in the order above.
static_assert(sizeof(RaceSetup) == 28);
static_assert(sizeof(Settings) == 324);
static_assert(offsetof(Settings, fpsLimit) == 32);
static_assert(offsetof(Settings, region) == 76);
static_assert(offsetof(Settings, preset) == 96);
static_assert(offsetof(Settings, dynfps) == 132);
static_assert(offsetof(Settings, quick) == 164);
static_assert(offsetof(Settings, money) == 196);
static_assert(offsetof(Settings, upg) == 208);
static_assert(offsetof(Settings, lap) == 312);
