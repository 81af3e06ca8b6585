#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "platform/files.h"
#include "race/ghost_file.h"
#include "race/race.h"
#include "race_harness.h"
#include "tests/platform/damaged_file.h"

using harness::Harness;

namespace {

// A scratch ghost folder for the global race, put back to none afterwards so no other test
// writes ghost files.
struct GhostFolder {
    std::string path;
    GhostFolder() {
        char tmpl[] = "/tmp/kv_ghost_XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path = made ? made : "";
        race.ghostFolder = path;
    }
    ~GhostFolder() {
        race.ghostFolder.clear();
        for (int t = 0; t < 3; ++t) plat::removeFile(ghostFilePath(path, t));
        ::rmdir(path.c_str());
    }
    void write(int track, const std::string& text) const {
        std::string err;
        ASSERT_TRUE(plat::writeFileAtomic(ghostFilePath(path, track), text, err)) << err;
    }
};

GhostSample sampleAt(float lapTime, float lapDistance) {
    GhostSample g;
    g.lapTime = lapTime;
    g.lapDistance = lapDistance;
    return g;
}

// n samples of a steady lap: 30 m/s, one every 1/30 s.
std::vector<GhostSample> steadyLap(int n) {
    std::vector<GhostSample> lap;
    for (int i = 0; i < n; ++i) lap.push_back(sampleAt(i / 30.0f, static_cast<float>(i)));
    return lap;
}

// A Time Attack race past "Go!", the ghost folder as set.
void startTimeAttack(Harness& h, int track = 0) {
    RaceSetup s;
    s.mode = kModeTimeAttack;
    s.track = track;
    s.laps = 3;
    h.start(s);
    h.toGo();
}

}  // namespace

TEST(GhostFile, WritesTheLapTimeCountAndOneLinePerSampleWithCrLf) {
    GhostSample a = sampleAt(0, 1.5f);
    a.d = -2.25f;
    a.height = 0.1f;
    a.yaw = 1e-7f;
    a.airborne = true;
    GhostSample b = sampleAt(0.0333333f, 123456789.0f);
    b.bypassingLoop = true;
    b.supermanBlend = 1;
    EXPECT_EQ(ghostFileText(61.25f, {a, b}),
              "61.25 2\r\n"
              "0 1.5 -2.25 0.1 1e-07 0 0 0 0 0 1\r\n"
              "0.0333333 1.23457e+08 0 0 0 0 0 0 0 1 2\r\n");
    EXPECT_EQ(ghostFileText(0, {}), "0 0\r\n");
    EXPECT_EQ(ghostFilePath("/x/y", 1), "/x/y/ghost1.txt");
}

TEST(GhostFile, ReadsBackWhatItWroteInAnyWhitespace) {
    std::vector<GhostSample> lap = steadyLap(5);
    lap[2].airborne = true;
    lap[3].bypassingLoop = true;
    lap[4].flipAngle = -3.14159f;
    float time = 0;
    std::vector<GhostSample> got;
    ASSERT_TRUE(parseGhostFile(ghostFileText(42.5f, lap), time, got));
    EXPECT_EQ(time, 42.5f);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(got[2].airborne && !got[2].bypassingLoop);
    EXPECT_TRUE(got[3].bypassingLoop && !got[3].airborne);
    EXPECT_EQ(got[4].flipAngle, -3.14159f);
    EXPECT_NEAR(got[4].lapTime, 4 / 30.0f, 1e-6f);
    // Plain LF, tabs, a value split over lines: any whitespace between the values.
    ASSERT_TRUE(parseGhostFile("9 1\n0\t1 2 3\n4 5 6 7 8 9\r\n\r\n3", time, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].supermanBlend, 9);
    EXPECT_TRUE(got[0].airborne && got[0].bypassingLoop);
}

