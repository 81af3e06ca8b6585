// Online races against the loopback service's bot, by both routes (the lobby connection only,
// and a separate race server), from the match to the results and back to the garage; the
// faults that end a race; and the race messages' handling on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "online/online_screens.h"
#include "online/server_values.h"
#include "race/race_tables.h"
#include "tests/online/online_fixture.h"
#include "tests/ui/ui_fixture.h"

namespace {
// The cursor holds bare start and end pointers into text, so text must outlive the parse; a
// caller's temporary does, as it lives to the end of the full expression.
JVal parsed(const std::string& text) {
    JsonCursor c{text.data(), text.data() + text.size()};
    return parseJson(c);
}

// The remote flag is checked along with the name, so a local rival with the same name is not taken
// for the online rider. The pointer leads into race.riderStore and is good only while the riders
// there stay in place.
Rider* remoteNamed(const std::string& name) {
    for (Rider& r : race.riderStore)
        if (r.remote && r.name == name) return &r;
    return nullptr;
}

// Clearing the remote flags alone is not enough to pass: the first rider in the store must also
// carry the first rival name again, which shows that the names given for an online race were
// undone.
bool rivalsRestored() {
    for (Rider& r : race.riderStore)
        if (r.remote) return false;
    return race.riderStore.size() > 1 && !race.riderStore.front().isPlayer &&
           race.riderStore.front().name == rivalNames[0];
}
}  // namespace

struct OnlineRaceTest : OnlineTest {
    // The end of any online race: nothing of it is left.
    void expectCleanState() {
        // Both flags are checked because the online state and the race each keep their own; a
        // leftover in race would make the next local race behave as an online one.
        EXPECT_FALSE(onlineRace.active);
        EXPECT_FALSE(race.onlineRace);
        EXPECT_FALSE(race.onShove);
        EXPECT_EQ(race.phase, kPhaseMenus);
        EXPECT_EQ(menuScreen, kMenuMultiplayer);
        // Holds on the lobby route too, where resetOnlineClient closed this socket before the race
        // and the race had no use for it.
        EXPECT_EQ(raceSocket.state.load(), kWsIdle);
        EXPECT_TRUE(rivalsRestored());
        EXPECT_EQ(race.player->name, "Nova");
    }
};

// The parameter is true for the separate race server and false for the lobby connection alone.
struct OnlineRaceRoute : OnlineRaceTest, ::testing::WithParamInterface<bool> {};

