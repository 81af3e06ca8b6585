#include "app/shell/early_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/shell/early_track.h"
#include "app/shell/shell.h"

// No file of that name is embedded, so the early read fails and says why.
TEST(EarlyLoading, TheEarlySkyGoesOnlyToItsOwnPathAndTurnAndOnlyOnce) {
    const std::string path = "/opt/game/assets/no_such_sky_4k.hdr";
    startEarlyLoading(path, 0.5f);
    EXPECT_FALSE(takeEarlySky("/opt/game/assets/other_sky_4k.hdr", 0.5f).begun);
    EXPECT_FALSE(takeEarlySky(path, 0.0f).begun);
    EarlySky sky = takeEarlySky(path, 0.5f);
    EXPECT_TRUE(sky.begun);
    EXPECT_FALSE(sky.read);
    EXPECT_EQ(sky.error, kSkyReadError);
    EXPECT_FALSE(takeEarlySky(path, 0.5f).begun);
    // The cloud volume left untaken is waited for; nothing is left for a later take.
    dropEarlyLoading();
    EXPECT_FALSE(takeEarlySky(path, 0.5f).begun);
}

// A run that the update flow ends before loading (the window closed during the check) ends at
// once: it neither waits for the early workers nor uses what they make.
TEST(EarlyLoadingDeathTest, ARunEndedBeforeLoadingEndsWithoutWaitingForTheEarlyWorkers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startEarlyLoading("/opt/game/assets/no_such_sky_4k.hdr", 0);  // the cloud volume takes a while
            startEarlyTrack(0);
            loop.earlyExit = true;
            appShutdown();
            _exit(earlyLoadingBusy() || earlyTrackBusy() ? 2 : 3);  // shutdown returned: it waited
        },
        ::testing::ExitedWithCode(0), "");
}
