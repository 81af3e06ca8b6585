#include "ui/ui_shared.h"

#include <cmath>
#include <ctime>

#include "app/input.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "gfx/image_texture.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/password_hash.h"
#include "race/race.h"

AccountForm accountForm;
bool playOffline = false;
std::string toastText;
float toastTime = -10;
uint8_t photoHideUi = 0;
float photoSavedExposure = 1;

namespace {
constexpr size_t kPasswordMax = 96;

void wipeText(std::string& s) {
    plat::wipeBytes(s.data(), s.size());
    s.clear();
}

// A password field that is full would reallocate on the next character and release its old
// storage unwiped; move it into room for the whole password first and wipe the old copy.
void makeRoomUntraced(std::string& field) {
    if (field.size() < field.capacity()) return;
    std::string bigger;
    bigger.reserve(kPasswordMax);
    bigger.assign(field);
    field.swap(bigger);
    wipeText(bigger);
}
}  // namespace

void AccountForm::wipePasswords() {
    wipeText(password);
    wipeText(confirm);
}

void typeIntoAccountForm(char c) {
    std::string* field = accountForm.focus == 1   ? &accountForm.password
                         : accountForm.focus == 2 ? &accountForm.confirm
                                                  : &accountForm.name;
    if (field != &accountForm.name) makeRoomUntraced(*field);
    typeChar(*field, c, accountForm.focus == 0 ? 16 : kPasswordMax);
}

void showToast(const std::string& text, float now) {
    toastText = text;
    toastTime = now;
}

void setToast(const std::string& text) { showToast(text, race.now); }

void enterPhotoMode() {
    if (race.gfx) photoSavedExposure = race.gfx->exposure;
    race.photoMode = true;
    Vec3 dir = race.camera.target - race.camera.eye;
    float len = dir.length();
    race.photoCamera.position = race.camera.eye;
    if (len > 1e-6f) {
        race.photoCamera.yaw = std::atan2(-dir.x, -dir.z);
        race.photoCamera.pitch = std::asin(clamp(dir.y / len, -1.0f, 1.0f));
    }
    race.photoCamera.fov = race.camera.fov;
    photoHideUi = 0;
}

std::string photoPath() {
    std::string folder = plat::picturesFolder() + "/Kestrelvox";
    std::string ignored;
    plat::makeFolder(folder, ignored);
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "photo_%Y%m%d_%H%M%S.bmp", &local);
    return folder + "/" + name;
}

void drawLogo(float x, float y, float scale) {
    Gfx* g = race.gfx;
    if (!g) return;
    if (logoImage == -2) logoImage = loadImageTexture(*g, "logo.png");
    float bx = x - 14 * scale, by = y - 26 * scale, bw = 360 * scale, bh = 93 * scale;
    if (logoImage >= 0) {
        g->drawImage(logoImage, bx, by, bw, bh, 1.0f, false);
        return;
    }
    // Without the picture: three slanted bars and the title in two colours.
    for (int i = 0; i < 3; ++i) {
        float sx = bx + float(i) * 14 * scale;
        g->drawQuad(sx + 10 * scale, by + 8 * scale, sx + 18 * scale, by + 8 * scale, sx + 8 * scale, by + 84 * scale,
                    sx, by + 84 * scale, rgba(0xCDFF32, 1));
    }
    float tx = bx + 56 * scale;
    float kw = g->drawText(tx, by + 20 * scale, 56 * scale, rgba(0xF3F6F8, 1), "KESTREL", 0, -0.18f);
    g->drawText(tx + kw, by + 20 * scale, 56 * scale, rgba(0xCDFF32, 1), "VOX", 0, -0.18f);
}

Vec4 rgba(uint32_t rgb, float alpha) {
    return Vec4{float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
                alpha};
}