TEST_P(OnlineRaceRoute, AWholeRaceAgainstTheBot) {
    const bool server = GetParam();
    // The settings go in through call() because the server thread is already running, and before
    // quickMatch because that reads raceEvent and starts the search.
    service->call([&] {
        service->raceServer = server;
        // With one lap to ride, starting 420 m before the line leaves only those 420 m, enough for
        // both shoves and short enough for the time limits below.
        service->playerStart = track.lapLength - 420;
        service->botStart = track.lapLength - 430;
        if (server) {
            // A tournament race: points and the LEADERBOARD button.
            service->raceEvent = "cup";
            // The wide span of dates keeps the cup open whenever the test is run.
            service->eventsJson =
                R"([{"id":"cup","name":"Frost Cup","start":"2020-01-01T00:00:00Z","end":"2099-01-01T00:00:00Z"}])";
        }
        return 0;
    });
    quickMatch();

    // The grid: the player, and a pool rider turned into the bot with the bot's kit.
    ASSERT_EQ(onlineRace.grid.size(), 2u);
    EXPECT_EQ(onlineRace.ownIndex, 0);
    Rider* bot = remoteNamed("Rook");
    ASSERT_NE(bot, nullptr);
    // The bot's kit in the service starts with 3 and "1e90ff": the first picks the bike by index,
    // the second is the paint in hex.
    EXPECT_EQ(bot->bike, &bikes[3]);
    EXPECT_EQ(bot->paint, 0x1E90FF);
    EXPECT_TRUE(race.onlineRace);
    // The setup of the local race asked for seven rivals; a grid of two leaves one beside the
    // player.
    EXPECT_EQ(race.setup.rivals, 1);
    EXPECT_FALSE(race.setup.items);
    EXPECT_EQ(race.bannerTitle, "GET READY");
    EXPECT_EQ(race.bannerText, server ? "Connecting to the Europe West race server" : "Waiting for every rider to load");
    EXPECT_NEAR(race.player->s, track.lapLength - 420, 0.01f);
    EXPECT_EQ(onlineRace.raceServer, server);

    // Held until "go", then a short countdown.
    ASSERT_TRUE(pumpUntil([] { return !onlineRace.waitingForGo; }));
    EXPECT_TRUE(onlineRace.loaded);
    auto loaded = service->receivedOf("loaded");
    ASSERT_EQ(loaded.size(), 1u);
    // rfind with position 0 finds the text only at the start, so this is a prefix test. "loaded"
    // must arrive on the connection that carries the race, and the id that follows "/race?id=" is
    // left open.
    EXPECT_EQ(loaded[0].path.rfind(server ? "/race?id=" : "/play", 0), 0u) << loaded[0].path;
    // goDelayMs is 600 by default, so the countdown can be at most about 0.6 s; the extra 0.01
    // leaves room for rounding.
    EXPECT_LE(race.countdown, 0.61f);
    ASSERT_TRUE(rideUntil([] { return race.phase == kPhaseRacing; }));

    // Positions arrive: the bot rides beside the player, 110 ms behind the server clock.
    ASSERT_TRUE(rideUntil([&] { return bot->s > track.lapLength - 400; }));
    // The tolerance is wide because the bot is drawn from delayed positions while the player's are
    // current, so a player steering sideways changes the gap for a moment.
    EXPECT_NEAR(bot->d - race.player->d, 2.4f, 1.5f);
    EXPECT_FALSE(service->receivedOf("ride").empty());

    // A shove sent: the service's "hit" decides, and it lands.
    ASSERT_TRUE(rideUntil([&] {
        // Tried again on each frame until the bot is the target on that side and the cooldown has
        // run out. The wait ends on the takedown, so a shove that missed would show up as a second
        // message in the count below.
        if (race.findShoveTarget(0) == bot && race.shoveCooldown <= 0) race.startShove(0);
        return race.player->takedowns == 1;
    }, 10));
    EXPECT_EQ(service->receivedOf("shove").size(), 1u);
    EXPECT_TRUE(bot->crashed);
    // A shove received: the bot downs the player.
    service->botShovesPlayer(-1);
    ASSERT_TRUE(rideUntil([] { return race.player->crashed; }, 5));
    EXPECT_EQ(race.bannerTitle, "Shoved!");
    EXPECT_EQ(race.bannerText, "by Rook");

    // Finish and results.
    ASSERT_TRUE(rideUntil([] { return onlineRace.resultsIn; }, 30));
    // The player finished first, so the race's own end timer brings the panel up.
    ASSERT_TRUE(rideUntil([] { return race.raceOver; }, 3));
    ASSERT_EQ(onlineRace.results.size(), 2u);
    // Both riders need a finish time on the grid, apart from the rows of the results message
    // checked next.
    EXPECT_GT(findGridEntry("Nova")->finishMs, 0);
    EXPECT_GT(findGridEntry("Rook")->finishMs, 0);
    const OnlineResult* mine = nullptr;
    for (const OnlineResult& r : onlineRace.results)
        if (r.name == "Nova") mine = &r;
    ASSERT_NE(mine, nullptr);
    // Matches the single shove that landed above; being shoved by the bot must not add to it.
    EXPECT_EQ(mine->hits, 1);
    EXPECT_GT(mine->ms, 0);
    if (server) {
        // Points are expected only on this route, because only here was the race given a
        // tournament.
        EXPECT_GT(mine->points, 0);
        EXPECT_GE(session.shownPingMs, 0);  // the race server was pinged
    }

    // The results panel: Enter leaves for the garage, as BACK TO GARAGE does.
    {
        HeadlessUi ui;
        ui.frame(0, 0, false, false);
        screenOnlineFinish();
        EXPECT_GT(ui.quads(), 20u);
        // The first pass draws the panel with no key down, so its quads can be counted; the key is
        // set only then, and the second pass acts on it.
        input.pressed[0x0D] = 1;
        screenOnlineFinish();
    }
    expectCleanState();
    EXPECT_TRUE(session.signedIn);
}

