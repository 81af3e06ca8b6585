#include "ui/track_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "menu_fixture.h"
#include "race/race.h"
#include "race/track.h"
#include "race/track_file.h"

namespace {
constexpr int kEscape = 0x1B;

const std::vector<GroundPoint> kSquareLoop = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};

struct TrackEditorTest : MenuTest {
    void SetUp() override {
        MenuTest::SetUp();
        signedIn("Nova");
        menuScreen = kMenuEditor;
        customPoints = kSquareLoop;
    }
    float sx(float x) const { return editorCanvas().screenX(x); }
    float sy(float z) const { return editorCanvas().screenY(z); }
    void clickAt(float x, float z) { draw(screenEditor, sx(x), sy(z), true); }
    // The left button held, no new press: the mouse moves a dragged point.
    void holdAt(float px, float py) {
        screen->frame(px, py, true, false);
        screenEditor();
        texts = drawnTexts(g());
    }
    void rightClickAt(float x, float z) {
        screen->frame(sx(x), sy(z), false, false);
        input.rightClicked = 1;
        screenEditor();
        texts = drawnTexts(g());
        input.rightClicked = 0;
    }
    // The figures line: the point count and the length in km.
    bool figures(size_t& points, double& km) const {
        for (const DrawnText& t : texts)
            if (std::sscanf(t.text.c_str(), "%zu points  \x7f  %lf km", &points, &km) == 2) return true;
        return false;
    }
};
}  // namespace

TEST_F(TrackEditorTest, AClickSplitsTheNearestSegmentOrAppendsThePoint) {
    clickAt(0, -490);  // 10 m, about 3 px, from the first segment
    ASSERT_EQ(customPoints.size(), 5u);
    EXPECT_NEAR(customPoints[1].x, 0, 4);
    EXPECT_NEAR(customPoints[1].z, -490, 4);
    EXPECT_EQ(ui.editor.draggedPoint, 1);
    draw(screenEditor);  // released
    EXPECT_EQ(ui.editor.draggedPoint, -1);

    clickAt(0, 0);  // far from every segment: the new last point, closing the loop through it
    ASSERT_EQ(customPoints.size(), 6u);
    EXPECT_NEAR(customPoints[5].x, 0, 4);
    EXPECT_NEAR(customPoints[5].z, 0, 4);

    clickAt(500, 500);  // on a point: a drag, no new point
    EXPECT_EQ(customPoints.size(), 6u);
    EXPECT_EQ(ui.editor.draggedPoint, 3);
}

TEST_F(TrackEditorTest, ADraggedPointFollowsTheMouseToTheMapsEdge) {
    clickAt(500, -500);
    ASSERT_EQ(ui.editor.draggedPoint, 1);
    holdAt(g().clientW - 10.0f, -50);  // far beyond the canvas
    EXPECT_EQ(customPoints[1].x, 1600);
    EXPECT_EQ(customPoints[1].z, -1600);
}

TEST_F(TrackEditorTest, ARightClickDeletesDownToThreePoints) {
    rightClickAt(-500, 500);
    ASSERT_EQ(customPoints.size(), 3u);
    draw(screenEditor);
    EXPECT_TRUE(shows(texts, "Place at least 4 points"));
    size_t points = 0;
    double km = 0;
    ASSERT_TRUE(figures(points, km));
    EXPECT_EQ(points, 3u);
    EXPECT_GT(km, 2);  // still the spline through the three
    rightClickAt(500, 500);
    EXPECT_EQ(customPoints.size(), 3u);
}

TEST_F(TrackEditorTest, ThePresetsAreValidLoopsOfTheirLength) {
    struct Case {
        const char* button;
        size_t points;
        double km;
    } cases[] = {{"START FROM ALPINE", 13, 4.2}, {"START FROM CITY", 18, 3.3}, {"SMALL OVAL", 6, 2.5}};
    for (const Case& c : cases) {
        ASSERT_TRUE(clickOn(screenEditor, c.button));
        draw(screenEditor);
        size_t points = 0;
        double km = 0;
        ASSERT_TRUE(figures(points, km)) << c.button;
        EXPECT_EQ(points, c.points) << c.button;
        EXPECT_NEAR(km, c.km, 0.15) << c.button;
        EXPECT_TRUE(shows(texts, "Ready to race")) << c.button;
    }
    EXPECT_FALSE(plat::fileExists(customTrackPath(folder)));  // a preset saves nothing
}

TEST_F(TrackEditorTest, AFoldedLoopTurnsRedAndComesBackWhenItIsUndone) {
    draw(screenEditor);
    EXPECT_TRUE(shows(texts, "Ready to race"));
    clickAt(500, 500);
    holdAt(sx(-480), sy(-480));  // folded back onto the first corner
    EXPECT_FALSE(ui.editor.valid);
    EXPECT_FALSE(shows(texts, "Ready to race"));
    holdAt(sx(500), sy(500));
    EXPECT_TRUE(ui.editor.valid);
    EXPECT_TRUE(shows(texts, "Ready to race"));
}

