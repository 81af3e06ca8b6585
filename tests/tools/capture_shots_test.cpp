// The shot tables, the shot scripts' camera paths and timings, and whole captures run
// headless (no renderer: the race, the scripts and the events file, but no frames).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/paths.h"
#include "app/run_state.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/track_query.h"
#include "tests/race/race_harness.h"
#include "tests/text_file.h"
#include "tools/capture_tools.h"
#include "tools/gameplay_shots.h"
#include "tools/shot_routines.h"
#include "tools/trailer_shots.h"
#include "ui/kit_palette.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;

namespace {

// A race to shoot in, and a program folder of the test's own for the shot folders.
struct ShotTest : ::testing::Test {
    harness::Harness h;
    fs::path folder;
    std::string savedProgramFolder;
    // The program folder is a global, so it is saved here and put back in TearDown. The process id
    // in the name keeps test processes running side by side out of each other's files.
    void SetUp() override {
        h.start(RaceSetup{});
        folder = fs::temp_directory_path() / ("kv_capture_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedProgramFolder = Paths::programFolder;
        Paths::programFolder = folder.string() + "/";
        running = true;
    }
    void TearDown() override {
        Paths::programFolder = savedProgramFolder;
        fs::remove_all(folder);
        // A test may clear this flag to act out a closed window; a later test in the same process
        // must find it set again.
        running = true;
    }
    fs::path shot(int number) const { return folder / "trailer" / ("shot" + std::to_string(number)); }
};
}  // namespace

TEST(ShotTables, FrameCountsFollowTheSecondsAtSixtyFramesASecond) {
    // Frames are seconds times 60, so 180 stands for 3 s and 108 for 1.8 s. The array takes its
    // size from the table's constant, so a row added without a count here is compared with 0 and
    // fails.
    const int trailerFrames[kTrailerShotCount] = {180, 132, 156, 192, 216, 144, 216, 108, 120, 180, 156};
    for (int i = 0; i < kTrailerShotCount; ++i)
        EXPECT_EQ(shotFrameCount(trailerShots[i].seconds), trailerFrames[i]) << trailerShots[i].name;
    const int gameplayFrames[kGameplayShotCount] = {180, 264, 144, 276, 180, 216, 324, 204, 180, 168, 216,
                                                    252, 180, 156, 96,  96,  96,  174, 168, 228, 144, 156,
                                                    156, 144, 144, 204, 180, 156, 156, 156, 18,  18,  18,
                                                    360, 540, 300, 360, 420, 300, 420, 360};
    for (int i = 0; i < kGameplayShotCount; ++i)
        EXPECT_EQ(shotFrameCount(gameplayShots[i].seconds), gameplayFrames[i]) << gameplayShots[i].name;
    EXPECT_EQ(shotFrameCount(2.2f), 132);
    EXPECT_EQ(shotFrameCount(0.3f), 18);
    EXPECT_EQ(shotFrameCount(0.025f), 2);  // a half frame rounds up
}

TEST(ShotTables, TheRowsThatFilmWithTheirOwnCameraAreTheCleanAndDollyShots) {
    // A row that draws a screen over a race films with the race camera, except the item drops
    // that look back at the follower.
    for (int i = 0; i < kGameplayShotCount; ++i) {
        const GameplayShot& g = gameplayShots[i];
        EXPECT_GE(g.screenKind, kShotClean);
        EXPECT_LE(g.screenKind, kShotFinish);
        EXPECT_GE(g.cameraMode, -1);
        EXPECT_LE(g.cameraMode, 3);
    }
    // Rows are picked by number here and in the tests below. These checks fail when a row inserted
    // further up shifts the ones they name.
    EXPECT_EQ(gameplayShots[13].cameraMode, 2);  // "helmet"
    EXPECT_EQ(gameplayShots[6].mode, kModeStuntArena);
    EXPECT_EQ(gameplayShots[11].mode, kModeElimination);
    EXPECT_EQ(gameplayShots[12].rain, 1);
}

TEST(ShotTables, TheKeyArtCameraReadsAsManyNumbersAsParse) {
    KeyArtCamera d = keyArtCamera(nullptr);
    EXPECT_EQ(d.back, 70);
    EXPECT_EQ(d.targetHeight, 4);
    // Six different values show the order of the numbers, so two swapped fields would be noticed.
    KeyArtCamera all = keyArtCamera("1 2 3 4 5 6");
    EXPECT_EQ(all.back, 1);
    EXPECT_EQ(all.eyeLateral, 2);
    EXPECT_EQ(all.eyeHeight, 3);
    EXPECT_EQ(all.ahead, 4);
    EXPECT_EQ(all.fov, 5);
    EXPECT_EQ(all.targetHeight, 6);
    // Reading ends at the first word that is no number, and later numbers are not used: the 7 does
    // not reach ahead, which keeps its default of 30.
    KeyArtCamera some = keyArtCamera("80 12 x 7");
    EXPECT_EQ(some.back, 80);
    EXPECT_EQ(some.eyeLateral, 12);
    EXPECT_EQ(some.eyeHeight, 9);  // "x" stops the reading
    EXPECT_EQ(some.ahead, 30);
    EXPECT_EQ(keyArtCamera("not a number").back, 70);
}

TEST_F(ShotTest, TheTrackFrameIsFlatUnitForwardAndSideVectors) {
    for (float s : {0.0f, 715.0f, 2070.0f, firstLoopStart() + 40}) {
        Vec3 f, side;
        trackFrame(s, f, side);
        EXPECT_NEAR(f.length(), 1, 1e-4f) << s;
        EXPECT_NEAR(side.length(), 1, 1e-4f) << s;
        // The height must be exactly zero while the length stays 1, so a direction on sloping road
        // has to be flattened first and normalised afterwards.
        EXPECT_EQ(f.y, 0);
        EXPECT_EQ(side.y, 0);
        // Side points to positive lateral offsets.
        Vec3 right = trackSpot(s, 1) - trackSpot(s, 0);
        EXPECT_GT(dot(side, right), 0) << s;
    }
}

TEST_F(ShotTest, TheFilmCameraIsTheViewTheRendererGets) {
    // Set beforehand so that the check further down proves cinemaCamera clears it.
    race.camera.offCentre = true;
    // The view runs along -z, so dx = 0 and dz = -10, and the roll direction (-dz, dx) becomes (1,
    // 0). The up vector is then (sin 0.1, cos 0.1, 0).
    cinemaCamera({0, 2, 0}, {0, 2, -10}, 50, 0.1f);
    const RaceCamera& c = race.camera;
    // Rolled about the viewing direction: the up vector leans towards (-dz, dx).
    EXPECT_NEAR(c.up.x, std::sin(0.1f), 1e-6f);
    EXPECT_NEAR(c.up.y, std::cos(0.1f), 1e-6f);
    EXPECT_EQ(c.up.z, 0);
    EXPECT_EQ(c.position.y, 2);
    Mat4 view = lookAt({0, 2, 0}, {0, 2, -10}, c.up);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c.view.m[i], view.m[i]) << i;
    EXPECT_NEAR(c.fovRadians, 50 * kPi / 180, 1e-6f);
    EXPECT_EQ(c.nearZ, 0.08f);
    EXPECT_FALSE(c.offCentre);
    // Looking straight down there is no horizontal direction to roll towards.
    cinemaCamera({0, 10, 0}, {0, 0, 0}, 40, 0.3f);
    EXPECT_EQ(race.camera.up.x, 0);
    EXPECT_EQ(race.camera.up.z, 0);
}