// The generator turns the bool into a readable suffix, so a failing route shows up by name instead
// of as 0 or 1.
INSTANTIATE_TEST_SUITE_P(Routes, OnlineRaceRoute, ::testing::Values(false, true),
                         [](const auto& route) { return route.param ? "RaceServer" : "LobbyOnly"; });

TEST_F(OnlineRaceTest, FaultsEndTheRaceWithTheirMessage) {
    struct Case {
        const char* what;
        bool server;
        const char* path;
        Fault fault;
        bool cancel;
        const char* toast;
    } cases[] = {
        {"lobby dropped", false, "/play", Fault::DropMidRace, false, "Connection lost"},
        {"lobby huge frame", false, "/play", Fault::HugeFrame, false, "Connection lost"},
        {"race server dropped", true, "/race", Fault::DropMidRace, false, "Couldn't reach the Europe West race server"},
        {"race server huge frame", true, "/race", Fault::HugeFrame, false, "Couldn't reach the Europe West race server"},
        {"race server never answers", true, "/race", Fault::NoAnswer, false, "Couldn't reach the Europe West race server"},
        {"called off", false, "/play", Fault::None, true, "The race was called off"},
    };
    // Each case gets a fresh client and a fresh service, so no fault, account or received message
    // carries over into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetOnlineClient();
        // Must follow resetOnlineClient, which puts the step limit back to 8000 ms. At 600 ms the
        // server that never answers is given up on quickly.
        raceSocket.stepMs = 600;
        service.reset();  // first: its end clears the address the new one sets
        service = std::make_unique<FixtureService>();
        service->call([&] {
            // A new service starts with a lap length of 1000, so the value SetUp gave the old one
            // has to be set again.
            service->lapLength = track.lapLength;
            service->raceServer = c.server;
            service->faults[c.path] = c.fault;
            service->faultAfterFrames = 8;
            service->cancelResults = c.cancel;
            // The ride to the line is just 150 m, which matters for the race that is called off:
            // it has to run through to its results.
            service->playerStart = track.lapLength - 150;
            service->botStart = track.lapLength - 100;
            // Otherwise the bot would keep beside the player and not ride from its own start.
            service->botAlongside = false;
            return 0;
        });
        quickMatch();
        ASSERT_TRUE(rideUntil([&] { return !onlineRace.active; }, 30));
        EXPECT_EQ(toastText, c.toast);
        expectCleanState();
        if (c.server) {
            // The race connection is the one that failed, so "leave" has to come over the lobby,
            // and exactly once.
            ASSERT_TRUE(pumpUntil([&] { return service->receivedOf("leave").size() == 1; }, 3));
            auto leaves = service->receivedOf("leave");
            EXPECT_EQ(leaves[0].path, "/play");
        }
        // A lost lobby comes back by itself and resumes the session.
        ASSERT_TRUE(pumpUntil([] { return session.signedIn && lobbySocket.state.load() == kWsOpen; }, 8));
    }
}

