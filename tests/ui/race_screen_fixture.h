// A real headless race (the race tests' harness) with the headless renderer whose glyphs
// read back as text: a race screen test starts a race, sets the fields it is about, draws
// one frame of a screen and looks at the texts and shapes.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drawn_text.h"
#include "race/menu_screen.h"
#include "tests/race/race_harness.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui_fixture.h"

struct RaceScreenTest : ::testing::Test {
    harness::Harness h;
    std::unique_ptr<HeadlessUi> screen;

    void startRace(RaceSetup s, int careerEvent = -1, const Settings& settings = Settings{}) {
        screen.reset();  // the old one puts back the renderer it found
        h.start(s, careerEvent, settings);
        screen = std::make_unique<HeadlessUi>();
        labelGlyphs(*screen->g);
        uiNoAnimation = 1;
        ui = UiState{};
        menuScreen = kMenuRacing;
    }
    void startRacing(RaceSetup s, const Settings& settings = Settings{}) {
        startRace(s, -1, settings);
        h.toGo();
    }
    void TearDown() override {
        screen.reset();
        race.gfx = nullptr;
        ui = UiState{};
    }
    Gfx& g() { return *screen->g; }
    // One frame of the screen with the mouse at (x, y), clicked or not.
    std::vector<DrawnText> draw(const std::function<void()>& screenFn, float mx = -100, float my = -100,
                                bool click = false) {
        screen->frame(mx, my, click, click);
        screenFn();
        return drawnTexts(g());
    }
    float u() const { return float(screen->g->clientH) / 1080.0f; }
};