TEST(GhostFile, DamagedOrHostileTextGivesWhatCanBeReadAndNeverTrustsTheCount) {
    const std::string line = "0 1 0 0 0 0 0 0 0 0 0\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool firstLine;
        size_t samples;
    };
    const Case cases[] = {
        {"empty", "", false, 0},
        {"garbage", "ghost!\r\n", false, 0},
        {"no count", "12.5\r\n", false, 0},
        {"NaN time", "nan 1\r\n" + line, false, 0},
        {"negative count", "12 -3\r\n" + line, false, 0},
        {"count past 64 bits", "12 99999999999999999999999\r\n" + line, false, 0},
        {"promises more than it holds", "12 1000000000\r\n" + line + line + line, true, 3},
        {"holds more than it promises", "12 2\r\n" + line + line + line, true, 2},
        {"truncated sample", "12 3\r\n" + line + line + "0 1 0 0", true, 2},
        {"NaN value", "12 3\r\n" + line + "0 nan 0 0 0 0 0 0 0 0 0\r\n" + line, true, 1},
        {"infinite value", "12 3\r\n" + line + "0 1 inf 0 0 0 0 0 0 0 0\r\n", true, 1},
        {"value overflowing a float", "12 3\r\n" + line + "0 1e39 0 0 0 0 0 0 0 0 0\r\n", true, 1},
        {"value no lap can give", "12 3\r\n" + line + "0 5e30 0 0 0 0 0 0 0 0 0\r\n", true, 1},
        {"word for flags", "12 3\r\n" + line + "0 1 0 0 0 0 0 0 0 0 x\r\n", true, 1},
        {"binary junk", std::string("12 3\r\n") + line + std::string("\0\xff\x01", 3), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float time = -1;
        std::vector<GhostSample> got = steadyLap(4);  // replaced, whatever happens
        EXPECT_EQ(parseGhostFile(c.text, time, got), c.firstLine);
        EXPECT_EQ(got.size(), c.samples);
    }
}

TEST(GhostLoad, NeedsThreeSamplesAndRefusesHugeFiles) {
    GhostFolder folder;
    race.setup.track = 0;
    race.ghostBest = steadyLap(10);
    race.ghostBestTime = 50;
    race.loadGhost();  // no file: no ghost
    EXPECT_TRUE(race.ghostBest.empty());
    EXPECT_EQ(race.ghostBestTime, 0);

    folder.write(0, ghostFileText(48.5f, steadyLap(3)));
    race.loadGhost();
    EXPECT_EQ(race.ghostBest.size(), 3u);
    EXPECT_EQ(race.ghostBestTime, 48.5f);

    folder.write(0, ghostFileText(48.5f, steadyLap(2)));
    race.loadGhost();
    EXPECT_TRUE(race.ghostBest.empty());
    EXPECT_EQ(race.ghostBestTime, 0);

    folder.write(0, ghostFileText(0, steadyLap(5)));  // samples, but a lap time of none
    race.loadGhost();
    EXPECT_TRUE(race.ghostBest.empty());
    EXPECT_EQ(race.ghostBestTime, 0);

    // Track 1 has a file of its own.
    folder.write(1, ghostFileText(30, steadyLap(4)));
    race.setup.track = 1;
    race.loadGhost();
    EXPECT_EQ(race.ghostBest.size(), 4u);

    // A file past the size bound is not read at all.
    std::string huge = ghostFileText(30, steadyLap(4));
    huge.resize(kGhostFileMaxBytes + 1, ' ');
    folder.write(1, huge);
    race.loadGhost();
    EXPECT_TRUE(race.ghostBest.empty());
    EXPECT_EQ(race.ghostBestTime, 0);

    // Without a folder nothing is read and nothing is written.
    race.ghostFolder.clear();
    race.setup.track = 0;
    race.ghostBest = steadyLap(4);
    race.ghostBestTime = 20;
    race.saveGhost();
    race.loadGhost();
    EXPECT_TRUE(race.ghostBest.empty());
    race.setup.track = 0;
}