TEST_F(ShotTest, APackIsSpreadBehindItsLeaderInPairsFromTheSharedSequence) {
    std::vector<Rider*> o = otherRiders();
    ASSERT_EQ(o.size(), 7u);
    placePack(o, 1000, 50, 5);
    for (size_t i = 0; i < o.size(); ++i) {
        bool odd = i % 2;
        // With a gap of 5 behind 1000 the riders stand at 995, 993, 990, 988 and so on: each pair
        // is one gap further back, and its second rider is another 2 behind.
        float s = 1000 - float(i / 2 + 1) * 5 - (odd ? 2.0f : 0.0f);
        EXPECT_FLOAT_EQ(o[i]->s, s) << i;
        // Side and speed carry a random part, so they are checked against its limits, 0.8 and 0.6,
        // and not for exact values.
        EXPECT_NEAR(o[i]->d, odd ? 3.2f : -3.2f, 0.8f) << i;
        EXPECT_NEAR(o[i]->speed, 50, 0.6f) << i;
        EXPECT_FALSE(o[i]->airborne);
        // The lane target must match the new place, or the rider would start by steering back
        // towards its old lane.
        EXPECT_EQ(o[i]->aiLaneTarget, o[i]->d);
    }
}

TEST_F(ShotTest, TheSkyRevealTiltsDownBetweenAFifthOfASecondAndOnePointEight) {
    setupTrailerShot(0);
    // The camera is placed by the step, so one step at time 0 has to run before the starting
    // target can be read.
    stepTrailerShot(0, 0);
    Vec3 startTarget = race.camera.target;
    EXPECT_FLOAT_EQ(race.camera.fov, 70);
    // The step returns the time scale for the race, here half speed. At 0.2 s the tilt is only
    // about to start, so the target has not moved yet.
    EXPECT_FLOAT_EQ(stepTrailerShot(0, 0.2f), 0.5f);
    EXPECT_NEAR((race.camera.target - startTarget).length(), 0, 1e-3f);
    stepTrailerShot(0, 1.0f);
    EXPECT_GT(race.camera.fov, 38);
    EXPECT_LT(race.camera.fov, 70);
    stepTrailerShot(0, 1.8f);
    EXPECT_FLOAT_EQ(race.camera.fov, 38);
    // Past the end of the tilt the field of view must hold at 38 and not run on beyond it.
    stepTrailerShot(0, 2.9f);
    EXPECT_FLOAT_EQ(race.camera.fov, 38);
    EXPECT_FLOAT_EQ(race.camera.up.y, 1);  // no roll
}

