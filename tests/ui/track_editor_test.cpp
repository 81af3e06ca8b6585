#include "ui/track_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    loadCustomTrack(folder);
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
    loadCustomTrack(folder);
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
