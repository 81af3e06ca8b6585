/*
 * Checks where a message goes: to the window layer's hook, to standard error, or to both in turn.
 * A table sets the hook, its answer and the automatic flag, and a recording hook notes what
 * reached it.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The hook is a plain function with no state of its own, so the test passes its answer in and
// reads its record through these globals.
int gHookCalls = 0;
bool gHookShows = true;
std::string gHookSeen;

bool recordingHook(const char* caption, const char* text, plat::BoxIcon icon) {
    ++gHookCalls;
    gHookSeen = std::string(caption) + "|" + text + "|" + (icon == plat::BoxIcon::Error ? "error" : "other");
    // False stands for a hook that could not show the box; the text must then go to standard error
    // as well.
    return gHookShows;
}

TEST(MessageBox, HookShowsUnlessAutomaticOrNoDisplay) {
    struct Case {
        const char* name;
        bool hook;
        bool hookShows;
        bool automatic;
        bool expectHookCall;
        bool expectStderr;
    };
    const Case cases[] = {
        {"no window layer", false, true, false, false, true},
        {"window layer shows the box", true, true, false, true, false},
        {"window layer has no display", true, false, false, true, true},
        {"automatic run never shows a box", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHookCalls = 0;
        gHookShows = c.hookShows;
        plat::setMessageBoxHook(c.hook ? recordingHook : nullptr);
        plat::setAutomaticRun(c.automatic);
        testing::internal::CaptureStderr();
        plat::showMessageBox("Kestrelvox", "Could not start the renderer", plat::BoxIcon::Error);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gHookCalls, c.expectHookCall ? 1 : 0);
        if (c.expectHookCall) {
            EXPECT_EQ(gHookSeen, "Kestrelvox|Could not start the renderer|error");
        }
        EXPECT_EQ(err, c.expectStderr ? "Kestrelvox: Could not start the renderer\n" : "");
    }
    // Both settings outlive the test, so they are put back for whatever runs next in this process.
    plat::setMessageBoxHook(nullptr);
    plat::setAutomaticRun(false);
}

}  // namespace
