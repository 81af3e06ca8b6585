#include "app/shell/early_loading.h"

#include <gtest/gtest.h>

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
