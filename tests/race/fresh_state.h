// Every test of a test binary that includes this (in any one of its files) starts from the race library's globals as the
// program has them before its entry function runs: a fresh race record, no track built, no
// custom points, no scenery results, the main menu, empty models and the shared random sequence at its start.
// Without it a test sees what the tests before it left behind, and passes or fails by order.
#pragma once
#include <gtest/gtest.h>

#include <random>

#include "app/random.h"
#include "race/menu_screen.h"
#include "race/models.h"
#include "race/race.h"
#include "race/scenery_results.h"
#include "race/track.h"
#include "race/track_select.h"
#include "race/track_spline.h"

namespace fresh_state {

inline void resetRaceGlobals() {
    race = Race{};
    track = Track{};
    customPoints.clear();
    menuScreen = kMenuMain;
    trackScene = {};
    builtTrackId = -1;
    currentSkyFile.clear();
    skyFolder.clear();
    bikeModel = summitModel = winterModel = GModel{};
    jumpRings.clear();
    crowdPoints.clear();
    unitBoxMesh = ringMesh = slickMesh = -1;
    iceRingMaterial = slickMaterial = Material{};
    gameRng() = std::mt19937(kGameRngSeed);
}

struct ResetBeforeEachTest : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { resetRaceGlobals(); }
};

inline const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace fresh_state
