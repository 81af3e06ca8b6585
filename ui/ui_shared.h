// What the menus share with the shell: the account form, the toast, the logo (drawn in
// menu_backdrop.cpp) and the colour helper every screen uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/math.h"

// The account and rider-profile form.
struct AccountForm {
    bool shown = false;       // while set, typed characters go to the focused field
    bool createMode = false;  // create a profile or register an account
    int32_t focus = 0;        // 0 name, 1 password, 2 confirm
    std::string name, password, confirm;
    std::string message;    // the status line under the fields; empty shows nothing
    std::string riderName;  // the signed-in rider
    // Enter on the last field asked for a submit, which the account screen makes this frame.
    bool submitAsked = false;

    // Zeros the characters of both password fields, then empties them, keeping their storage.
    void wipePasswords();
};
extern AccountForm accountForm;
// The player chose PLAY OFFLINE: the account screen shows the local profile form.
extern bool playOffline;

// What the account form takes: a name of 1 to 16 characters, passwords of 6 to 96.
inline constexpr size_t kAccountNameMax = 16;
inline constexpr size_t kAccountPasswordMin = 6;
inline constexpr size_t kAccountPasswordMax = 96;

// Typed character c into the form's focused field, up to the form's limits.
void typeIntoAccountForm(char c);

// A one-line notice shown for 3 s from the race time it was set at.
extern std::string toastText;
extern float toastTime;
void showToast(const std::string& text, float now);
// The same, timed from the race clock.
void setToast(const std::string& text);
// Draws the toast while it is shown, over whatever the frame drew before it.
void drawToast();

// The game's logo fitted into a 360 x 93 box (times scale) at (x - 14 scale, y - 26 scale);
// loads "logo.png" into logoImage on the first call.
void drawLogo(float x, float y, float scale);

// 0xRRGGBB and an alpha as the 2-D primitives take a colour.
Vec4 rgba(uint32_t rgb, float alpha);