TEST_F(OnlineRaceTest, LeavingFromTheRaceMenuTellsTheServiceAndKeepsTheSession) {
    quickMatch();
    ASSERT_TRUE(pumpUntil([] { return !onlineRace.waitingForGo; }));
    onlineRace.menuOpen = true;
    HeadlessUi ui;
    // No frame loop runs here, so the counter is moved on by hand before the menu is drawn.
    ++frameCounter;
    screenOnlineRaceMenu();  // first frame shown: Escape would not close it
    float u = 1080 / 1080.0f;
    // The menu's place is worked out as for a 1920 by 1080 screen: u is 1, px is 680 and top is
    // 380, so the click below lands at 980, 550.
    float px = (1920 - 560 * u) / 2, top = 380 * u;
    ui.frame(px + 300 * u, top + 170 * u, true, true);
    screenOnlineRaceMenu();
    expectCleanState();
    ASSERT_TRUE(pumpUntil([&] { return service->receivedOf("leave").size() == 1; }, 3));
    EXPECT_TRUE(session.signedIn);
}

TEST_F(OnlineRaceTest, CreateAndJoinAGarage) {
    ASSERT_TRUE(signUp("Nova"));
    lobbySocket.send(msgCreate());
    // The host counts as a member, so a garage just created holds one rider.
    ASSERT_TRUE(pumpUntil([] { return session.garageHost == "Nova" && session.garageMembers.size() == 1; }));
    EXPECT_EQ(session.garageMembers[0].name, "Nova");
    EXPECT_EQ(session.garageLaps, 1);
    // Another rider hosts a garage and invites the player, who joins it.
    service->hostAndInvite("Kite", "Nova");
    ASSERT_TRUE(pumpUntil([] { return session.invites.size() == 1; }));
    EXPECT_EQ(session.invites[0], "Kite");
    // friendBot is off by default, so this one friend can only come from hostAndInvite.
    ASSERT_EQ(session.friends.size(), 1u);
    EXPECT_EQ(session.friends[0].status, "online");
    // Sent while the player still hosts a garage; joining replaces it, as the change of garageHost
    // from "Nova" to "Kite" shows.
    lobbySocket.send(msgJoin(session.invites[0]));
    ASSERT_TRUE(pumpUntil([] { return session.garageHost == "Kite"; }));
    ASSERT_EQ(session.garageMembers.size(), 2u);
    // The host comes first and the rider who joined after it, which is why the ready flag is read
    // from index 1 below.
    EXPECT_EQ(session.garageMembers[1].name, "Nova");
    EXPECT_TRUE(session.invites.empty());
    lobbySocket.send(msgReady());
    ASSERT_TRUE(pumpUntil([] { return session.garageMembers.size() == 2 && session.garageMembers[1].ready; }));
}

// The race messages on their own, without a connection.
struct RaceMessages : OnlineRaceTest {
    // The rider at grid index 1, "Rook"; index 0 is the player and index 2 is "Kite", whose entry
    // has no kit and only two position values.
    Rider* bot = nullptr;
    void SetUp() override {
        OnlineRaceTest::SetUp();
        // Has to be set before the message is handled: a grid that does not name the player starts
        // no race.
        session.onlineName = "Nova";
        on::prepare(parsed(R"({"type":"prepare","race":"r1","laps":1,"grid":[
            {"name":"Nova","kit":[],"pos":[10,-3,0,0,0,0,0,0,0,0,0,0,0]},
            {"name":"Rook","kit":[1,"ff0000","0","0","0","0",0],"pos":[20,3,0,0,0,0,0,0,0,0,0,0,0]},
            {"name":"Kite","pos":[30,3]}]})"));
        ASSERT_TRUE(onlineRace.active);
        bot = onlineRace.grid[1].rider;
        ASSERT_NE(bot, nullptr);
        on::go(parsed(R"({"type":"go","at":1000,"now":500})"));
        // Skips the countdown, so that the handlers meet a race already running.
        race.phase = kPhaseRacing;
    }
    // Appends at the back, so callers add snapshots in rising order of time. Slot 0 is the
    // distance along the track and slot 7 the crash flag.
    void snapshot(GridEntry& e, double ms, float s, float crashed = 0) {
        RideSnapshot r;
        r.serverMs = ms;
        r.pos[0] = s;
        r.pos[7] = crashed;
        e.snapshots.push_back(r);
    }
};

