// Running order, contact, the feed, popups, eliminations and lead changes on small hand-made
// grids.
#include <gtest/gtest.h>

#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/race_tables.h"

namespace {
// A race of its own with n riders named A, B, C and so on in grid order. The riders live in a
// deque because the race keeps pointers to them, and adding at the end of a deque doesn't move the
// earlier ones.
struct Grid {
    Race r;
    std::deque<Rider> store;
    explicit Grid(int n) {
        for (int i = 0; i < n; ++i) {
            Rider& x = store.emplace_back();
            x.name = std::string(1, static_cast<char>('A' + i));
            x.bike = &bikes[0];
            r.riders.push_back(&x);
        }
        r.phase = kPhaseRacing;
    }
    // Joins the names in running order, so that a whole standing can be compared as one string.
    std::string order() const {
        std::string o;
        for (const Rider* x : r.standings()) o += x->name;
        return o;
    }
};
}  // namespace

TEST(Standings, FinishedFirstThenDistanceThenTheEliminatedLatestFirst) {
    Grid g(6);
    float s[6] = {100, 200, 100, 50, 300, 10};
    for (int i = 0; i < 6; ++i) g.store[i].s = s[i];
    EXPECT_EQ(g.order(), "EBACDF");  // A and C tie: grid order
    g.store[3].finishTime = 60;      // D finished: ahead of everyone riding further
    // F finished at 59 and D at 60, so F leads although it has the smallest distance.
    g.store[5].finishTime = 59;
    EXPECT_EQ(g.order(), "FDEBAC");
    g.store[1].eliminated = true;
    g.store[1].eliminatedAt = 30;
    g.store[4].eliminated = true;
    g.store[4].eliminatedAt = 60;
    // E went out at 60 and B at 30: whoever lasted longer ranks higher, and both come after A and
    // C, who are still riding.
    EXPECT_EQ(g.order(), "FDACEB");
    // Six riders less the two eliminated; the finished ones, D and F, still count.
    EXPECT_EQ(g.r.ridersRacing(), 4);
}

