/*
 * Sets up the account form and the online status through global state, sends keys, typed text or
 * clicks to screenAccount, then checks the form, the drawn texts and the rider's files. Two flags
 * pick the form: with interactiveRun set and playOffline clear it is the online one, otherwise the
 * local one. A resuming online status puts the welcome-back view in its place. The real-font test
 * measures glyph quads instead of reading texts, and the online requests are lambdas that count
 * their calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/glyph_atlas.h"
#include "menu_fixture.h"
#include "ui/local_profiles.h"

namespace {
constexpr int kTab = 0x09, kEnter = 0x0D, kShift = 0x10, kEscape = 0x1B;

struct AccountScreenTest : MenuTest {
    // The form has to be marked as shown here because no start-up code runs to open it; a
    // successful local sign-in clears the flag again, which the last test checks.
    void SetUp() override {
        MenuTest::SetUp();
        accountForm.shown = true;
    }
    // As the window's event pump types while the form is shown.
    static void type(const std::string& text) {
        for (char c : text) typeIntoAccountForm(c);
    }
    void frame(std::initializer_list<int> keys = {}) { press(screenAccount, keys); }
    // A field key as the window's event pump hands it to the form, then the frame.
    void keyFrame(int key) {
        plat::Event e;
        e.kind = plat::EventKind::KeyDown;
        e.key = key;
        accountFormEvent(e);
        frame({key});
    }
};
}  // namespace

TEST_F(AccountScreenTest, TabAndEnterMoveTheFocusAndEnterOnTheLastFieldSubmits) {
    // Sign-in mode has two fields (focus 0 and 1) and create mode three (0 to 2). Tab wraps at
    // both ends: from 1 to 0 when signing in, and with Shift from 0 back to 2 when creating. In
    // the last case the submit fails on the empty password, so the focus jumps from 2 to the
    // password field at 1.
    struct Case {
        bool create;
        int32_t focus;
        int key;
        bool shift;
        int32_t want;
        const char* message;  // after the frame
    } cases[] = {
        {false, 0, kEnter, false, 1, ""},
        {false, 0, kTab, false, 1, ""},
        {false, 1, kTab, false, 0, ""},
        {true, 0, kTab, true, 2, ""},
        {true, 2, kTab, false, 0, ""},
        {true, 1, kEnter, false, 2, ""},
        // Enter on the last field submits: the password is empty, so the check stops there.
        {false, 1, kEnter, false, 1, "Enter your password."},
        {true, 2, kEnter, false, 1, "Enter your password."},
    };
    for (const Case& c : cases) {
        // A fresh form keeps the message and focus of one case out of the next. It also resets the
        // shown flag, which is why that is set again.
        accountForm = AccountForm{};
        accountForm.shown = true;
        accountForm.createMode = c.create;
        accountForm.focus = c.focus;
        accountForm.name = "Nova";
        // Written for both values, so the Shift of the fourth case cannot still be held in the
        // fifth.
        input.held[kShift] = c.shift;
        keyFrame(c.key);
        EXPECT_EQ(accountForm.focus, c.want) << c.create << " " << c.focus << " " << c.key;
        EXPECT_EQ(accountForm.message, c.message) << c.create << " " << c.focus << " " << c.key;
    }
}

TEST_F(AccountScreenTest, FieldsShowTheNameAndOneStarPerPasswordCharacterUpToTwentyOne) {
    accountForm.createMode = true;
    accountForm.name = "Nova";
    accountForm.password = std::string(30, 'x');
    accountForm.confirm = "abc";
    accountForm.focus = 2;
    race.now = 10;  // the caret shows in the first 0.56 s of every second
    frame();
    EXPECT_TRUE(shows(texts, "Nova"));
    // The match is on a whole run of text, so a twenty-second star would fail here just as a
    // missing one would.
    EXPECT_TRUE(shows(texts, std::string(21, '*')));
    // Three stars for "abc", with the caret at the end because this field has the focus.
    EXPECT_TRUE(shows(texts, "***|"));
    EXPECT_TRUE(shows(texts, "Create account"));
    EXPECT_TRUE(shows(texts, "CONFIRM PASSWORD"));
    // The pointer leads into texts, so it is good only until the next frame fills that list again.
    const DrawnText* label = findText(texts, "CONFIRM PASSWORD");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(sameRgb(label->colour, kLime));  // the focused field's label
}

TEST_F(AccountScreenTest, SwitchingModeOrFormWipesThePasswordsAndKeepsTheName) {
    accountForm.name = "Nova";
    accountForm.password = "secret1";
    accountForm.message = "Check your username and password.";
    accountForm.focus = 1;
    // The blanks in a label count: they are rebuilt from the gaps between glyphs, so the string
    // must have exactly as many as the screen draws.
    ASSERT_TRUE(clickOn(screenAccount, "NEW RIDER?   CREATE ACCOUNT"));
    EXPECT_TRUE(accountForm.createMode);
    EXPECT_EQ(accountForm.focus, 0);
    EXPECT_TRUE(accountForm.password.empty());
    EXPECT_TRUE(accountForm.message.empty());
    EXPECT_EQ(accountForm.name, "Nova");

    // Only in the interactive start: the online form first, PLAY OFFLINE to the local one,
    // still in create mode.
    EXPECT_FALSE(shows(texts, "PLAY OFFLINE"));
    EXPECT_FALSE(shows(texts, "SIGN IN ONLINE"));
    EXPECT_TRUE(shows(texts, "RIDER PROFILE     /     LOCAL"));
    interactiveRun = true;
    // The mode switch has already emptied the password. It is filled again so that the check after
    // PLAY OFFLINE proves that this click wipes it too.
    accountForm.password = "secret1";
    frame();
    EXPECT_TRUE(shows(texts, "RIDER ACCOUNT     /     ONLINE"));
    ASSERT_TRUE(clickOn(screenAccount, "PLAY OFFLINE"));
    EXPECT_TRUE(playOffline);
    EXPECT_TRUE(accountForm.password.empty());
    // The click changed the flag during its own frame, so the local form is looked for in a fresh
    // one.
    frame();
    EXPECT_TRUE(shows(texts, "RIDER PROFILE     /     LOCAL"));
    EXPECT_TRUE(shows(texts, "Create account"));
    ASSERT_TRUE(clickOn(screenAccount, "SIGN IN ONLINE"));
    EXPECT_FALSE(playOffline);
}

// Drawn with the font the game really uses, whose glyphs are wider than the layout's: each
// form's note keeps every letter inside the slanted panel, left of its lime edge line, on
// wide, square and small windows alike, and stays above the EXIT button.
TEST_F(AccountScreenTest, TheNoteStaysInsideThePanelWithTheRealFont) {
    std::vector<uint8_t> atlas;
    std::string family, err;
    // From here on a glyph's u is a place in the real atlas and no longer a character code, so
    // texts cannot be read back. The test finds the note by colour and position and counts its
    // letters.
    ASSERT_TRUE(paintGlyphAtlas(atlas, g().glyphs, g().fontPx, family, err)) << err;
    g().whiteUv[0] = g().whiteUv[1] = -1;  // solid shapes apart from glyphs
    struct Form {
        bool online;
        const char* note;
    } forms[] = {
        {true, "Your progress is saved online and follows you to any PC."},
        {false, "Saved on this PC only. Use a unique game password."},
    };
    for (auto [w, ht] : {std::pair{1920, 1080}, std::pair{819, 614}, std::pair{1024, 768}, std::pair{800, 800},
                         std::pair{1280, 1024}}) {
        g().clientW = w;
        g().clientH = ht;
        float U = u(), H = float(ht);
        // The panel takes 51% of the window's width, but at most 650 units.
        float P = std::min(0.51f * float(w), 650 * U);
        for (const Form& f : forms) {
            interactiveRun = true;
            // With interactiveRun set, this flag alone chooses between the online and the local
            // form, and so between the two notes.
            playOffline = !f.online;
            accountForm.createMode = true;
            frame();
            size_t ink = 0, shown = 0;
            float top = 1e9f, bottom = 0;
            // Blanks draw no quad, so only the other characters are expected on screen.
            for (char c : std::string(f.note)) ink += c != ' ';
            const std::vector<UiVertex>& v = g().uiVerts;
            // Six vertices make one quad: the first three are its top left, top right and bottom
            // right corners.
            for (size_t i = 0; i + 6 <= v.size(); i += 6) {
                const UiVertex &tl = v[i], &tr = v[i + 1], &br = v[i + 2];
                // The band reaches higher than the limit checked below: a letter at 862 units is
                // still counted and then fails the 868 check, instead of dropping out unnoticed.
                // Alpha is passed as 1 because the colour match ignores opacity.
                if (tl.u < 0 || !sameRgb({tl.r, tl.g, tl.b, 1}, kMist) || tl.y < 860 * U || tl.y > 985 * U) continue;
                ++shown;
                top = std::min(top, tl.y);
                bottom = std::max(bottom, br.y);
                // The edge slants from P + 62U at the window's top to P - 64U at its bottom, so a
                // glyph comes closest to it at its foot.
                float edgeLine = P + 62 * U - 126 * U * br.y / H;  // its left side, at the glyph's foot
                EXPECT_LT(std::max(tr.x, br.x), edgeLine) << w << "x" << ht << " " << f.note;
            }
            // This also guards the two checks after it: with no glyph found, top stays at 1e9 and
            // bottom at 0, and both would pass.
            EXPECT_EQ(shown, ink) << w << "x" << ht << " " << f.note;
            EXPECT_GE(top, 868 * U) << "below the last button, " << w << "x" << ht;
            EXPECT_LE(bottom, 991 * U) << "above EXIT, " << w << "x" << ht;
        }
    }
}

TEST_F(AccountScreenTest, EscOrExitEndsTheProgramInBothViews) {
    // Not resuming gives the sign-in form, resuming the welcome-back view.
    for (bool resuming : {false, true}) {
        interactiveRun = true;
        onlineView.status.resuming = resuming;
        running = true;
        frame({kEscape});
        EXPECT_FALSE(running) << resuming;
        // Set again because Esc has just cleared it; otherwise the EXIT check would pass without
        // the click doing anything.
        running = true;
        ASSERT_TRUE(clickOn(screenAccount, "EXIT"));
        EXPECT_FALSE(running) << resuming;
    }
}

TEST_F(AccountScreenTest, TheResumeViewShowsItsProgressAndCanGiveUpTheSavedSignIn) {
    interactiveRun = true;
    // Static, so the lambda can use it without a capture. It keeps its value if the test is
    // repeated in one process, hence the reset on the next line.
    static int forgotten;
    forgotten = 0;
    onlineView.status.resuming = true;
    onlineView.requests.forgetSavedSignIn = [] {  // the client's request publishes the stopped resume
        ++forgotten;
        onlineView.status.resuming = false;
    };
    // All four fields get values other than their defaults, so the checks after the click show
    // that it really resets them.
    accountForm.name = "nova";
    accountForm.message = "Signing in...";
    accountForm.createMode = true;
    accountForm.focus = 1;
    frame();
    EXPECT_TRUE(shows(texts, "Welcome back"));
    EXPECT_TRUE(shows(texts, "Signing in..."));
    EXPECT_FALSE(shows(texts, "USERNAME"));
    ASSERT_TRUE(clickOn(screenAccount, "USE ANOTHER ACCOUNT"));
    EXPECT_EQ(forgotten, 1);
    EXPECT_TRUE(accountForm.name.empty());
    EXPECT_TRUE(accountForm.message.empty());
    EXPECT_FALSE(accountForm.createMode);
    EXPECT_EQ(accountForm.focus, 0);
    frame();
    EXPECT_TRUE(shows(texts, "USERNAME"));
}

TEST_F(AccountScreenTest, AnOnlineSubmitIsIgnoredWhileAnEarlierOneWaitsForTheConnection) {
    interactiveRun = true;
    static int submits;
    submits = 0;
    onlineView.status.signInWaiting = true;
    onlineView.requests.submitAccount = [] { ++submits; };
    // In sign-in mode this is the last field, so Enter submits.
    accountForm.focus = 1;
    keyFrame(kEnter);
    EXPECT_EQ(submits, 0);
    onlineView.status.signInWaiting = false;
    // The count ends at 1, not 2: the Enter pressed while waiting was dropped, not kept for later.
    keyFrame(kEnter);
    EXPECT_EQ(submits, 1);
}

TEST_F(AccountScreenTest, ACreatedProfileSignsInWithItsPasswordAndOpensTheMainMenu) {
    // This computer's graphics, which the sign-in hands to the renderer.
    Settings device;
    // Values that can be recognised at the end, written to the device's file before the sign-in
    // reads it.
    device.msaa = 2;
    device.scale = 0.75f;
    std::string err;
    ASSERT_TRUE(device.write(Paths::deviceSettingsFile, err)) << err;

    accountForm.createMode = true;
    // Typing goes to the focused field and each Enter moves on, so the three texts land in name,
    // password and confirmation; the third Enter submits.
    type("Nova");
    keyFrame(kEnter);
    type("secret1");
    keyFrame(kEnter);
    type("secret1");
    keyFrame(kEnter);
    EXPECT_EQ(accountForm.message, "Account created. Sign in to ride.");
    EXPECT_FALSE(accountForm.createMode);
    // The focus waits on the password with the name kept, so the next text typed is the password
    // alone.
    EXPECT_EQ(accountForm.focus, 1);
    EXPECT_EQ(fileText("rider_Nova.kv1").size(), 48u);

    type("secret2");
    keyFrame(kEnter);
    EXPECT_EQ(accountForm.message, "Check your username and password.");
    EXPECT_TRUE(accountForm.shown);
    // A refused sign-in must not point the settings at the rider's file.
    EXPECT_TRUE(Paths::profileSettingsFile.empty());

    // This works only if the refusal emptied the password field; otherwise the text would be added
    // to "secret2" and refused again.
    type("secret1");
    keyFrame(kEnter);
    EXPECT_FALSE(accountForm.shown);
    EXPECT_EQ(accountForm.riderName, "Nova");
    EXPECT_EQ(menuScreen, kMenuMain);
    EXPECT_EQ(Paths::profileSettingsFile, folder + "/rider_Nova.txt");
    // The rider's ghosts get a folder of their own beside the settings file, and the sign-in
    // creates it.
    EXPECT_EQ(race.ghostFolder, folder + "/rider_Nova");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/rider_Nova"));
    ASSERT_NE(race.player, nullptr);
    EXPECT_EQ(race.player->name, "Nova");
    EXPECT_EQ(g().settings.msaa, 2);
    EXPECT_EQ(g().settings.scale, 0.75f);
    EXPECT_EQ(savedSettings("rider_Nova.txt").msaa, 2);  // saved at once
}
