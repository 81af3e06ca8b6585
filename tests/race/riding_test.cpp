// The player's bike under scripted keys: wheelies and the loop-out, stoppies, top speeds,
// the steering axis and the keys latched at a take-off.
#include <gtest/gtest.h>

#include "race_harness.h"

using harness::Harness;
using harness::kStep;

namespace {
// A race of the player alone, running, with the player in the middle of the road.
Rider& soloRace(Harness& h) {
    RaceSetup s;
    s.rivals = 0;
    s.laps = 9;
    h.start(s);
    h.toGo();
    // Set after the start sequence, so whatever the bike did until then does not matter. The
    // returned reference points into the global race.
    race.player->d = 0;
    return *race.player;
}
}  // namespace

TEST(PlayerRiding, HeldWheelieLoopsOutAfterAboutSixAndAHalfSecondsUnlessTheBrakeIsDabbed) {
    for (bool dab : {false, true}) {
        SCOPED_TRACE(dab ? "dabbing" : "held");
        Harness h;
        Rider& p = soloRace(h);
        p.speed = 40;
        race.input = RaceInput{};
        race.input.throttle = 1;
        race.input.wheelie = 1;
        float t = 0;
        int frame = 0;
        // The held run should end by crashing. The 12 s limit lies well beyond the expected
        // window, so it stops a wheelie that fails to loop out and gives the dabbing run its full
        // length.
        while (!p.crashed && t < 12) {
            // One step in ten brakes, starting with the first; that is enough to keep the tilt
            // from building up to a loop-out.
            race.input.brake = dab && frame % 10 == 0;
            race.updatePlayer(kStep);
            t += kStep;
            ++frame;
        }
        if (dab) {
            EXPECT_FALSE(p.crashed);
            continue;
        }
        EXPECT_TRUE(p.crashed);
        EXPECT_GT(t, 6.4f);
        EXPECT_LT(t, 7.2f);
        EXPECT_EQ(race.bannerTitle, "Nice dismount!");  // the crash's own banner follows the loop-out's
        // The crash must clear the wheelie's time as well as its tilt, or the time left over could
        // still be paid as a finished wheelie.
        EXPECT_EQ(p.wheelieTilt, 0);
        EXPECT_EQ(p.wheelieTime, 0);
    }
}

TEST(PlayerRiding, LoopOutBannerAndImmunityHoldsIt) {
    Harness h;
    Rider& p = soloRace(h);
    p.speed = 40;
    // Puts the bike straight into a tilt that loops out, without riding the seconds it takes to
    // get there. The second update starts from what the first one left, so only the immunity
    // differs.
    p.wheelieBlend = 1;
    p.wheelieTilt = 0.5f;
    p.immunity = 1;
    race.input = RaceInput{};
    race.input.wheelie = 1;
    race.updatePlayer(kStep);
    EXPECT_FALSE(p.crashed);  // immune: no loop-out
    p.immunity = 0;
    race.updatePlayer(kStep);
    EXPECT_TRUE(p.crashed);
    // The loop-out sets its banner first; the crash then puts its own.
    EXPECT_EQ(p.wheelieTilt, 0);
}

