/*
 * Checks the replay overlay and the photo mode on a real race drawn without a window. The drawing
 * tests set fields of the global race, draw a frame and look for texts or for a quad among the
 * vertices. The photo tests call enterPhotoMode or takePhoto directly and look at the camera, the
 * returned path, its folder and the toast. Since takePhoto depends on the environment and the
 * program's folder, its test runs inside a guard that redirects both and puts them back.
 */
#include "ui/replay_photo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "app/paths.h"
#include "race_screen_fixture.h"
#include "ui/screens.h"

namespace fs = std::filesystem;

namespace {
struct ReplayPhotoTest : RaceScreenTest {
    void SetUp() override { startRacing(RaceSetup{}); }
};

// HOME and XDG_CONFIG_HOME pointed at a fresh folder for the test's length.
struct FreshHome {
    fs::path dir;
    std::string savedHome, savedConfig, savedProgram;
    bool hadHome, hadConfig;
    explicit FreshHome(bool withHome) {
        // The process id keeps test runs at the same time apart, but two guards in one process
        // would share the folder. Only one may live at a time, hence the separate blocks in the
        // test.
        dir = fs::temp_directory_path() / ("kv_photo_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // An unset variable and an empty one are different states, so whether it was set is kept
        // beside the value.
        hadHome = std::getenv("HOME") != nullptr;
        hadConfig = std::getenv("XDG_CONFIG_HOME") != nullptr;
        if (hadHome) savedHome = std::getenv("HOME");
        if (hadConfig) savedConfig = std::getenv("XDG_CONFIG_HOME");
        // Without HOME the photos go beside the program, so this static path is redirected too;
        // otherwise the test would write into the real folder.
        savedProgram = Paths::programFolder;
        Paths::programFolder = dir.string() + "/";
        ::unsetenv("XDG_CONFIG_HOME");
        if (withHome) ::setenv("HOME", dir.c_str(), 1);
        else ::unsetenv("HOME");
    }
    // Runs on an early return from a failed ASSERT as well, so later tests get their environment
    // back.
    ~FreshHome() {
        if (hadHome) ::setenv("HOME", savedHome.c_str(), 1);
        else ::unsetenv("HOME");
        // No else is needed: the constructor has already removed the variable.
        if (hadConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        Paths::programFolder = savedProgram;
        fs::remove_all(dir);
    }
};
}  // namespace

TEST_F(ReplayPhotoTest, ReplayOverlayNamesTheShotAndShowsHowFarItHasPlayed) {
    race.replay.resize(61);
    for (size_t i = 0; i < race.replay.size(); ++i) race.replay[i].time = 10 + float(i) / 30;  // 2 s stored
    struct Case {
        int shot;
        const char* name;
    };
    // The four shots repeat: 4 reads as 0 and 5 as 1. The -1 is shown as the first shot, not
    // wrapped round to the wheel cam.
    for (Case c : {Case{-1, "Trackside"}, Case{0, "Trackside"}, Case{1, "Orbit"}, Case{2, "Helicopter"},
                   Case{3, "Wheel cam"}, Case{4, "Trackside"}, Case{5, "Orbit"}}) {
        race.replayShot = c.shot;
        std::vector<DrawnText> texts = draw(screenReplay);
        EXPECT_TRUE(shows(texts, c.name)) << c.shot;
        EXPECT_TRUE(shows(texts, "REPLAY"));
        EXPECT_TRUE(shows(texts, "ESC  back"));
    }
    // The progress fill: half of the bar's 1840 pixels at half the stored span.
    race.replayTime = 1;
    draw(screenReplay);
    bool found = false;
    Vec4 fill = rgba(0xFF4E38, 1);
    // A quad is six vertices, two triangles, and the x difference of its first two is the width.
    // The fill is picked out by red, green and the bar's top at 1040. The stored times run from 10
    // to 12, so a replayTime of 1 counts from the first frame: 1/2 of 1840 is 920.
    for (size_t i = 0; i + 6 <= g().uiVerts.size(); i += 6) {
        const UiVertex& a = g().uiVerts[i];
        if (std::fabs(a.r - fill.x) < 1e-6f && std::fabs(a.g - fill.y) < 1e-6f && a.y == 1080 - 40) {
            EXPECT_NEAR(g().uiVerts[i + 1].x - a.x, 920, 1e-2f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ReplayPhotoTest, PhotoHelpShowsFieldOfViewAndExposure) {
    race.photoCamera.fov = 47.6f;
    // The nearest float lies slightly below 1.255, so two decimals give 1.25 and not 1.26.
    g().exposure = 1.255f;
    std::vector<DrawnText> texts = draw(screenPhoto);
    EXPECT_TRUE(shows(texts, "PHOTO MODE"));
    EXPECT_TRUE(shows(texts, "FOV 48   \x7f   exposure 1.25"));
    EXPECT_TRUE(shows(texts, "ENTER save the photo   H hide this   ESC exit"));
}

TEST_F(ReplayPhotoTest, EnteringPhotoModeWithADegenerateCameraLooksNorth) {
    // Eye and target coincide, so there is no direction to take angles from. The pitch of 0.7 set
    // next shows that old angles are replaced and not kept.
    race.camera.eye = race.camera.target = Vec3{4, 2, 1};
    race.photoCamera.pitch = 0.7f;
    g().exposure = 2.5f;
    enterPhotoMode();
    EXPECT_FLOAT_EQ(race.photoCamera.yaw, -kPi);
    EXPECT_FLOAT_EQ(race.photoCamera.pitch, 0);
    EXPECT_FLOAT_EQ(ui.photo.savedExposure, 2.5f);
    // race is global and TearDown leaves this flag alone, so it is cleared here.
    race.photoMode = false;
}

TEST_F(ReplayPhotoTest, PhotosGoToThePicturesFolderOrBesideTheProgram) {
    const std::regex name(R"(/photo_\d{8}_\d{6}\.bmp$)");
    {
        FreshHome home(true);
        std::string path = takePhoto();
        // rfind from position 0 can match only at the start, which makes it a starts-with check.
        EXPECT_EQ(path.rfind((home.dir / "Pictures" / "Kestrelvox").string() + "/", 0), 0u) << path;
        EXPECT_TRUE(std::regex_search(path, name)) << path;
        EXPECT_TRUE(fs::is_directory(home.dir / "Pictures" / "Kestrelvox"));
        EXPECT_EQ(toastText, "Photo saved to Pictures/Kestrelvox");
        EXPECT_FLOAT_EQ(toastTime, race.now);
    }
    {
        // The user's own name for the folder, as the desktop's user directories give it.
        FreshHome home(true);
        fs::create_directories(home.dir / ".config");
        std::FILE* dirs = std::fopen((home.dir / ".config" / "user-dirs.dirs").c_str(), "w");
        ASSERT_NE(dirs, nullptr);
        // The documents line comes first, so the right key has to be looked up. $HOME must be
        // expanded, and the closing slash must not end up doubled in Bilder/Kestrelvox.
        std::fputs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder/\"\n", dirs);
        std::fclose(dirs);
        std::string path = takePhoto();
        EXPECT_EQ(path.rfind((home.dir / "Bilder" / "Kestrelvox").string() + "/", 0), 0u) << path;
        EXPECT_EQ(toastText, "Photo saved to Bilder/Kestrelvox");
    }
    {
        FreshHome none(false);
        std::string path = takePhoto();
        EXPECT_EQ(path.rfind(none.dir.string() + "/photos/photo_", 0), 0u) << path;
        EXPECT_TRUE(fs::is_directory(none.dir / "photos"));
        EXPECT_EQ(toastText, "Photo saved to Pictures/Kestrelvox");  // the Pictures folder, all the same
    }
    showToast("", -10);
}