TEST_F(RaceMessages, APrepareThatDoesNotNameThePlayerStartsNothing) {
    // SetUp has already started race r1, which must be gone before the test can tell that r2 did
    // not start.
    leaveOnlineRace(nullptr);
    on::prepare(parsed(R"({"type":"prepare","race":"r2","grid":[{"name":"Rook"},{"name":"Kite"}]})"));
    EXPECT_FALSE(onlineRace.active);
    EXPECT_FALSE(race.onlineRace);
    // The pool riders it had renamed are rivals again.
    EXPECT_TRUE(rivalsRestored());
}

TEST_F(RaceMessages, RemoteRidersStandOnTheirGridUntilTheFirstFrame) {
    EXPECT_EQ(bot->s, 20);
    EXPECT_EQ(bot->d, 3);
    EXPECT_EQ(bot->aiLaneTarget, 3);
    syncOnlineRace(1.0f / 60);
    EXPECT_EQ(bot->s, 20);
    EXPECT_EQ(onlineRace.grid[2].rider->s, 30);
}

TEST_F(RaceMessages, PlacedBetweenSnapshotsAtTheRenderTime) {
    GridEntry& e = onlineRace.grid[1];
    struct Case {
        double renderAt;  // server ms the client renders at
        // Snapshots at 1000 and 1100 ms lie 100 m apart, so 1050 gives 100 + 0.5 * 100 = 150.
        // Times before the first or after the last hold the nearest snapshot; nothing is
        // extrapolated.
        float s;
    } cases[] = {{900, 100}, {1000, 100}, {1050, 150}, {1100, 200}, {1300, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderAt);
        e.snapshots.clear();
        snapshot(e, 1000, 100);
        snapshot(e, 1100, 200);
        // The render time is the local clock plus the offset minus the delay; solved for the
        // offset, this makes the next sync render at renderAt.
        session.clockOffsetMs = c.renderAt + kRenderDelayMs - nowMs();
        syncOnlineRace(1.0f / 60);
        // The rider covers 1 m per ms between the snapshots, so 2.5 m allows for about 2.5 ms.
        EXPECT_NEAR(bot->s, c.s, 2.5f);  // a ms or two pass between the two clock reads
    }
    e.snapshots.clear();
    snapshot(e, 5000, 321);
    syncOnlineRace(1.0f / 60);
    // A lone snapshot is used exactly as it is, even with its time far ahead of the render time,
    // so no tolerance is needed.
    EXPECT_EQ(bot->s, 321);
}

TEST_F(RaceMessages, GoSetsTheCountdownWithinItsLimits) {
    struct Case {
        const char* msg;
        float countdown;
    } cases[] = {
        {R"({"at":10000,"now":0})", 5},
        {R"({"at":200,"now":0})", 0.5f},
        {R"({"at":0,"now":100})", 0.5f},
        {R"({"at":3000,"now":0})", 3},
        {R"({"at":"soon"})", 0.5f},
    };
    for (const Case& c : cases) {
        // The message before ended the wait, so it is set again to let each one meet a race still
        // held.
        onlineRace.waitingForGo = true;
        on::go(parsed(c.msg));
        EXPECT_FLOAT_EQ(race.countdown, c.countdown) << c.msg;
        EXPECT_TRUE(race.bannerTitle.empty());
    }
    // Until "go" the countdown never falls below 3.9 s.
    onlineRace.waitingForGo = true;
    race.countdown = 1;
    syncOnlineRace(1.0f / 60);
    EXPECT_FLOAT_EQ(race.countdown, 3.9f);
}

