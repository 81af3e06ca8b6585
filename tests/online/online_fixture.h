// The online client's test bench: the loopback service, a headless race on the default track
// (so "prepare" can start real races), a profiles folder of its own, and a frame pump that
// runs the client and the race as the frame loop does, bounded in wall time.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/paths.h"
#include "app/run_state.h"
#include "online/client_messages.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/online_tick.h"
#include "online/regions.h"
#include "online/sign_in.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "race/track.h"
#include "tests/online/fixture_service.h"
#include "tests/race/race_harness.h"
#include "ui/ui_shared.h"

inline void resetOnlineClient() {
    resetRegionPings();
    lobbySocket.close();
    raceSocket.close();
    lobbySocket.stepMs = raceSocket.stepMs = 8000;
    onlineRace = OnlineRace{};
    session = OnlineSession{};
    accountForm = AccountForm{};
    tournamentList.clear();
    toastText.clear();
    toastTime = -10;
    race.onlineRace = false;
    race.onShove = nullptr;
    race.autopilot = false;
    publishOnlineStatus();  // what the screens show of the client starts afresh with it
}

struct OnlineTest : ::testing::Test {
    harness::Harness race_;
    std::unique_ptr<FixtureService> service = std::make_unique<FixtureService>();
    std::string folder;

    void SetUp() override {
        char tmpl[] = "/tmp/kv_online_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        Paths::profilesFolder = folder;
        Paths::profileSettingsFile.clear();
        Paths::deviceSettingsFile.clear();
        RaceSetup setup;
        setup.rivals = 7;
        setup.laps = 1;
        race_.start(setup);
        race.phase = kPhaseMenus;
        menuScreen = kMenuMain;
        resetOnlineClient();
        interactiveRun = true;
        service->lapLength = track.lapLength;
    }
    void TearDown() override {
        resetOnlineClient();
        service.reset();
        interactiveRun = false;
        Paths::profileSettingsFile.clear();
        Paths::profilesFolder.clear();
        std::string cmd = "rm -rf '" + folder + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder;
    }

    // One frame as the loop runs it: the client, then the race, stepped by the wall time
    // since the last frame (the remote riders move on the service's clock, so the race must
    // not run ahead of it).
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
    void frame(bool raceToo = true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = std::chrono::steady_clock::now();
        float dt = std::min(std::chrono::duration<float>(now - lastFrame).count(), 0.05f);
        lastFrame = now;
        onlineTick(dt);
        if (raceToo) race.update(dt);
    }
    // Frames until done() holds or the wall-clock limit passes; the result of done().
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10, bool raceToo = true) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame(raceToo);
        }
        return true;
    }
    void pumpFor(double seconds, bool raceToo = true) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) frame(raceToo);
    }

    // Fills the account form and submits it.
    void submit(const std::string& name, const std::string& password, bool create) {
        accountForm.shown = true;
        accountForm.createMode = create;
        accountForm.name = name;
        accountForm.password = password;
        accountForm.confirm = create ? password : "";
        submitOnlineAccount();
    }
    bool signUp(const std::string& name, const std::string& password = "sesame42") {
        submit(name, password, true);
        return pumpUntil([] { return session.signedIn; });
    }
    bool waitForRace() { return pumpUntil([] { return onlineRace.active; }); }

    // Rides the player with the test harness's steering once the race is on.
    void rideFrame() {
        if (race.phase == kPhaseRacing && race.player && !race.player->crashed) race_.steerToCentre();
        frame();
    }
    bool rideUntil(const std::function<bool()>& done, double seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rideFrame();
        }
        return true;
    }
    // Signed in as "Nova", in a garage of one, searching: the service matches the bot.
    void quickMatch() {
        ASSERT_TRUE(signUp("Nova"));
        lobbySocket.send(msgCreate());
        lobbySocket.send(msgFind(service->call([&] { return service->raceEvent; })));
        ASSERT_TRUE(pumpUntil([] { return session.garageHost == "Nova"; }));
        ASSERT_TRUE(waitForRace());
    }
};
