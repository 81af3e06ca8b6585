// What the screens below the client see of it (ui/online_view.h): the status the client
// publishes after each frame's work and inside each request the screens make, against the
// loopback service.
#include "ui/online_view.h"

#include <gtest/gtest.h>

#include "tests/online/online_fixture.h"

TEST_F(OnlineTest, TheScreensSeeTheClientAsEachFrameAndEachRequestLeavesIt) {
    const OnlineStatus& s = onlineView.status;
    service->call([&] {
        service->eventsJson =
            R"([{"id":"cup","name":"Frost Cup","start":"2020-01-01T00:00:00Z","end":"2099-01-01T00:00:00Z"}])";
        return 0;
    });
    // Signed out, a frame publishes the region pings and the region the service suggested.
    regionPings[4] = 38;
    session.suggestedRegionCode = regionCodes[8];
    frame(false);
    EXPECT_FALSE(s.signedIn);
    EXPECT_FLOAT_EQ(s.regionPing(4), 38);
    EXPECT_LT(s.regionPing(5), 0);
    EXPECT_EQ(s.suggestedRegion, 8);

    // The submit itself says that its sign-up waits for the connection it opened.
    submit("Nova", "sesame42", true);
    EXPECT_TRUE(s.signInWaiting);
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    EXPECT_TRUE(s.signedIn);
    EXPECT_FALSE(s.signInWaiting);
    EXPECT_EQ(s.lobby, int32_t(kWsOpen));
    EXPECT_TRUE(s.tournamentLive);
    ASSERT_TRUE(pumpUntil([] { return session.shownPingMs >= 0; }));
    EXPECT_FLOAT_EQ(s.pingMs, float(session.shownPingMs));

    // Signing out is seen at once, before the next frame.
    signOut();
    EXPECT_FALSE(s.signedIn);
    EXPECT_FALSE(s.tournamentLive);

    // So are a resume at start-up and its abandonment (USE ANOTHER ACCOUNT).
    submit("Nova", "sesame42", false);
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    resetOnlineClient();
    EXPECT_FALSE(s.signedIn);
    resumeSession();
    EXPECT_TRUE(s.resuming);
    EXPECT_TRUE(s.signInWaiting);
    forgetSavedSignIn();
    EXPECT_FALSE(s.resuming);
    EXPECT_FALSE(s.signInWaiting);
    EXPECT_EQ(s.lobby, int32_t(kWsIdle));
}
