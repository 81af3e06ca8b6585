// The forty-one gameplay shots: the game as a player sees it, the real HUD and menu screens
// over scripted race moments. A shot is a row of the table and two scripts: the set-up puts
// the race (or the menus) into the state the shot needs; the step, called before and after
// every race update, fires the row's actions, writes its events, sets a camera where the row
// has one and returns the race's time scale.
#pragma once
#include <cstdint>

// What the gameplay runner draws over the 3-D frame.
enum ShotScreen : int32_t {
    kShotClean = 0,    // nothing
    kShotHud = 1,      // the in-race HUD and the screen flash
    kShotMain = 2,     // main menu
    kShotGarage = 3,
    kShotQuick = 4,    // quick race
    kShotCareer = 5,
    kShotReplay = 6,   // the replay overlay
    kShotPhoto = 7,    // photo mode's panel
    kShotResults = 8,
    kShotFinish = 9,   // the finish card until the race is over, then the results
};

struct GameplayShot {
    const char* name;  // a label of the row only
    int32_t track;
    int32_t timeOfDay;  // 0 Day, 1 Golden hour, 2 Night
    uint8_t rain;       // the weather: 0 light snow, 1 blizzard
    int32_t mode;       // race mode
    float seconds;
    int32_t screenKind;  // a ShotScreen
    int32_t cameraMode;  // race camera mode; -1: the row films with its own camera (taken as 0)
};

inline constexpr int kGameplayShotCount = 41;
extern const GameplayShot gameplayShots[kGameplayShotCount];
// The rows whose warm-up is their own: the replay plays back a shove, the photo waits for air.
inline constexpr int kReplayRow = 17, kPhotoRow = 18;
// The grid row keeps the countdown.
inline constexpr int kGridRow = 3;

void setupGameplayShot(int row);
float stepGameplayShot(int row, float t);

// The key-art camera: back, eye lateral, eye height, ahead, field of view and target height,
// from "KV_KA" ("%f %f %f %f %f %f"); values that are missing or do not parse keep their
// defaults.
struct KeyArtCamera {
    float back = 70, eyeLateral = 16, eyeHeight = 9, ahead = 30, fov = 52, targetHeight = 4;
};
KeyArtCamera keyArtCamera(const char* text);