TEST_F(ShotTest, TheDuckShotSlowsAtTheShoveWhetherOrNotItConnects) {
    setupTrailerShot(6);
    EXPECT_EQ(shotPartner, otherRiders()[1]);
    EXPECT_FLOAT_EQ(stepTrailerShot(6, 0.44f), 0.9f);
    EXPECT_FALSE(shotFirstEvent);
    shotPartner = nullptr;  // nobody to frame or to fall
    // Between 0.44 and 0.46 s the time scale drops from 0.9 to 0.16 and the event flag is set.
    // With no partner left this can only come from the clock, not from a hit.
    EXPECT_FLOAT_EQ(stepTrailerShot(6, 0.46f), 0.16f);
    EXPECT_TRUE(shotFirstEvent);
    EXPECT_FLOAT_EQ(stepTrailerShot(6, 2.95f), 0.5f);
}

TEST_F(ShotTest, TheHeroCameraKeepsTheLaneOfTheShotsStart) {
    setupTrailerShot(9);
    race.player->d = -1;
    // The first step, not the setup, takes the lane, so the rider's offset is set before it. The
    // eye expected below, at 0.9, is 1.9 to the side of that lane at -1 and owes nothing to the
    // later 4.
    stepTrailerShot(9, 0);
    race.player->d = 4;  // steers away later
    stepTrailerShot(9, 0.5f);
    Vec3 f, s;
    trackFrame(shotMark, f, s);
    Vec3 eye = trackSpot(shotMark, 0.9f) + 1.5f * f;
    EXPECT_NEAR(race.camera.eye.x, eye.x, 1e-3f);
    EXPECT_NEAR(race.camera.eye.z, eye.z, 1e-3f);
    EXPECT_FLOAT_EQ(race.camera.eye.y, 0.35f);
    EXPECT_FLOAT_EQ(stepTrailerShot(9, 1.1f), 0.55f);
    EXPECT_FLOAT_EQ(stepTrailerShot(9, 1.3f), 0.3f);
    EXPECT_EQ(race.player->aiWheelieTimer, 4);
}

TEST_F(ShotTest, HalfSpeedShotsAdvanceTheRaceHalfAFrameAndThePreRollNotAtAll) {
    captureTrailer(0);  // "sky reveal": time scale 0.5 throughout
    // 20 warm-up steps of 1/240 s, 24 still frames, 180 frames of 1/120 s.
    EXPECT_NEAR(race.raceClock, 20.0f / 240 + 180.0f / 120, 2e-3f);
    EXPECT_TRUE(fs::exists(shot(0) / "events.txt"));
    EXPECT_EQ(readText(shot(0) / "events.txt"), "");  // created, with no events
}