TEST_F(RaceMessages, FramesAddOnlyNewerSnapshotsButAlwaysTakeLeftAndHits) {
    // Entries carry no names and are matched by their place in the grid; the empty object stands
    // for the player.
    on::frame(parsed(R"({"now":5000,"grid":[{},{"pos":[40],"hits":2},{"pos":[50]}]})"));
    GridEntry& e = onlineRace.grid[1];
    ASSERT_EQ(e.snapshots.size(), 2u);
    EXPECT_EQ(e.snapshots.back().pos[0], 40);
    // The same time as before, so pos 99 is dropped while left and hits are still taken; 1e99 is
    // cut to 1000000. The third rider has no entry at all, which must do no harm.
    on::frame(parsed(R"({"now":5000,"grid":[{},{"pos":[99],"left":true,"hits":1e99}]})"));
    EXPECT_EQ(e.snapshots.size(), 2u);
    EXPECT_TRUE(e.left);
    EXPECT_EQ(e.hits, 1000000);
    // The player's own entry never takes snapshots.
    EXPECT_EQ(onlineRace.grid[0].snapshots.size(), 1u);
    // Left: hidden and out of the race from the next placement on.
    syncOnlineRace(1.0f / 60);
    EXPECT_TRUE(bot->eliminated);
    EXPECT_FALSE(bot->rig.visible);
    // With the two already held, sixty ever newer frames could bring up to 62 snapshots; the
    // oldest have to make way to keep within the limit.
    for (int i = 0; i < 60; ++i) on::frame(parsed("{\"now\":" + std::to_string(6000 + i) + ",\"grid\":[{},{}]}"));
    EXPECT_EQ(e.snapshots.size(), kSnapshotMax);
}

TEST_F(RaceMessages, HitsCrashTheirVictimAndCreditTheAttacker) {
    on::hit(parsed(R"({"by":"Rook","name":"Nova","side":-1})"));
    EXPECT_TRUE(race.player->crashed);
    EXPECT_EQ(race.bannerTitle, "Shoved!");
    EXPECT_EQ(race.bannerText, "by Rook");

    on::hit(parsed(R"({"by":"Kite","name":"Rook"})"));
    EXPECT_TRUE(bot->crashed);
    ASSERT_FALSE(race.feed.empty());
    EXPECT_EQ(race.feed[0].prefix, "Kite shoved ");
    size_t feed = race.feed.size();
    float crashTime = bot->crashTimer;
    on::hit(parsed(R"({"by":"Kite","name":"Rook"})"));  // already down: no second crash
    EXPECT_EQ(bot->crashTimer, crashTime);
    // The repeated hit still writes its line, but the feed holds at most four.
    EXPECT_EQ(race.feed.size(), std::min<size_t>(feed + 1, 4));

    int takedowns = race.player->takedowns;
    size_t before = race.feed.size();
    // The takedown counts even though the victim is not on the grid, but with no rider to name
    // there must be no "Nova shoved" line.
    on::hit(parsed(R"({"by":"Nova","name":"Stranger"})"));
    EXPECT_EQ(race.player->takedowns, takedowns + 1);
    ASSERT_FALSE(race.feed.empty());
    EXPECT_NE(race.feed[0].prefix, "Nova shoved ");
    (void)before;
}

// The race messages' kill-feed lines, joined as the HUD draws their three parts.
TEST_F(RaceMessages, FeedLinesReadAsOneSentence) {
    // The handlers share one signature, so a plain function pointer lets a single loop run all
    // three.
    struct Row {
        void (*handler)(const JVal&);
        const char* message;
        const char* line;
    } rows[] = {
        {on::hit, R"({"by":"Kite","name":"Rook"})", "Kite shoved Rook"},
        {on::finish, R"({"name":"Rook","ms":61000})", "Rook finished"},
        {on::departed, R"({"name":"Kite"})", "Kite left the race"},
    };
    for (const Row& r : rows) {
        // Emptied first, so that the single line found afterwards is the one this handler wrote.
        race.feed.clear();
        r.handler(parsed(r.message));
        ASSERT_EQ(race.feed.size(), 1u) << r.message;
        EXPECT_EQ(race.feed[0].prefix + race.feed[0].who + race.feed[0].suffix, r.line);
    }
}