TEST(Standings, ContactPushesApartAndSlowsTheRiderBehind) {
    struct Case {
        float gap;
        float rearSpeed;
    } cases[] = {{1.0f, 50}, {0.7f, 0.97f * 40}};
    // Both gaps are under 1.05 and get widened to it, half by each rider: 1.0 moves them 0.025
    // each, 0.7 moves them 0.175 each. Only the closer contact slows the rear rider, to 0.97 * 40
    // = 38.8, which is just below the speed of the one ahead.
    for (const Case& c : cases) {
        Grid g(2);
        g.store[0].s = 100;
        g.store[1].s = 101;  // j ahead
        g.store[0].d = 0;
        g.store[1].d = c.gap;
        g.store[0].speed = 50;
        g.store[1].speed = 40;
        g.r.separateRiders();
        EXPECT_NEAR(g.store[1].d - g.store[0].d, 1.05f, 1e-5f);
        EXPECT_NEAR(g.store[0].d, -(1.05f - c.gap) * 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(g.store[0].speed, c.rearSpeed);
        EXPECT_EQ(g.store[1].speed, 40);
    }
    // Half a metre across would be contact, but 2.3 along the track is too far apart for a push.
    Grid far(2);
    far.store[1].s = 2.3f;
    far.store[1].d = 0.5f;
    far.r.separateRiders();
    EXPECT_EQ(far.store[1].d, 0.5f);
}

TEST(RaceTexts, FeedKeepsTheNewestFourAndCameraCycles) {
    Race r;
    // New entries go to the front, so after 0 to 4 the oldest, 0, has dropped off the back.
    for (int i = 0; i < 5; ++i) r.pushFeed("", std::to_string(i), "");
    ASSERT_EQ(r.feed.size(), 4u);
    EXPECT_EQ(r.feed.front().who, "4");
    EXPECT_EQ(r.feed.back().who, "1");
    r.cameraMode = 3;
    r.cycleCamera();
    EXPECT_EQ(r.cameraMode, 0);
    // Each motor keeps the stronger of the two requests: 0.2 from the first call and 0.3 from the
    // second.
    r.rumble(0.2f, 0.1f);
    r.rumble(0.1f, 0.3f);
    EXPECT_EQ(r.rumbleLow, 0.2f);
    EXPECT_EQ(r.rumbleHigh, 0.3f);
}

TEST(Popups, OnlyAStrongPopupReplacesAFreshOneAndCommentaryOffStillCheers) {
    AudioEngine audio;
    Race r;
    r.audio = &audio;
    r.popup("first", 0.5f);
    EXPECT_EQ(r.popupText, "first");
    EXPECT_EQ(r.popupTimer, 3);
    r.popup("weak", 0.5f);
    EXPECT_EQ(r.popupText, "first");
    r.popup("strong", 0.6f);
    EXPECT_EQ(r.popupText, "strong");
    // Three calls with four events each: the weak popup was not shown, but the crowd still cheered
    // for it.
    EXPECT_EQ(audio.pendingEvents.size(), 12u);  // four bursts each
    EXPECT_EQ(audio.pendingEvents[0].variant, 1);
    EXPECT_NEAR(audio.pendingEvents[0].gain, 0.55f * 0.35f * 0.5f, 1e-6f);  // no crowd near
    r.settings.comms = false;
    // With the timer at 0 no fresh popup stands in the way, so the text can only stay because
    // commentary is off.
    r.popupTimer = 0;
    r.popup("quiet", 1);
    EXPECT_EQ(r.popupText, "strong");
    EXPECT_EQ(audio.pendingEvents.size(), 16u);
    // At strength 0 even the cheer is dropped, so the count stays at 16.
    r.popup("silent", 0);
    EXPECT_EQ(audio.pendingEvents.size(), 16u);
}

TEST(Modes, EliminatingTwiceCountsOnceAndTheLastRivalOutMakesThePlayerWin) {
    Grid g(3);
    // The player is the middle rider, so A and C are the two rivals to be put out.
    Rider& p = g.store[1];
    p.isPlayer = true;
    g.r.player = &p;
    g.r.raceClock = 42;
    g.r.eliminate(&g.store[0], "last place");
    // The repeat must change nothing, neither the count nor the feed.
    g.r.eliminate(&g.store[0], "last place");
    EXPECT_EQ(g.r.eliminatedCount, 1);
    EXPECT_EQ(g.r.feed.size(), 1u);
    EXPECT_EQ(g.r.feed[0].suffix, " is out (last place)");
    EXPECT_FALSE(g.store[0].rig.visible);
    g.r.eliminate(&g.store[2], "last place");
    // Putting out the last rival ends the race at once, with the race clock as the player's time.
    EXPECT_EQ(p.finishTime, 42);
    EXPECT_EQ(g.r.phase, kPhaseFinished);
    EXPECT_EQ(g.r.winTime, 0);  // the player is first of the standings: a victory
    EXPECT_EQ(g.r.endTimer, 5.4f);
}

TEST(Modes, TheFirstLeaderIsRememberedQuietlyThenChangesAreCalled) {
    Grid g(2);
    g.store[0].isPlayer = true;
    g.r.player = &g.store[0];
    g.r.setup.rivals = 1;
    g.r.raceClock = 5;
    g.store[1].s = 10;
    // No leader is known yet, so this call only stores B, who is at 10 against 0.
    g.r.updateMode(0.01f);
    EXPECT_EQ(g.r.leader, &g.store[1]);
    EXPECT_EQ(g.r.popupText, "");
    g.store[0].s = 20;
    g.r.updateMode(0.01f);
    EXPECT_EQ(g.r.popupText, "You take the lead!");
    // A popup still showing could hold back the next one, so it is made to expire first.
    g.r.popupTimer = 0;
    g.store[1].s = 30;
    g.r.updateMode(0.01f);
    EXPECT_EQ(g.r.popupText, "B takes the lead!");
}

TEST(Modes, TrackDeltaWrapsOntoTheClosedTrack) {
    // The track is shared by the whole test binary, so its lap length is put back at the end.
    float saved = track.lapLength;
    track.lapLength = 1000;
    EXPECT_FLOAT_EQ(trackDelta(100), 100);
    EXPECT_FLOAT_EQ(trackDelta(900), -100);
    EXPECT_FLOAT_EQ(trackDelta(-900), 100);
    // Half a lap may be read either way; it comes out negative, so results lie from -500 up to but
    // not including 500.
    EXPECT_FLOAT_EQ(trackDelta(500), -500);
    track.lapLength = saved;
}