TEST_F(ShotTest, TheRampFlipWritesItsLaunchBeforeItsLandingEachOnce) {
    setupTrailerShot(4);
    // No capture runs in this test, so it opens the global events file itself for the steps to
    // write to.
    eventsFile = std::fopen((folder / "events.txt").c_str(), "wb");
    ASSERT_NE(eventsFile, nullptr);
    Rider& p = *race.player;
    struct Frame {
        float t;
        bool airborne;
        float scale;
    };
    // Off the ramp, in the air twice in a row, landed, and a second jump.
    const Frame frames[] = {{0.1f, false, 1}, {0.5f, true, 0.42f}, {0.6f, true, 0.42f}, {1.25f, false, 0.6f},
                            {1.5f, true, 0.42f}, {2.0f, false, 0.6f}};
    // The race is not advanced; the airborne flag is set by hand for each frame. The launch is
    // written at 0.5 and the landing at 1.25, while the repeated calls, the frame at 0.6 and the
    // second jump change the time scale but add no line.
    for (const Frame& f : frames) {
        p.airborne = f.airborne;
        EXPECT_FLOAT_EQ(stepTrailerShot(4, f.t), f.scale) << f.t;
        EXPECT_FLOAT_EQ(stepTrailerShot(4, f.t), f.scale) << f.t;  // the second call of a frame
    }
    EXPECT_TRUE(p.aiTrickPlanned);
    EXPECT_EQ(p.aiFlips, 1);
    EXPECT_EQ(p.aiSuperman, 1);
    // Closing writes out what is still buffered, so it must come before the text is read. Clearing
    // the pointer keeps later code from using a closed file.
    std::fclose(eventsFile);
    eventsFile = nullptr;
    EXPECT_EQ(readText(folder / "events.txt"), "0.5000 launch\n1.2500 land\n");
}

TEST_F(ShotTest, TheRampFlipShotTakesOffFromTheFirstBigJumpInSlowMotion) {
    ASSERT_FALSE(track.jumps.empty());
    captureTrailer(4);
    std::vector<std::string> l = lines(readText(shot(4) / "events.txt"));
    ASSERT_FALSE(l.empty());
    float t = -1;
    char name[16] = {};
    // The width 15 leaves room for the terminating null in the 16-byte name.
    ASSERT_EQ(std::sscanf(l[0].c_str(), "%f %15s", &t, name), 2) << l[0];
    EXPECT_STREQ(name, "launch");
    EXPECT_GT(t, 0);
    // At full speed 8 m at 70 m/s take about 0.11 s, so the limit leaves ample time for the ramp
    // itself and for slow motion.
    EXPECT_LT(t, 1.5f);  // 8 m before the ramp's foot at 70 m/s
    EXPECT_LE(l.size(), 2u);
}

TEST_F(ShotTest, AClosedWindowEndsTheCaptureAndStillClosesTheEventsFile) {
    running = false;
    // Stopping early counts as success. The events file is made before the frames, so it exists
    // but is empty.
    EXPECT_TRUE(captureTrailer(5));
    EXPECT_EQ(eventsFile, nullptr);
    EXPECT_EQ(readText(shot(5) / "events.txt"), "");
}

TEST_F(ShotTest, ACaptureSaysSoWhenItsFolderCannotBeMade) {
    fs::remove_all(folder);
    // A plain file in the folder's place makes creating anything below it fail, even for a user
    // whom permissions would not stop.
    std::ofstream(folder.string()) << "a file where the program folder should be";
    EXPECT_FALSE(captureTrailer(1));
    EXPECT_EQ(eventsFile, nullptr);
    fs::remove(folder);
}

