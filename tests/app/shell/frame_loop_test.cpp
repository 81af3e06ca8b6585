#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/run_state.h"
#include "app/shell/shell.h"
#include "ui/ui_shared.h"

namespace {
constexpr int kTab = 0x09, kEnter = 0x0D, kShift = 0x10;

plat::Event text(const char* s) {
    plat::Event e;
    e.kind = plat::EventKind::Text;
    std::strncpy(e.text, s, sizeof e.text - 1);
    return e;
}
plat::Event key(int k, plat::EventKind kind = plat::EventKind::KeyDown) {
    plat::Event e;
    e.kind = kind;
    e.key = k;
    return e;
}

struct WindowEvents : ::testing::Test {
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        accountForm = AccountForm{};
        std::memset(input.held, 0, sizeof input.held);
        std::memset(input.pressed, 0, sizeof input.pressed);
        running = true;
    }
    // The events of one frame as the pump reads them; how many it took before it stopped.
    static size_t pump(const std::vector<plat::Event>& events) {
        size_t taken = 0;
        while (taken < events.size())
            if (!takeWindowEvent(events[taken++])) break;
        return taken;
    }
};
}  // namespace

// At a few frames a second a whole burst of typing and field keys arrives in one frame: each
// key acts where it stands among the characters.
TEST_F(WindowEvents, TheAccountFormTakesTypingAndFieldKeysInTheirOrder) {
    struct Case {
        const char* what;
        bool create;
        std::vector<plat::Event> events;
        const char *name, *password, *confirm;
        int32_t focus;
    } cases[] = {
        {"Tab between two words", false, {text("ab"), key(kTab), text("cd")}, "ab", "cd", "", 1},
        {"a name and its password", false, {text("Tester"), key(kTab), text("secret99")}, "Tester", "secret99", "", 1},
        {"Enter moves on like Tab", false, {text("ab"), key(kEnter), text("cd")}, "ab", "cd", "", 1},
        {"Tab wraps back to the name", false, {key(kTab), text("p"), key(kTab), text("n")}, "n", "p", "", 0},
        {"Shift+Tab goes backwards", true,
         {text("n"), key(kShift), key(kTab), key(kShift, plat::EventKind::KeyUp), text("c"), key(kTab), text("x")},
         "nx", "", "c", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        accountForm.shown = true;
        accountForm.createMode = c.create;
        EXPECT_EQ(pump(c.events), c.events.size());
        EXPECT_EQ(accountForm.name, c.name);
        EXPECT_EQ(accountForm.password, c.password);
        EXPECT_EQ(accountForm.confirm, c.confirm);
        EXPECT_EQ(accountForm.focus, c.focus);
    }
}

// Enter on the last field submits: the pump reads nothing after it until the screen has, so a
// character typed after the Enter never joins the password being checked.
TEST_F(WindowEvents, EnterOnTheLastFieldEndsTheFramesEvents) {
    accountForm.shown = true;
    std::vector<plat::Event> events = {text("Nova"), key(kEnter), text("secret1"), key(kEnter), text("x")};
    EXPECT_EQ(pump(events), 4u);
    EXPECT_EQ(accountForm.name, "Nova");
    EXPECT_EQ(accountForm.password, "secret1");
    EXPECT_TRUE(accountForm.submitAsked);
}
