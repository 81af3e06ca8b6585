// The first screen: the online account form (sign in to or register with the online service)
// and the local profile form (sign in to or create a rider profile on this computer), on one
// layout over the menu backdrop. It draws its own fields; the window's event pump types into
// the account form while it is shown.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/run_state.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "ui/local_profiles.h"
#include "ui/menu_backdrop.h"
#include "ui/online_view.h"
#include "ui/screens.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kFieldFocused = 0x203035, kFieldIdle = 0x18222E, kUnderlineIdle = 0x425363;
constexpr uint32_t kStatus = 0xFFC653;
constexpr size_t kShownStars = 21;

const char* const kFieldLabels[3] = {"USERNAME", "PASSWORD", "CONFIRM PASSWORD"};

int fieldCount() { return accountForm.createMode ? 3 : 2; }
bool resumeViewShown() { return interactiveRun && !playOffline && onlineView.status.resuming; }

void exitButton(float u) {
    if (button(67 * u, 991 * u, 160 * u, 46 * u, "EXIT", false, false) || input.pressed[kKeyEscape]) running = false;
}

// The saved online sign-in is being resumed: only its progress and the way to another account.
void resumeView(float u) {
    AccountForm& f = accountForm;
    uiText(67 * u, 241 * u, 53 * u, rgba(kPaper, 1), "Welcome back", 0, -0.06f);
    uiText(67 * u, 340 * u, 28 * u, rgba(kPaper, 0.85f), f.message, 0, 0);
    if (button(67 * u, 420 * u, 461 * u, 59 * u, "USE ANOTHER ACCOUNT", false, false)) {
        if (onlineView.requests.forgetSavedSignIn) onlineView.requests.forgetSavedSignIn();
        f.name.clear();
        f.message.clear();
        f.createMode = false;
        f.focus = 0;
    }
    exitButton(u);
}

std::string fieldValue(int i) {
    const AccountForm& f = accountForm;
    if (i == 0) return f.name;
    size_t n = (i == 1 ? f.password : f.confirm).size();
    return std::string(std::min(n, kShownStars), '*');
}

void drawField(int i, float u) {
    AccountForm& f = accountForm;
    float y = (353 + 119 * float(i)) * u;
    if (input.clicked && mouseIn(67 * u, y, 461 * u, 64 * u)) f.focus = i;
    bool focused = f.focus == i;
    uiText(67 * u, y - 33 * u, 21 * u, rgba(focused ? kLime : kMist, 1), kFieldLabels[i], 0, 0);
    uiRect(67 * u, y, 461 * u, 64 * u, rgba(focused ? kFieldFocused : kFieldIdle, 1));
    uiRect(67 * u, y + 62 * u, 461 * u, 2 * u, rgba(focused ? kLime : kUnderlineIdle, 1));
    std::string value = fieldValue(i);
    if (focused && std::fmod(race.now, 1.0f) < 0.56f) value += "|";
    uiText(84 * u, y + 13 * u, 30 * u, rgba(kPaper, 1), value, 0, 0);
}

// Lines of at most room for text, as few as wrapping gives: broken after its sentences when
// that takes no more lines, else of even length.
std::vector<std::string> noteLines(const std::string& text, float size, float room) {
    std::vector<std::string> lines = wrapLines(text, size, room);
    if (lines.size() < 2) return lines;
    std::vector<std::string> bySentence;
    int sentences = 0;
    for (size_t at = 0; at < text.size(); ++sentences) {
        size_t end = text.find(". ", at);
        end = end == std::string::npos ? text.size() : end + 1;
        for (std::string& line : wrapLines(text.substr(at, end - at), size, room)) bySentence.push_back(line);
        at = end;
    }
    if (sentences > 1 && bySentence.size() == lines.size()) return bySentence;
    float lo = 0, hi = room;  // the narrowest width that needs no more lines
    for (int i = 0; i < 16; ++i) {
        float mid = 0.5f * (lo + hi);
        (wrapLines(text, size, mid).size() <= lines.size() ? hi : lo) = mid;
    }
    return wrapLines(text, size, hi);
}

