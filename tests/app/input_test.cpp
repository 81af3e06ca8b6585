/*
 * Sends hand-made platform events through handleInputEvent and checks the shared input record and
 * the returned action. Key codes index two tables: held lasts until the key is released, pressed
 * until it is reset, which the tests do by hand in place of the frame loop. While textTarget is
 * set, typed text and Backspace edit that string and Escape ends the entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input.h"

namespace {
plat::Event key(plat::EventKind kind, int vk, bool repeat = false, bool alt = false) {
    plat::Event e;
    e.kind = kind;
    e.key = vk;
    e.repeat = repeat;
    e.alt = alt;
    return e;
}

// Text longer than the event's buffer is cut, and the buffer's last byte is left alone for the
// terminator.
plat::Event text(const char* s) {
    plat::Event e;
    e.kind = plat::EventKind::Text;
    std::strncpy(e.text, s, sizeof e.text - 1);
    return e;
}

// A fresh record before each test also drops textTarget, which could still point at a local string
// of the test before.
struct InputTest : testing::Test {
    void SetUp() override { input = Input{}; }
};
}  // namespace

TEST_F(InputTest, AHeldKeyIsPressedOnceAndHeldUntilReleased) {
    using plat::EventKind;
    handleInputEvent(key(EventKind::KeyDown, 0x41));
    EXPECT_EQ(input.pressed[0x41], 1);
    EXPECT_EQ(input.held[0x41], 1);
    input.pressed[0x41] = 0;  // the frame's reset
    // A repeat must not set pressed again, or one long key press would trigger its action over and
    // over.
    handleInputEvent(key(EventKind::KeyDown, 0x41, true));
    EXPECT_EQ(input.pressed[0x41], 0);
    EXPECT_EQ(input.held[0x41], 1);
    handleInputEvent(key(EventKind::KeyUp, 0x41));
    EXPECT_EQ(input.held[0x41], 0);
}

TEST_F(InputTest, FullscreenTogglesOnF11AndAltEnterButNotOnRepeats) {
    using plat::EventKind;
    EXPECT_EQ(handleInputEvent(key(EventKind::KeyDown, 0x7A)), EventAction::ToggleFullscreen);
    EXPECT_EQ(handleInputEvent(key(EventKind::KeyDown, 0x7A, true)), EventAction::None);
    // Alt+Enter: the third argument is the repeat flag, the fourth alt. Enter without alt, at the
    // end, asks for nothing.
    EXPECT_EQ(handleInputEvent(key(EventKind::KeyDown, 0x0D, false, true)), EventAction::ToggleFullscreen);
    EXPECT_EQ(input.pressed[0x0D], 1);  // Enter still counts as pressed that frame
    EXPECT_EQ(handleInputEvent(key(EventKind::KeyDown, 0x0D, true, true)), EventAction::None);
    EXPECT_EQ(handleInputEvent(key(EventKind::KeyDown, 0x0D)), EventAction::None);
}

TEST_F(InputTest, LosingFocusReleasesEveryKeyAndTheMouse) {
    using plat::EventKind;
    handleInputEvent(key(EventKind::KeyDown, 0x26));
    plat::Event down;
    down.kind = EventKind::MouseDown;
    down.button = 1;
    handleInputEvent(down);
    EXPECT_EQ(input.mouseDown, 1);
    EXPECT_EQ(input.clicked, 1);
    // A key let go while another window has the focus may never send its KeyUp here, so without
    // this release it would stay held.
    plat::Event lost;
    lost.kind = EventKind::FocusLost;
    EXPECT_EQ(handleInputEvent(lost), EventAction::FocusLost);
    EXPECT_EQ(input.held[0x26], 0);
    EXPECT_EQ(input.mouseDown, 0);
}

TEST_F(InputTest, MouseAndWheel) {
    using plat::EventKind;
    plat::Event move;
    move.kind = EventKind::MouseMove;
    move.x = 12.5f;
    move.y = -3;
    handleInputEvent(move);
    EXPECT_EQ(input.mouseX, 12.5f);
    EXPECT_EQ(input.mouseY, -3.0f);
    plat::Event right;
    right.kind = EventKind::MouseDown;
    right.button = 2;
    handleInputEvent(right);
    EXPECT_EQ(input.rightClicked, 1);
    EXPECT_EQ(input.clicked, 0);
    // Wheel steps add up until the record is reset, 2 + 2 = 4, whereas a mouse move replaces the
    // position.
    plat::Event wheel;
    wheel.kind = EventKind::Wheel;
    wheel.wheel = 2;
    handleInputEvent(wheel);
    handleInputEvent(wheel);
    EXPECT_EQ(input.wheel, 4.0f);
}

TEST_F(InputTest, TypedTextGoesToTheTargetUpToItsLimit) {
    using plat::EventKind;
    handleInputEvent(text("abc"));  // no target: nothing happens
    std::string name = "Al";
    input.textTarget = &name;
    // "Al" leaves room for three more characters, so "ice" goes in and " Bob" is dropped.
    input.textMax = 5;
    handleInputEvent(text("ice Bob"));
    EXPECT_EQ(name, "Alice");
    handleInputEvent(key(EventKind::KeyDown, 0x08));
    handleInputEvent(key(EventKind::KeyDown, 0x08, true));  // repeats delete too
    EXPECT_EQ(name, "Ali");
    handleInputEvent(key(EventKind::KeyDown, 0x1B));
    EXPECT_EQ(input.textTarget, nullptr);
    EXPECT_EQ(name, "Ali");  // Escape leaves the text as it was
    std::string empty;
    input.textTarget = &empty;
    input.textMax = 16;
    // Backspace on an empty string must do nothing rather than remove a character that is not
    // there.
    handleInputEvent(key(EventKind::KeyDown, 0x08));
    EXPECT_EQ(empty, "");
}

TEST_F(InputTest, AnEscapeThatLeavesATextFieldIsNotTheScreensToo) {
    using plat::EventKind;
    std::string name;
    input.textTarget = &name;
    handleInputEvent(key(EventKind::KeyDown, 0x1B));
    EXPECT_EQ(input.textTarget, nullptr);
    // The text field has used up this key press; otherwise one Escape would both end the typing
    // and act on the screen behind it.
    EXPECT_FALSE(escapeForScreen());
    input = Input{};  // the next frame
    handleInputEvent(key(EventKind::KeyDown, 0x1B));
    EXPECT_TRUE(escapeForScreen());
    // Clearing pressed alone is enough, although no KeyUp has come: the function follows the
    // press, not the held state.
    input.pressed[0x1B] = 0;
    EXPECT_FALSE(escapeForScreen());
}

TEST_F(InputTest, ActionsReadEitherBoundKeyAndIgnoreUnboundOnes) {
    using plat::EventKind;
    // Each action has two key slots, and 0 means that a slot is unbound.
    KeyBindings keys = {};
    keys[0][0] = 0x57;  // W
    keys[0][1] = 0x26;  // Up
    keys[3][0] = 0x01;  // a mouse-button code: the key tables never hold it
    EXPECT_FALSE(actionHeld(keys, 0));
    handleInputEvent(key(EventKind::KeyDown, 0x26));
    EXPECT_TRUE(actionHeld(keys, 0));
    EXPECT_TRUE(actionPressed(keys, 0));
    // After the reset the action still counts as held but no longer as pressed.
    input.pressed[0x26] = 0;
    EXPECT_TRUE(actionHeld(keys, 0));
    EXPECT_FALSE(actionPressed(keys, 0));
    // Unbound pairs (0) never read as held even though the table's entry 0 could be set.
    input.held[0] = 1;
    EXPECT_FALSE(actionHeld(keys, 1));
    plat::Event click;
    click.kind = EventKind::MouseDown;
    click.button = 1;
    handleInputEvent(click);
    EXPECT_FALSE(actionHeld(keys, 3));
    EXPECT_FALSE(actionHeld(keys, 15));
    // An index of -1 names no action and must read as not held.
    EXPECT_FALSE(actionHeld(keys, -1));
}

TEST_F(InputTest, TypeCharKeepsOnlyPrintableAsciiBelowTheLimit) {
    std::string s;
    // The literal is split because the compiler would take the c and d as further hex digits of
    // \x1b. The limit of 3 admits a, b and c; the control characters between them take no room,
    // and d no longer fits.
    for (char c : std::string("ab\x01\x7f\x1b" "cd")) typeChar(s, c, 3);
    EXPECT_EQ(s, "abc");
    // Character 8 is Backspace and works on a string that is already at its limit.
    typeChar(s, 8, 3);
    EXPECT_EQ(s, "ab");
    // The limit of 16 leaves plenty of room, so it is the non-ASCII byte itself that is turned
    // away.
    typeChar(s, char(0xC3), 16);
    EXPECT_EQ(s, "ab");
}