TEST_F(ShotTest, TheResultsRowGivesThePlayerTheWinAndEveryRivalALaterFinish) {
    captureGameplay(21);
    Rider* p = race.player;
    EXPECT_EQ(p->score, 6120);
    EXPECT_EQ(p->takedowns, 5);
    EXPECT_FLOAT_EQ(p->finishTime, 183.4f);
    EXPECT_TRUE(race.raceOver);
    EXPECT_EQ(race.phase, kPhaseFinished);
    float last = p->finishTime;
    for (size_t k = 0; k < race.riders.size(); ++k) {
        Rider* r = race.riders[k];
        if (r == p) continue;
        int ki = int(k);
        // The numbers follow from the index in race.riders, where the player has a place too.
        // Rider 4 gets 3908 % 3100 + 400 = 1208 points and 12 % 4 = 0 takedowns.
        EXPECT_EQ(r->score, (977 * ki) % 3100 + 400) << k;
        EXPECT_EQ(r->takedowns, (3 * ki) % 4) << k;
        EXPECT_GT(r->finishTime, p->finishTime) << k;
    }
    for (Rider* r : otherRiders()) {
        // Rivals finish one after another in the order of otherRiders, each 0.6 to 2.4 s after the
        // one before. The seventh is thus in by 183.4 + 7 * 2.4 = 200.2 s at the latest.
        EXPECT_GE(r->finishTime, last + 0.6f - 1e-4f);
        EXPECT_LE(r->finishTime, last + 2.4f + 1e-4f);
        last = r->finishTime;
    }
    EXPECT_EQ(race.standings().front(), p);
    EXPECT_EQ(race.settings.money, 48250);
    EXPECT_EQ(accountForm.riderName, "DUCKMASTER");
}

TEST_F(ShotTest, TheGarageRowChangesBikeAndColoursEveryPointSixTwoSeconds) {
    setupGameplayShot(1);
    EXPECT_EQ(race.phase, kPhaseMenus);
    EXPECT_EQ(menuScreen, kMenuGarage);
    struct Case {
        float t;
        int bike, paint, suit;
    };
    // The four times fall in steps n = 0, 1, 2 and 5 of 0.62 s. The colours fit 1 + 4n for the
    // paint and 3 + 7n for the suit, both wrapped at 15: for n = 5, 21 becomes 6 and 38 becomes 8.
    for (const Case& c : {Case{0.3f, 0, 1, 3}, Case{0.7f, 1, 5, 10}, Case{1.3f, 2, 9, 2}, Case{3.2f, 0, 6, 8}}) {
        stepGameplayShot(1, c.t);
        EXPECT_EQ(race.settings.bike, c.bike) << c.t;
        EXPECT_EQ(race.settings.paint, kitPalette[c.paint]) << c.t;
        EXPECT_EQ(race.settings.suit, kitPalette[c.suit]) << c.t;
        EXPECT_EQ(race.player->paint, int32_t(kitPalette[c.paint])) << c.t;
    }
}

TEST_F(ShotTest, TheQuickRaceRowCyclesModesAndTimesOfDay) {
    setupGameplayShot(2);
    const int modes[] = {0, 1, 2, 3, 4, 0};
    for (int i = 0; i < 6; ++i) {
        // The mode changes every 0.45 s, and sampling 0.2 s into each step stays clear of the
        // borders, where rounding could pick the neighbour. The time of day changes half as often,
        // giving 0, 0, 1, 1, 2, 2.
        float t = 0.45f * float(i) + 0.2f;
        stepGameplayShot(2, t);
        EXPECT_EQ(race.settings.quick.mode, modes[i]) << t;
        EXPECT_EQ(race.settings.quick.timeOfDay, int(t / 0.9f) % 3) << t;
    }
}

TEST_F(ShotTest, TheGridRowKeepsTheCountdownAndTheRaceStartsInTheShot) {
    captureGameplay(3);
    EXPECT_EQ(race.phase, kPhaseRacing);
    // The count ran out 2.25 s in (less the warm-up), so the race has run the rest of 4.6 s.
    EXPECT_NEAR(race.raceClock, 4.6f - 2.25f + 20.0f / 240, 0.1f);
}

TEST_F(ShotTest, TheLakeRowsLogTheirRunEveryHalfSecondFromTheStart) {
    captureGameplay(40);
    // Gameplay row 40 writes to the folder shot60: gameplay folders are numbered 20 above their
    // row, past those of the trailer shots.
    std::vector<std::string> l = lines(readText(shot(60) / "events.txt"));
    ASSERT_GE(l.size(), 12u);  // t 0 in the pre-roll, then every half second up to 6 s
    ASSERT_LE(l.size(), 13u);
    // rfind from position 0 that returns 0 means the line starts with this text.
    EXPECT_EQ(l[0].rfind("0.0000 t 0.0 d ", 0), 0u) << l[0];
    EXPECT_NE(l[0].find(" lake 0 rate 1.00 v "), std::string::npos) << l[0];
    // Just the first digits are compared, since the line carries the time of the frame that
    // reached the half second.
    EXPECT_EQ(l[1].rfind("0.5", 0), 0u) << l[1];
}
