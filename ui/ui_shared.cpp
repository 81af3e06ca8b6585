#include "ui/ui_shared.h"

#include "app/input.h"
#include "platform/password_hash.h"
#include "race/race.h"

AccountForm accountForm;
bool playOffline = false;
std::string toastText;
float toastTime = -10;

namespace {
// A password field that is full would reallocate on the next character and release its old
// storage unwiped; move it into room for the whole password first and wipe the old copy.
void makeRoomUntraced(std::string& field) {
    if (field.size() < field.capacity()) return;
    std::string bigger;
    bigger.reserve(kAccountPasswordMax);
    bigger.assign(field);
    field.swap(bigger);
    plat::wipeText(bigger);
}
}  // namespace

void AccountForm::wipePasswords() {
    plat::wipeText(password);
    plat::wipeText(confirm);
}

void typeIntoAccountForm(char c) {
    std::string* field = accountForm.focus == 1   ? &accountForm.password
                         : accountForm.focus == 2 ? &accountForm.confirm
                                                  : &accountForm.name;
    if (field != &accountForm.name) makeRoomUntraced(*field);
    typeChar(*field, c, accountForm.focus == 0 ? kAccountNameMax : kAccountPasswordMax);
}

void showToast(const std::string& text, float now) {
    toastText = text;
    toastTime = now;
}

void setToast(const std::string& text) { showToast(text, race.now); }

Vec4 rgba(uint32_t rgb, float alpha) {
    return Vec4{float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
                alpha};
}