// A ghost file no reader can trust gives no ghost, at once, and stays as it was.
TEST(GhostLoad, DamagedFilesGiveNoGhostAndAreLeftAlone) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    race.ghostFolder = dir.path;
    race.setup.track = 1;
    std::string path = ghostFilePath(dir.path, 1);
    for (damaged::Form form : damaged::kForms) {
        ASSERT_TRUE(damaged::make(form, path, kGhostFileMaxBytes, ghostFileText(30, steadyLap(4))))
            << damaged::formName(form);
        std::string before = damaged::contents(path);
        auto outcome = damaged::inChild(
            [] {
                race.ghostBest = steadyLap(10);
                race.ghostBestTime = 50;
                race.loadGhost();
                return std::to_string(race.ghostBest.size()) + " " + std::to_string(race.ghostBestTime);
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        EXPECT_EQ(*outcome, "0 " + std::to_string(0.0f)) << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
    race.ghostFolder.clear();
    race.setup.track = 0;
}

TEST(GhostLoad, CustomTrackGhostLivesOnlyInMemory) {
    GhostFolder folder;
    race.setup.track = 2;
    race.ghostBest = steadyLap(5);
    race.ghostBestTime = 40;
    race.saveGhost();
    EXPECT_FALSE(plat::fileExists(ghostFilePath(folder.path, 2)));
    race.loadGhost();  // an earlier Time Attack's ghost stays
    EXPECT_EQ(race.ghostBest.size(), 5u);
    EXPECT_EQ(race.ghostBestTime, 40);
    race.ghostBest.clear();  // as after a restart
    race.loadGhost();
    EXPECT_EQ(race.ghostBestTime, 0);
    race.setup.track = 0;
}

TEST(GhostBestLap, FirstLapMakesTheGhostSlowerLapsKeepItFasterOnesReplaceItWithAPopup) {
    GhostFolder folder;
    Harness h;
    startTimeAttack(h);
    ASSERT_TRUE(race.ghostEnabled);
    EXPECT_EQ(race.ghostBestTime, 0);
    std::string path = ghostFilePath(folder.path, 0);

    race.ghostLap = steadyLap(30);
    race.popupText.clear();
    race.ghostLapDone(60);
    EXPECT_EQ(race.ghostBestTime, 60);
    EXPECT_EQ(race.ghostBest.size(), 30u);
    EXPECT_TRUE(race.ghostLap.empty());
    EXPECT_NE(race.popupText, "New best lap! The ghost has been beaten!");  // nothing was beaten
    std::string stored;
    ASSERT_TRUE(plat::readFile(path, stored));
    EXPECT_EQ(stored, ghostFileText(60, race.ghostBest));

    plat::removeFile(path);
    race.ghostLap = steadyLap(40);
    race.ghostLapDone(60.01f);
    EXPECT_EQ(race.ghostBestTime, 60);
    EXPECT_EQ(race.ghostBest.size(), 30u);
    EXPECT_TRUE(race.ghostLap.empty());
    EXPECT_FALSE(plat::fileExists(path));  // a slower lap writes nothing

    race.popupTimer = 0;
    race.ghostLap = steadyLap(20);
    race.ghostLapDone(59.5f);
    EXPECT_EQ(race.ghostBestTime, 59.5f);
    EXPECT_EQ(race.ghostBest.size(), 20u);
    EXPECT_EQ(race.popupText, "New best lap! The ghost has been beaten!");
    ASSERT_TRUE(plat::readFile(path, stored));
    EXPECT_EQ(stored, ghostFileText(59.5f, race.ghostBest));

    // Outside Time Attack there is no ghost to keep.
    RaceSetup s;
    h.start(s);
    EXPECT_FALSE(race.ghostEnabled);
    race.ghostLap = steadyLap(5);
    race.ghostLapDone(10);
    EXPECT_EQ(race.ghostBestTime, 59.5f);
    EXPECT_TRUE(race.ghostLap.empty());
}

TEST(GhostRace, TheFirstLapRecordsTheGhostThatRidesTheSecondAndVanishesAtTheFinish) {
    GhostFolder folder;
    Harness h;
    startTimeAttack(h);
    race.autopilot = true;
    bool seenOnLapOne = false;
    while (race.lapsDone < 1) {
        h.step();
        seenOnLapOne |= race.ghost.rig.visible && race.lapsDone < 1;
    }
    EXPECT_FALSE(seenOnLapOne);
    ASSERT_GT(race.ghostBestTime, 0);
    EXPECT_EQ(race.ghostBestTime, race.bestLap);
    // At most 30 samples a second of race time (fewer while slow motion trims the step under
    // a thirtieth), the lap ridden from its start.
    EXPECT_LE(static_cast<float>(race.ghostBest.size()), race.ghostBestTime * 30 + 2);
    EXPECT_GT(static_cast<float>(race.ghostBest.size()), race.ghostBestTime * 15);
    for (size_t i = 1; i < race.ghostBest.size(); ++i)
        EXPECT_GE(race.ghostBest[i].lapTime - race.ghostBest[i - 1].lapTime, 1 / 30.0f - 1e-4f);
    EXPECT_LT(race.ghostBest.front().lapTime, 0.05f);
    EXPECT_NE(race.popupText, "New best lap! The ghost has been beaten!");
    EXPECT_TRUE(plat::fileExists(ghostFilePath(folder.path, 0)));

    // Second lap: the ghost rides where the player rode at the same lap time.
    int shown = 0;
    float worst = 0;
    for (int i = 0; i < 600; ++i) {
        h.step();
        if (!race.ghost.rig.visible) continue;
        ++shown;
        float delta = ghostDelta();
        worst = std::max(worst, std::fabs(delta));
        EXPECT_GT(race.ghost.s, track.lapLength - 60);
        EXPECT_LT(race.ghost.s, 2 * track.lapLength + 60);
    }
    EXPECT_GT(shown, 500);
    EXPECT_LT(worst, 10);

    // A new start reads the stored ghost back.
    std::vector<GhostSample> best = race.ghostBest;
    float bestTime = race.ghostBestTime;
    startTimeAttack(h);
    EXPECT_NEAR(race.ghostBestTime, bestTime, 1e-3f);  // six significant digits in the file
    ASSERT_EQ(race.ghostBest.size(), best.size());
    EXPECT_NEAR(race.ghostBest[best.size() / 2].lapDistance, best[best.size() / 2].lapDistance, 1e-2f);

    // Once the player has finished the ghost is gone.
    race.player->finishTime = race.raceClock;
    h.step();
    EXPECT_FALSE(race.ghost.rig.visible);
}

TEST(GhostPlayback, AcrossTheLineTheGhostStaysBehindIt) {
    Harness h;
    startTimeAttack(h);
    float L = track.lapLength;
    // A best lap whose samples near 2 s lie 20 m before the line.
    race.ghostBest = {sampleAt(0, L - 40), sampleAt(1, L - 30), sampleAt(2, L - 20), sampleAt(3, L - 10),
                      sampleAt(4, 5)};
    race.ghostBestTime = 4;
    race.player->s = L + 10;  // 10 m into lap 2
    race.lapStart = race.raceClock - 2;
    race.playGhost(0);
    ASSERT_TRUE(race.ghost.rig.visible);
    EXPECT_NEAR(race.ghost.s, L - 20, 1e-2f);
    EXPECT_NEAR(race.ghost.speed, 300, 1e-2f);  // 10 m in 1/30 s of samples
    // The sample taken on crossing the line carries on past it, not back round the lap.
    race.lapStart = race.raceClock - 3.5f;
    race.playGhost(0);
    EXPECT_NEAR(race.ghost.s, L - 2.5f, 1e-2f);
    EXPECT_NEAR(race.ghost.speed, 15 * 30, 1e-2f);
    // Past the last sample the ghost is hidden.
    race.lapStart = race.raceClock - 4.5f;
    race.playGhost(0);
    EXPECT_FALSE(race.ghost.rig.visible);
}

TEST(GhostDelta, TimeAtThePlayersLapDistanceMinusTheLapTime) {
    Harness h;
    startTimeAttack(h);
    float L = track.lapLength;
    race.ghostBest = {sampleAt(0, 0), sampleAt(1, 30), sampleAt(2, 60)};
    race.lapStart = race.raceClock - 1.5f;
    struct Case {
        float s;
        float want;
    };
    // 45 m in: the ghost was there at 1.5 s; at 15 m, at 0.5 s (the player is a second slower).
    const Case cases[] = {{45, 0}, {15, -1}, {L + 15, -1}, {100, 0}};
    for (const Case& c : cases) {
        race.player->s = c.s;
        EXPECT_NEAR(ghostDelta(), c.want, 1e-4f) << c.s;
    }
    race.ghostBest.pop_back();  // two samples: nothing to compare
    race.player->s = 15;
    EXPECT_EQ(ghostDelta(), 0);
}
