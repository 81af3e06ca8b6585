/*
 * Checks typing into the account form, entering photo mode, colour unpacking and the toast. All
 * but the colour test work on globals that outlive a test, so each of those first sets the values
 * it relies on and resets some of them at the end.
 */
#include "ui/ui_shared.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/race.h"
#include "ui/replay_photo.h"
#include "ui/ui_state.h"

TEST(AccountForm, TypingStopsAtEachFieldsLength) {
    accountForm = AccountForm{};
    // A fresh form types into the name, and keys past its limit are dropped: 16 of these 20 stay.
    for (int i = 0; i < 20; ++i) typeIntoAccountForm('a');
    EXPECT_EQ(accountForm.name.size(), 16u);
    accountForm.focus = 1;
    for (int i = 0; i < 120; ++i) typeIntoAccountForm('b');
    EXPECT_EQ(accountForm.password.size(), 96u);
    // 8 is Backspace, which takes the 96 characters down to 95.
    typeIntoAccountForm(8);
    typeIntoAccountForm(27);   // Escape types nothing
    typeIntoAccountForm('\t');  // nor does any other control character
    EXPECT_EQ(accountForm.password.size(), 95u);
    accountForm.focus = 2;
    typeIntoAccountForm('c');
    EXPECT_EQ(accountForm.confirm, "c");
    accountForm = AccountForm{};
}

TEST(PhotoMode, StartsAtTheRaceCamera) {
    race.camera.eye = Vec3{1, 2, 3};
    race.camera.target = Vec3{0, 2, 3};  // looking along -x
    race.camera.fov = 48;
    ui.photo.hideHelp = 1;
    enterPhotoMode();
    EXPECT_TRUE(race.photoMode);
    EXPECT_EQ(ui.photo.hideHelp, 0);
    EXPECT_NEAR(race.photoCamera.yaw, 1.5707963f, 1e-6f);  // forward (-sin yaw, 0, -cos yaw)
    EXPECT_NEAR(race.photoCamera.pitch, 0, 1e-6f);
    EXPECT_FLOAT_EQ(race.photoCamera.position.x, 1);
    EXPECT_FLOAT_EQ(race.photoCamera.fov, 48);
    race.photoMode = false;
}

TEST(Colours, RgbaSplitsTheChannels) {
    Vec4 c = rgba(0xCDFF32, 0.5f);
    EXPECT_FLOAT_EQ(c.x, 205 / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 1);
    EXPECT_FLOAT_EQ(c.z, 50 / 255.0f);
    EXPECT_FLOAT_EQ(c.w, 0.5f);
}

TEST(Toast, SetFromTheRaceClockReplacesTheOldOne) {
    float savedNow = race.now;
    race.now = 100;
    setToast("first");
    race.now = 101;
    setToast("second");
    EXPECT_EQ(toastText, "second");
    EXPECT_EQ(toastTime, 101);
    race.now = savedNow;
    // An empty toast dated -10 takes the place of the one this test set.
    showToast("", -10);
}