TEST_F(TrackEditorTest, SaveWritesTheLoopAndSaysWhetherItCanBeRaced) {
    ASSERT_TRUE(clickOn(screenEditor, "SAVE"));
    EXPECT_EQ(toastText, "Track saved");
    std::vector<GroundPoint> saved = kSquareLoop;
    customPoints.clear();
    std::string why;
    EXPECT_TRUE(loadCustomTrack(folder, why)) << why;
    ASSERT_EQ(customPoints.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(customPoints[i].x, saved[i].x);
        EXPECT_EQ(customPoints[i].z, saved[i].z);
    }

    customPoints = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};  // far too short
    ASSERT_TRUE(clickOn(screenEditor, "RACE IT"));
    EXPECT_EQ(menuScreen, kMenuEditor);
    EXPECT_TRUE(shows(texts, "Too short: make it at least 900 m"));
    ASSERT_TRUE(clickOn(screenEditor, "SAVE"));
    EXPECT_EQ(toastText, "Saved, but it needs fixing before it can be raced");
    customPoints.clear();
    EXPECT_TRUE(loadCustomTrack(folder, why)) << why;
    EXPECT_EQ(customPoints.size(), 4u);
    EXPECT_EQ(customPoints[1].x, 100);
}

TEST_F(TrackEditorTest, ASaveThatCannotBeWrittenSaysSo) {
    Paths::trackFolder = folder + "/missing/deeper";
    ASSERT_TRUE(clickOn(screenEditor, "SAVE"));
    EXPECT_EQ(toastText, "The track could not be saved");
}

TEST_F(TrackEditorTest, RaceItSavesAndRacesTheDrawnLoop) {
    customPoints = trackControlPoints(kTrackNeonCity);
    draw(screenEditor);
    builtTrackId = kTrackCustom;  // as after an earlier race on it
    clickAt(680, -120);  // point 3 of the city layout
    holdAt(sx(700), sy(-130));
    EXPECT_EQ(builtTrackId, -1);  // the changed shape is built for the next race

    ASSERT_TRUE(clickOn(screenEditor, "RACE IT"));
    EXPECT_EQ(menuScreen, kMenuRacing);
    EXPECT_EQ(race.settings.quick.track, kTrackCustom);
    EXPECT_EQ(race.setup.track, kTrackCustom);
    EXPECT_EQ(track.kind, kTrackCustom);
    EXPECT_EQ(race.setup.laps, race.settings.laps);
    EXPECT_TRUE(plat::fileExists(customTrackPath(folder)));
}

TEST_F(TrackEditorTest, BackOrEscSavesAndReturnsToTheMainMenu) {
    press(screenEditor, {kEscape});
    EXPECT_EQ(menuScreen, kMenuMain);
    EXPECT_TRUE(plat::fileExists(customTrackPath(folder)));
}

// A stored track the game could not read whole is not written over on the way out: the editor
// opens on what was read (or the circuit) and says why, Esc and BACK leave the file as it was,
// and only SAVE replaces it.
TEST_F(TrackEditorTest, AStoredTrackThatCouldNotBeReadIsKeptUntilSaved) {
    std::string circuit = customTrackText(trackControlPoints(kTrackFrostbite));
    std::string nanOnLine7 = circuit;
    nanOnLine7.replace(nanOnLine7.find("260 820"), 3, "nan");
    std::string big;
    while (big.size() + 9 <= (size_t(1) << 20) + 10) big += "100 -200\n";
    big.resize((size_t(1) << 20) + 10, ' ');
    struct Case {
        const char* name;
        std::string bytes;  // empty: a named pipe
        const char* reason;
        size_t opensOn;  // the points the editor shows
    } cases[] = {
        {"a word on line 1", "start 0\r\n" + circuit, "line 1 is not a pair of numbers", 13},
        {"NaN on line 7", nanOnLine7, "line 7 is not a pair of numbers", 6},
        {"1 MiB and 10 bytes of points", big, "it is not a track file of 1 MiB or less", 13},
        {"a named pipe", "", "it is not a track file of 1 MiB or less", 13},
    };
    const std::string path = customTrackPath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::removeFile(path);
        if (c.bytes.empty()) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::string err;
            ASSERT_TRUE(plat::writeFileAtomic(path, c.bytes, err)) << err;
        }
        EXPECT_EQ(loadPlayerTrack(folder, ""), c.reason);
        for (const char* way : {"Esc", "BACK"}) {
            menuScreen = kMenuMain;
            toastText.clear();
            ASSERT_TRUE(clickOn(screenMain, "TRACK EDITOR"));
            ASSERT_EQ(menuScreen, kMenuEditor);
            EXPECT_EQ(customPoints.size(), c.opensOn);
            EXPECT_NE(toastText.find("could not be read (" + std::string(c.reason) + ")"), std::string::npos)
                << toastText;
            if (std::string(way) == "Esc") press(screenEditor, {kEscape});
            else ASSERT_TRUE(clickOn(screenEditor, "BACK"));
            EXPECT_EQ(menuScreen, kMenuMain) << way;
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0) << way;
            if (c.bytes.empty()) {
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << way;
            } else {
                EXPECT_EQ(fileText("custom_track.txt"), c.bytes) << way;
            }
        }
        // Saving on purpose writes the loop shown, and from then on leaving saves again.
        menuScreen = kMenuEditor;
        ASSERT_TRUE(clickOn(screenEditor, "SAVE"));
        EXPECT_EQ(fileText("custom_track.txt"), customTrackText(customPoints));
        EXPECT_TRUE(unreadTrackReason.empty());
    }
    plat::removeFile(path);
}