TEST_F(RaceMessages, ASnapshotCrashGoesDownOnceAndGetsUpOnlyAfterAWhile) {
    GridEntry& e = onlineRace.grid[1];
    e.snapshots.clear();
    snapshot(e, 1000, 100, 1);
    // Puts the render time on the only snapshot, the one marked as crashed.
    session.clockOffsetMs = 1000 + kRenderDelayMs - nowMs();
    syncOnlineRace(1.0f / 60);
    EXPECT_TRUE(bot->crashed);
    e.snapshots.clear();
    snapshot(e, 1000, 100, 0);
    // crashTimer is the time spent down so far: at 0.3 s the upright snapshot is ignored, at 0.5 s
    // it gets the rider up.
    bot->crashTimer = 0.3f;
    syncOnlineRace(1.0f / 60);
    EXPECT_TRUE(bot->crashed);  // down for less than 0.4 s
    bot->crashTimer = 0.5f;
    syncOnlineRace(1.0f / 60);
    EXPECT_FALSE(bot->crashed);
    EXPECT_FLOAT_EQ(bot->immunity, 3.25f);
}

TEST_F(RaceMessages, TheRideValuesAreClampedAndFinite) {
    Rider r;
    r.s = 2000000;
    r.d = 300;
    r.speed = 150;
    r.yaw = std::numeric_limits<float>::quiet_NaN();
    r.armSwing = 0.5f;
    r.armSide = 0;
    r.nitroOn = true;
    r.airborne = true;
    r.grabId = 7;
    float pos[kRidePosCount];
    rideValues(r, pos);
    // Each value is set beyond its limit to show the cut: 2000000 to 1e6, 300 to 230 and 150 to
    // 130, while a NaN becomes 0.
    EXPECT_EQ(pos[0], 1e6f);
    EXPECT_EQ(pos[1], 230);
    EXPECT_EQ(pos[2], 130);
    EXPECT_EQ(pos[3], 0);
    // Packed flags: nitro and airborne give the bits 1 and 8, and the grab id takes two bits from
    // bit 4 on, so 7 comes out as 3. The sum is 1 + 8 + 48 = 57, which a float holds exactly.
    EXPECT_EQ(pos[11], float(1 | 8 | (3 << 4)));
    EXPECT_EQ(pos[12], 0.5f);
    r.crashed = true;
    rideValues(r, pos);
    // A crashed rider is sent with speed 0 whatever its own speed says, and slot 7 tells the
    // others it is down.
    EXPECT_EQ(pos[2], 0);
    EXPECT_EQ(pos[7], 1);
    EXPECT_NE(msgRide("r1", pos).find("[1000000.000,230.000,0.000,"), std::string::npos);
}

TEST_F(RaceMessages, ResultsCalledOffLeaveTheRace) {
    on::results(parsed(R"({"cancelled":true,"rows":[]})"));
    EXPECT_FALSE(onlineRace.active);
    EXPECT_EQ(toastText, "The race was called off");
    EXPECT_EQ(menuScreen, kMenuMultiplayer);
}

TEST_F(RaceMessages, ResultsEndTheRaceAtOnceAndTheTitleNamesThePlace) {
    // The rows are not in order of place: the player's is second in the list but says 3, so the
    // place must come from the field and not from the index.
    on::results(parsed(R"({"rows":[{"name":"Rook","ms":61000,"place":1},{"name":"Nova","ms":62000,"place":3,"hits":2},
        {"name":"Kite","place":2,"left":true}]})"));
    EXPECT_TRUE(race.raceOver);
    // The player has not crossed the line here; the results alone end the race.
    EXPECT_EQ(race.phase, kPhaseFinished);
    EXPECT_EQ(onlinePlace(), 3);
    struct Case {
        int place;
        const char* title;
    } cases[] = {{1, "YOU WIN"}, {2, "FINISHED 2nd"}, {3, "FINISHED 3rd"}, {4, "FINISHED 4th"},
                 {11, "FINISHED 11th"}, {0, "FINISHED 0th"}};
    // 11 must not take the "st" of 1, and 0 shows that a place outside the special endings falls
    // back to "th".
    for (const Case& c : cases) EXPECT_EQ(finishTitle(c.place), c.title);
}