// The form's note, inside the slanted panel. Our font runs wider than the one the layout was
// made for, so a note that would cross the panel's edge takes more lines, stacked upwards so
// the last stands where the single line would.
void panelNote(const std::string& text, float u) {
    constexpr float kLeft = 67, kTop = 946, kSize = 21, kPitch = 25, kClear = 16;
    float size = kSize * u;
    // The edge slants leftwards going down: the last line's foot has the least room.
    float room = menuPanelEdge(u, (kTop + kSize) * u) - kClear * u - kLeft * u;
    std::vector<std::string> lines = noteLines(text, size, room);
    for (size_t i = 0; i < lines.size(); ++i)
        uiText(kLeft * u, (kTop - kPitch * float(lines.size() - 1 - i)) * u, size, rgba(kMist, 1), lines[i], 0, 0);
}

void submit(bool onlineForm) {
    if (onlineForm) {
        if (!onlineView.status.signInWaiting && onlineView.requests.submitAccount) onlineView.requests.submitAccount();
        return;
    }
    submitLocalProfile();
    if (!accountForm.shown) activateLocalProfile();
}

void formView(bool onlineForm, float u) {
    AccountForm& f = accountForm;
    uiText(67 * u, 241 * u, 53 * u, rgba(kPaper, 1), f.createMode ? "Create account" : "Welcome back", 0, -0.06f);
    int n = fieldCount();
    for (int i = 0; i < n; ++i) drawField(i, u);

    float Y = (370 + 119 * float(n)) * u;
    if (!f.message.empty()) uiText(67 * u, Y - 34 * u, 22 * u, rgba(kStatus, 1), f.message, 0, 0);
    bool pressed = button(67 * u, Y, 461 * u, 69 * u, f.createMode ? "CREATE ACCOUNT  >" : "SIGN IN  >", true, false);
    if (pressed || f.submitAsked) {
        f.submitAsked = false;
        submit(onlineForm);
    }
    if (button(67 * u, Y + 82 * u, 461 * u, 59 * u,
               f.createMode ? "ALREADY REGISTERED?   SIGN IN" : "NEW RIDER?   CREATE ACCOUNT", false, false)) {
        f.createMode = !f.createMode;
        f.focus = 0;
        f.wipePasswords();
        f.message.clear();
    }
    panelNote(onlineForm ? "Your progress is saved online and follows you to any PC."
                         : "Saved on this PC only. Use a unique game password.",
              u);
    exitButton(u);
    if (interactiveRun &&
        button(243 * u, 991 * u, 285 * u, 46 * u, onlineForm ? "PLAY OFFLINE" : "SIGN IN ONLINE", false, false)) {
        playOffline = onlineForm;
        f.wipePasswords();
        f.message.clear();
        f.focus = 0;
    }
}
}  // namespace

void screenAccount() {
    float u = uiUnit();
    menuBackdrop(u);
    bool onlineForm = interactiveRun && !playOffline;
    uiText(67 * u, 203 * u, 23 * u, rgba(kLime, 1),
           onlineForm ? "RIDER ACCOUNT     /     ONLINE" : "RIDER PROFILE     /     LOCAL", 0, -0.08f);
    if (resumeViewShown())
        resumeView(u);
    else
        formView(onlineForm, u);
}

bool accountFormEvent(const plat::Event& e) {
    AccountForm& f = accountForm;
    if (e.kind == plat::EventKind::Text) {
        for (const char* c = e.text; *c; ++c) typeIntoAccountForm(*c);
        return true;
    }
    if (e.kind != plat::EventKind::KeyDown) return false;
    if (e.key == kKeyBackspace) typeIntoAccountForm(8);  // repeats too, as a held key types
    // The resume view has no fields; Alt+Enter is the fullscreen switch.
    if (e.repeat || resumeViewShown()) return false;
    const int n = fieldCount();
    if (e.key == kKeyTab) {
        f.focus = (f.focus + (input.held[kKeyShift] ? n - 1 : 1)) % n;
    } else if (e.key == kKeyEnter && !e.alt) {
        if (f.focus < n - 1) ++f.focus;
        else f.submitAsked = true;
    }
    return false;
}
