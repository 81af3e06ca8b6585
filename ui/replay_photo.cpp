// The instant replay's overlay, and photo mode: its entry, the help panel and where a photo
// is saved.
#include "ui/replay_photo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/paths.h"
#include "gfx/gfx.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "race/race.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_draw.h"

namespace {
const char* const kShotNames[4] = {"Trackside", "Orbit", "Helicopter", "Wheel cam"};
}  // namespace

void screenReplay() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    uiRect(0, 0, W, 70 * u, rgba(0x000000, 0.55f));
    uiRect(0, H - 70 * u, W, 70 * u, rgba(0x000000, 0.55f));
    // The dot blinks by race time: it shows for the first 0.6 of each second.
    if (std::fmod(race.now, 1.0f) < 0.6f) arc(60 * u, 35 * u, 0, 12 * u, 0, kTwoPi, rgba(0xFF2030, 1), 24);
    uiText(84 * u, 14 * u, 28 * u, rgba(0xFFFFFF, 1), "REPLAY", 0, 0);
    // Negative shots are raised to 0 first, since % would keep the sign and index before the
    // table; 5 wraps to 1, "Orbit".
    int shot = std::max(race.replayShot, 0) % 4;
    uiText(W - 40 * u, 14 * u, 28 * u, rgba(kPaper, 0.8f), kShotNames[shot], 2, 0);
    // One frame or none has no span, so 1 second stands in and the division below stays defined.
    float span = race.replay.size() >= 2 ? race.replay.back().time - race.replay.front().time : 1.0f;
    uiRect(40 * u, H - 40 * u, W - 80 * u, 6 * u, rgba(0xFFFFFF, 0.2f));
    uiRect(40 * u, H - 40 * u, (W - 80 * u) * clamp(race.replayTime / span, 0, 1), 6 * u, rgba(0xFF4E38, 1));
    uiText(W / 2, H - 66 * u, 24 * u, rgba(kPaper, 0.7f), "ESC  back", 1, 0);
}

void enterPhotoMode() {
    // Taken on entry, so the value held is the exposure in use before photo mode was turned on.
    if (race.gfx) ui.photo.savedExposure = race.gfx->exposure;
    race.photoMode = true;
    PhotoCamera& c = race.photoCamera;
    Vec3 d = race.camera.target - race.camera.eye;
    float n = d.length();
    c.position = race.camera.eye;
    if (n > 1e-12f) {
        // Yaw 0 looks along -z, and a quarter turn, kPi / 2, along -x. Pitch is clamped because
        // rounding can push d.y / n just past 1, where asin gives NaN.
        c.yaw = std::atan2(-d.x / n, -d.z / n);
        c.pitch = std::asin(clamp(d.y / n, -1.0f, 1.0f));
    } else {
        // With eye and target in one spot there is no length to divide by, so the yaw is set to
        // what the formula gives for a zero vector.
        c.yaw = -kPi;  // atan2(-0, -0)
        c.pitch = 0;
    }
    c.fov = race.camera.fov;
    ui.photo.hideHelp = 0;
}

std::string photoPath() {
    std::string folder = Paths::programFolder + "photos";
    std::string pictures = plat::picturesFolder();
    if (!pictures.empty()) folder = pictures + "/Kestrelvox";
    // With its parents: a fresh Linux home may have no Pictures folder yet, where Windows
    // always has one.
    std::string ignored;
    // The result is not looked at: the path is returned even when the folder could not be made, so
    // the later write of the file has to allow for failure.
    plat::makeFolders(folder, ignored);
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "/photo_%Y%m%d_%H%M%S.bmp", &local);
    return folder + name;
}

namespace {
// The Pictures folder as the user's directories name it ("Bilder", "Photos"), written with
// this system's separator; "Pictures" when it cannot be found, where the photo goes beside
// the program instead.
std::string photoToastText() {
    std::string pictures = plat::picturesFolder();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept; a path ending in "/Bilder" gives "Bilder".
    std::string name = pictures.substr(pictures.find_last_of('/') + 1);
    if (name.empty()) name = "Pictures";
    return "Photo saved to " + name + "/Kestrelvox";
}
}  // namespace

// Writes no image: the caller gets the path to save to, and the toast has already been asked for
// by then.
std::string takePhoto() {
    std::string path = photoPath();
    showToast(photoToastText(), race.now);
    return path;
}

void screenPhoto() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), H = float(g->clientH);
    panel(30 * u, H - 290 * u, 620 * u, 260 * u, 0.75f);
    uiText(56 * u, H - 280 * u, 28 * u, rgba(0xFFFFFF, 1), "PHOTO MODE", 0, 0);
    char status[96];
    std::snprintf(status, sizeof status, "FOV %.0f   \x7f   exposure %.2f", double(race.photoCamera.fov),
                  double(g->exposure));
    uiText(56 * u, H - 244 * u, 24 * u, rgba(0xFFC653, 1), status, 0, 0);
    const char* const help[4] = {
        "WASD move   Q / E down, up   SHIFT faster",
        "Drag the mouse or use the arrows to look",
        "Z / X field of view   [ / ] exposure",
        "ENTER save the photo   H hide this   ESC exit",
    };
    for (int i = 0; i < 4; ++i) uiText(56 * u, H - 206 * u + 34 * u * float(i), 24 * u, rgba(kPaper, 0.8f), help[i], 0, 0);
}
