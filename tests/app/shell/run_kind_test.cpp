/*
 * Checks how launch options turn into a run mode, and how a trailer option turns into a shot and
 * its folder. readRunKind takes no argument and reads the text last stored by setCommandLineText,
 * so each case stores its text first. That text outlives a test, which is why the flag test ends
 * by storing the empty text again.
 */
#include "app/shell/run_kind.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "tools/capture_tools.h"

namespace {

TEST(RunKind, TrailerShots) {
    EXPECT_EQ(trailerShotFor(25), 25);  // gameplay shot 5
    EXPECT_EQ(trailerShotFor(70), 60);  // gameplay shot 40
    // A number between shots drops to the one below, here 15 to 10, while negative numbers give 0.
    EXPECT_EQ(trailerShotFor(15), 10);
    EXPECT_EQ(trailerShotFor(-3), 0);
}

TEST(RunKind, FlagsFromTheCommandLine) {
    setCommandLineText("");
    RunKind plain = readRunKind();
    EXPECT_TRUE(plain.interactive && plain.visible);
    EXPECT_FALSE(plain.automatic || plain.autoStart || plain.checkRun);
    // 0 is a valid shot, so -1 stands for no trailer.
    EXPECT_EQ(plain.trailerShot, -1);

    setCommandLineText("--loopfilm");
    RunKind film = readRunKind();
    EXPECT_TRUE(film.checkRun && film.loopCheck && film.filmRun && film.autoStart && film.automatic);
    EXPECT_FALSE(film.interactive || film.visible);

    setCommandLineText("--autopilot");
    RunKind ap = readRunKind();
    EXPECT_TRUE(ap.autoStart && ap.automatic && ap.visible);
    EXPECT_FALSE(ap.interactive);

    setCommandLineText("--mptest --loadshots");
    RunKind mp = readRunKind();
    EXPECT_TRUE(mp.interactive && mp.mpTest && mp.loadShots);
    // Hidden does not imply automatic: this run has no visible window yet stays interactive.
    EXPECT_FALSE(mp.visible || mp.automatic);

    setCommandLineText("--trailer 3");
    RunKind tr = readRunKind();
    EXPECT_EQ(tr.trailerShot, 3);
    EXPECT_TRUE(tr.automatic);
    EXPECT_FALSE(tr.interactive || tr.visible || tr.autoStart);
    setCommandLineText("");
}

TEST(ShotTables, TheOptionNumberPicksTheShotAndItsFolder) {
    struct Case {
        int option, shot;
        const char* folder;
    };
    const Case cases[] = {{25, 25, "/p/trailer/shot25"}, {75, 60, "/p/trailer/shot60"}, {15, 10, "/p/trailer/shot10"},
                          {-3, 0, "/p/trailer/shot0"},   {3, 3, "/p/trailer/shot3"},    {20, 20, "/p/trailer/shot20"}};
    for (const Case& c : cases) {
        EXPECT_EQ(trailerShotFor(c.option), c.shot) << c.option;
        // The folder is built from the mapped shot, not the option typed, so 75 lands in shot60.
        EXPECT_EQ(shotFolder("/p/", trailerShotFor(c.option)), c.folder) << c.option;
    }
}

}  // namespace