// The paid wheelies earn 180 points a second: 2.0 s gives 360 and 1.25 s gives 225. Its text reads
// 1.2s because 1.25 is exact in binary and printing rounds the tie to the even digit. Times too
// short to pay must still be cleared.
TEST(PlayerRiding, WheelieAndStoppiePayAfterTheirPoseEnds) {
    struct Case {
        bool stoppie;
        float held;
        int points;
        const char* text;
    } cases[] = {
        {false, 0.6f, 0, ""}, {false, 2.0f, 360, "Wheelie 2.0s"}, {false, 1.25f, 225, "Wheelie 1.2s"},
        {true, 0.4f, 0, ""},  {true, 1.0f, 260, "Stoppie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stoppie ? "stoppie " : "wheelie ") << c.held);
        Harness h;
        Rider& p = soloRace(h);
        p.speed = 30;
        // With no keys held the pose is over, so this single update does the paying.
        race.input = RaceInput{};
        race.scoreLine.clear();
        (c.stoppie ? p.stoppieTime : p.wheelieTime) = c.held;
        race.updatePlayer(kStep);
        EXPECT_EQ(p.score, c.points);
        EXPECT_EQ(race.scoreLine, c.text);
        if (c.points) {
            EXPECT_EQ(race.scorePoints, c.points);
        }
        EXPECT_EQ(c.stoppie ? p.stoppieTime : p.wheelieTime, 0);
    }
}

// The effects add up: nitro is worth 20 over the plain 77, the boost pad 22, both together 42, and
// an EMP takes off 8.
TEST(PlayerRiding, TopSpeedByNitroDraftBoostAndEmp) {
    struct Case {
        const char* what;
        bool nitro, boost, emp;
        float top;
    } cases[] = {
        {"plain", false, false, false, 77},
        {"nitro", true, false, false, 97},
        {"boost pad", false, true, false, 99},
        {"nitro and boost", true, true, false, 119},
        {"after an EMP", false, false, true, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Rider& p = soloRace(h);
        // The tank and the timers are refilled before each of the 1200 updates, so no effect runs
        // out while the speed settles. The nitro key is set after the steering helper, so it holds
        // whatever the helper writes.
        for (int i = 0; i < 30 * 40; ++i) {
            h.steerToCentre();
            race.input.nitroKey = c.nitro;
            race.nitro = 1;
            p.boostTimer = c.boost ? 1.0f : 0.0f;
            p.nitroOffTimer = c.emp ? 1.0f : 0.0f;
            race.updatePlayer(kStep);
        }
        EXPECT_NEAR(p.speed, c.top, 0.05f);
        EXPECT_EQ(p.nitroOn, c.nitro && !c.emp);
        EXPECT_LT(std::fabs(p.d), 36.0f);  // the hard edge would cost speed
    }
}

TEST(PlayerRiding, BrakeWithThrottleOnlySlowsAndNitroBurnsTheTank) {
    Harness h;
    Rider& p = soloRace(h);
    p.speed = 50;
    race.input = RaceInput{};
    race.input.throttle = race.input.brake = 1;
    race.updatePlayer(0.1f);
    // The throttle adds nothing while the brake is on. Drag at 50 is 1.875 + 1.4 = 3.275 a second,
    // so 0.1 s costs 0.3275, and the brake takes another 1.6: 48.0725 is left.
    EXPECT_NEAR(p.speed, 50 - (0.00075f * 2500 + 1.4f) * 0.1f - 1.6f, 1e-4f);
    race.input.brake = 0;
    race.input.nitroKey = 1;
    race.nitro = 0.5f;
    race.updatePlayer(0.1f);
    // Burns 0.03 in 0.1 s, so a full tank of 1 would last about 3.3 s.
    EXPECT_NEAR(race.nitro, 0.47f, 1e-5f);
    // The sound waits in a queue until drain() collects it, hence none before and exactly one
    // after.
    EXPECT_EQ(h.countSound(kSoundNitroFire), 0);
    h.drain();
    EXPECT_EQ(h.countSound(kSoundNitroFire), 1);
}

// Positive is left. The axis is doubled up to 0.5 and counts as full beyond it, then the flags add
// 1 for left and take 1 for right: -0.25 with left gives -0.5 + 1 = 0.5, and 0.1 with right gives
// 0.2 - 1 = -0.8. Both flags cancel out.
TEST(PlayerRiding, SteeringAxisIsLinearToHalfThenTheFlagsDecide) {
    struct Case {
        float axis;
        bool left, right;
        float target;
    } cases[] = {
        {0.25f, false, false, 0.5f}, {0.5f, false, false, 1},    {-0.25f, false, false, -0.5f},
        {0.6f, false, false, 1},     {-0.6f, false, false, -1},  {0.51f, false, false, 1},
        {-0.25f, true, false, 0.5f}, {0.1f, false, true, -0.8f}, {0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.left << c.right);
        Harness h;
        Rider& p = soloRace(h);
        p.speed = 0;
        race.playerSteer = 0;
        race.input = RaceInput{};
        race.input.steerAxis = c.axis;
        race.input.steerLeft = c.left;
        race.input.steerRight = c.right;
        race.updatePlayer(1.0f / 7);  // rate 7 over 1/7 s: the smoothing lands on the target
        EXPECT_NEAR(race.playerSteer, c.target, 1e-6f);
    }
}

TEST(PlayerRiding, KeysHeldThroughTheTakeOffWaitForARelease) {
    Harness h;
    Rider& p = soloRace(h);
    p.speed = 30;
    p.airborne = true;
    p.airTime = 5;
    race.settings.assist = false;
    race.input = RaceInput{};
    race.input.brake = 1;
    race.input.grabLeft = 1;
    // Sets the latches by hand, as if the brake and the left grab had been down at the take-off.
    p.keyLatch[1] = true;
    p.grabLatch[0] = true;
    for (int i = 0; i < 10; ++i) race.updatePlayer(kStep);
    EXPECT_EQ(p.flipRate, 0);
    EXPECT_EQ(p.grabId, 0);
    EXPECT_EQ(p.grabBlend, 0);
    // One update with the keys up must clear both latches; only then does pressing the same keys
    // start the flip and the grab.
    race.input.brake = 0;
    race.input.grabLeft = 0;
    race.updatePlayer(kStep);
    EXPECT_FALSE(p.keyLatch[1]);
    EXPECT_FALSE(p.grabLatch[0]);
    race.input.brake = 1;
    race.input.grabLeft = 1;
    for (int i = 0; i < 10; ++i) race.updatePlayer(kStep);
    EXPECT_GT(p.flipRate, 0);  // brake in the air: a backflip
    EXPECT_GT(p.flipAngle, 0);
    EXPECT_EQ(p.grabId, 1);
    EXPECT_GT(p.grabBlend, 0.9f);
    EXPECT_GT(p.grabTime[1], 0);
    // Speed holds in the air.
    EXPECT_EQ(p.speed, 30);
}
