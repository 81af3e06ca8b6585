// The online menu screens drawn for real against the loopback service, as check frames: the
// tournament list with a card's art arriving, the details with the player's standing, the
// leaderboard, the multiplayer screen as a guest in a garage, the garage invitation popup
// and the match search panel. Clicks go through the real widgets; what they send is read
// back from the service. The frames are left in the test's temporary folder (mp_*.bmp).
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/input.h"
#include "app/run_state.h"
#include "online/art_cache.h"
#include "online/leaderboard.h"
#include "online/multiplayer_screens.h"
#include "platform/virtual_keys.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/online/art_cache_reset.h"
#include "tests/online/check_frame.h"
#include "tests/online/online_fixture.h"
#include "tests/platform/png_maker.h"
#include "tests/resident_memory.h"
#include "ui/widget_anim.h"

namespace {
constexpr uint32_t kArtBlue = 0x2060C0, kLimeRgb = 0xCDFF32, kLiveRed = 0xFF4E38, kGoldRgb = 0xFFC653;

std::string iso(double ms) {
    time_t t = time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string eventJson(const std::string& id, const std::string& name, double start, double end, bool art) {
    return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"format\":\"duos\",\"start\":\"" + iso(start) +
           "\",\"end\":\"" + iso(end) +
           "\",\"laps\":3,\"hit\":2,\"placement\":[10,6,4,2,1],\"theme\":[\"1e90ff\",\"ffd700\",\"101820\"],"
           "\"rewards\":[{\"kind\":\"points\",\"label\":\"Gold\",\"value\":50,\"money\":1500,\"finish\":4},"
           "{\"kind\":\"top\",\"label\":\"\",\"value\":10}],\"details\":\"Three laps of shoving.\",\"art\":" +
           (art ? "true" : "false") + ",\"logo\":" + (art ? "true" : "false") + ",\"v\":1}";
}

struct MenuScreensGpu : OnlineTest {
    Gfx& g = sharedGfx();
    void SetUp() override {
        OnlineTest::SetUp();
        drawCheckFramesWith(g);
        tournamentView = 0;
        selectedTournamentId.clear();
        tournamentListView = TournamentListView{};
        boardView = BoardView{};
        resetArtCache();
    }
    void TearDown() override {
        resetArtCache();
        input = Input{};
        race.gfx = nullptr;
        uiNoAnimation = 0;
        OnlineTest::TearDown();
    }
    // One menu frame: the client's work, the screen and the overlays, presented unseen.
    void draw(void (*screen)(), bool present = true) {
        frame(false);
        screen();
        drawGarageInvite();
        drawMatchSearch();
        if (present) g.present();
    }
    void click(void (*screen)(), float x, float y) {
        input.mouseX = x;
        input.mouseY = y;
        input.clicked = 1;
        screen();
        drawGarageInvite();
        drawMatchSearch();
        g.present();
        input.clicked = 0;
        input.mouseX = input.mouseY = -100;
    }
    CheckFrame shoot(void (*screen)(), const char* name) {
        frame(false);
        screen();
        drawGarageInvite();
        drawMatchSearch();
        return shootCheckFrame(g, std::string("mp_") + name);
    }
    size_t receivedCount(const std::string& type) { return service->receivedOf(type).size(); }
    // The last message of a type once the service has n of them (frames go on meanwhile); empty
    // when it does not within 3 s.
    std::string lastReceived(const std::string& type, size_t n = 1) {
        pumpUntil([&] { return receivedCount(type) >= n; }, 3, false);
        auto all = service->receivedOf(type);
        return all.size() >= n ? all.back().text : std::string();
    }
};
}  // namespace

TEST_F(MenuScreensGpu, TournamentListDetailsAndLeaderboard) {
    double now = nowMs();
    service->eventsJson = "[" + eventJson("frost", "Frost Cup", now - 3 * 86400000.0, now + 2 * 3600000.0, true) + "," +
                          eventJson("neon", "Neon Night Shove", now + 26 * 3600000.0, now + 28 * 3600000.0, false) + "," +
                          eventJson("late", "Late Laps", now + 30 * 3600000.0, now + 31 * 3600000.0, false) + "]";
    service->art["/art/frost/art"] = {200, testpng::solidPng(64, 36, kArtBlue)};
    service->art["/art/frost/logo"] = {200, testpng::solidPng(8, 8, 0xFFFFFF)};
    service->boardRows =
        "[{\"rank\":1,\"name\":\"Rook\",\"points\":120,\"matches\":9,\"wins\":5,\"podiums\":8,\"hits\":31,\"average\":1.8,"
        "\"best\":61250},{\"rank\":2,\"name\":\"Ace\",\"points\":96,\"matches\":8,\"wins\":2,\"podiums\":6,\"hits\":12,"
        "\"average\":2.4,\"best\":62800,\"friend\":true},{\"rank\":3,\"name\":\"Mira\",\"points\":70,\"matches\":0},"
        "{\"rank\":4,\"name\":\"Vale\",\"points\":64,\"matches\":6,\"wins\":1,\"podiums\":2,\"hits\":9,\"average\":3.1,"
        "\"best\":63990},{\"name\":\"Kite\",\"points\":10,\"matches\":1}]";
    service->boardMe = "{\"rank\":4,\"name\":\"Vale\",\"points\":64,\"matches\":6,\"wins\":1,\"podiums\":2,\"hits\":9}";
    ASSERT_TRUE(signUp("Vale"));
    ASSERT_EQ(tournamentList.size(), 3u);
    menuScreen = kMenuTournaments;

    // The first card's art is asked for by drawing it, and arrives a few frames later.
    Tournament frost = *findTournament("frost");
    ASSERT_TRUE(pumpUntil([&] {
        draw(screenTournaments);
        return tournamentArt(frost, "art") >= 0 && tournamentArt(frost, "logo") >= 0;
    }, 15, false));
    for (int i = 0; i < 30; ++i) draw(screenTournaments);  // the scroll glide settles
    CheckFrame list = shoot(screenTournaments, "tournaments");
    // u = 0.5: the first card at x 40, its top at 130 (the art fills it above the darkening),
    // its LIVE chip at (49, 139); the week strip below with today's red mark.
    EXPECT_GT(list.count(60, 160, 220, 200, kArtBlue, 30), 3000);
    EXPECT_GT(list.count(49, 139, 90, 155, kLiveRed, 40), 50);
    EXPECT_GT(list.count(20, 20, 120, 36, kLimeRgb, 40), 80);  // "TOURNAMENTS"
    EXPECT_GT(list.count(40, 430, 740, 482, kLiveRed, 40), 10);

    // A card opens the details and asks for the board, whose answer shows the standing.
    click(screenTournaments, 150, 300);
    EXPECT_EQ(tournamentView, 1);
    EXPECT_EQ(selectedTournamentId, "frost");
    ASSERT_TRUE(pumpUntil([] { return !session.boardLoading; }, 5, false));
    CheckFrame details = shoot(screenTournaments, "details");
    EXPECT_GT(details.count(670, 150, 940, 300, kArtBlue, 40), 20000);  // the art side
    // "YOUR STANDING" #4 64 PTS in lime beside its label (c = 40, b = 146).
    EXPECT_GT(details.count(125, 195, 260, 215, kLimeRgb, 40), 80);
    EXPECT_GT(details.count(40, 113, 80, 130, kLiveRed, 40), 50);  // the LIVE chip

    // WITH FRIENDS opens a garage for this tournament and goes on to the multiplayer screen.
    float c = 40, b = 146;
    click(screenTournaments, c + 136 + 60, b + 16);
    EXPECT_EQ(menuScreen, kMenuMultiplayer);
    ASSERT_TRUE(pumpUntil([] { return session.garageEvent == "frost"; }, 5, false));
    EXPECT_EQ(receivedCount("create"), 1u);
    EXPECT_NE(lastReceived("enter").find("\"id\":\"frost\""), std::string::npos);
    menuScreen = kMenuTournaments;

    // LEADERBOARD: the table, the own standing in the stat panel, the rules.
    click(screenTournaments, c + 262 + 60, b + 16);
    EXPECT_EQ(tournamentView, 2);
    ASSERT_TRUE(pumpUntil([] { return !session.boardLoading; }, 5, false));
    ASSERT_EQ(session.boardRows.size(), 5u);
    boardView.rulesOpen = true;
    CheckFrame board = shoot(screenTournaments, "leaderboard");
    EXPECT_GT(board.count(40, 133, 43, 157, kGoldRgb, 40), 40);  // rank 1's gold bar
    EXPECT_GT(board.count(40, 219, 630, 220, kLimeRgb, 40), 300);  // the own row (4th) outlined
    EXPECT_GT(board.count(660, 107, 920, 110, kLimeRgb, 40), 200);  // the stat panel's top bar
    EXPECT_GT(board.count(148, 385, 500, 388, kGoldRgb, 40), 200);  // the rules panel's amber bar

    // A row click selects its rank; Escape goes back to the details, then to the list.
    click(screenTournaments, 300, 132 + 29 + 10);
    EXPECT_EQ(boardView.selectedRank, 2);
    boardView.rulesOpen = false;
    input.pressed[kKeyEscape] = 1;
    draw(screenTournaments);
    EXPECT_EQ(tournamentView, 1);
    draw(screenTournaments);
    input.pressed[kKeyEscape] = 0;
    EXPECT_EQ(tournamentView, 0);
}

// The list of 24 tournaments, each with a 2048 x 2048 key art and logo, scrolled one card at
// a time to its end and back in a 1920 x 1080 and a 3840 x 2160 window: every card on screen
// gets its art and logo, and the pictures' textures stay within the art cache's budget. What
// they hold, and what the process holds more, is printed.
TEST_F(MenuScreensGpu, ScrollingThroughManyLargePicturesKeepsTheirTexturesWithinTheBudget) {
    double now = nowMs();
    std::string picture = testpng::stripedPng(2048), events;
    for (int i = 0; i < 24; ++i) {
        std::string id = "cup" + std::to_string(i);
        double start = now + (i - 1) * 3600000.0;
        events += (i ? "," : "") + eventJson(id, "Cup " + std::to_string(i), start, start + 7200000.0, true);
        service->art["/art/" + id + "/art"] = service->art["/art/" + id + "/logo"] = {200, picture};
    }
    service->eventsJson = "[" + events + "]";
    ASSERT_TRUE(signUp("Vale"));
    ASSERT_EQ(tournamentList.size(), 24u);
    auto imagesHeld = [&](size_t& bytes) {
        size_t n = 0;
        bytes = 0;
        for (const UiImage& im : g.uiImages)
            if (im.view) ++n, bytes += size_t(im.width) * size_t(im.height) * 4;
        return n;
    };
    for (auto [W, H] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        g.onClientResize(W, H);
        float u = float(H) / 1080;
        artCache.keepOnly({});  // the pictures of the window before are released
        tournamentListView = TournamentListView{};
        draw([] {});  // the window's own targets first
        malloc_trim(0);
        size_t baseBytes = 0, baseImages = imagesHeld(baseBytes), baseResident = residentBytes();
        size_t mostBytes = 0, mostImages = 0;
        // Frames, presented now and then, until every card on screen has both its pictures.
        auto settle = [&]() {
            return pumpUntil(
                [&] {
                    draw(screenTournaments, false);
                    g.uiVerts.clear();
                    g.uiBatches.clear();
                    size_t bytes = 0, n = imagesHeld(bytes) - baseImages;
                    mostBytes = std::max(mostBytes, bytes - baseBytes);
                    mostImages = std::max(mostImages, n);
                    const TournamentListView& v = tournamentListView;
                    if (std::fabs(v.scroll - v.scrollShown) > 1) return false;
                    for (size_t i = 0; i < tournamentList.size(); ++i) {
                        float x = (80 + 504 * float(i)) * u - v.scrollShown;
                        if (x > float(W) || x + 470 * u < 0) continue;
                        for (const char* image : {"art", "logo"}) {
                            auto it = artCache.textures.find(artKey(tournamentList[i], image));
                            if (it == artCache.textures.end() || it->second < 0) return false;
                        }
                    }
                    return true;
                },
                60, false);
        };
        ASSERT_TRUE(settle()) << W;
        for (int step = 0; step < 21; ++step) {
            input.wheel = -1;
            draw(screenTournaments);
            input.wheel = 0;
            ASSERT_TRUE(settle()) << W << ", step " << step;
        }
        input.wheel = 24;
        draw(screenTournaments);
        input.wheel = 0;
        ASSERT_TRUE(settle()) << W << ", back at the start";
        size_t bytes = 0, n = imagesHeld(bytes) - baseImages;
        size_t grown = residentBytes() - std::min(baseResident, residentBytes());
        malloc_trim(0);  // what the allocator keeps of freed pictures, handed back
        size_t trimmed = residentBytes() - std::min(baseResident, residentBytes());
        std::printf(
            "%d x %d, 24 tournaments of 2048 x 2048 pictures scrolled through and back: %zu textures, %zu MiB "
            "held (at most %zu, %zu MiB); resident memory grown by %zu MiB (%zu MiB trimmed)\n",
            W, H, n, (bytes - baseBytes) >> 20, mostImages, mostBytes >> 20, grown >> 20, trimmed >> 20);
        EXPECT_LE(mostBytes, kArtBudgetBytes) << W;
    }
    g.onClientResize(960, 540);
}

TEST_F(MenuScreensGpu, InvitePopupMultiplayerScreenAndMatchSearch) {
    service->matchDelayMs = 1e9;  // the search never finds anyone
    ASSERT_TRUE(signUp("Vale"));
    menuScreen = kMenuMain;
    service->hostAndInvite("Kite", "Vale");
    ASSERT_TRUE(pumpUntil([] { return !session.invites.empty(); }, 5, false));

    // The popup at the top right (u = 0.5): JOIN at (644, 89), DECLINE at (725, 89).
    auto empty = [] {};
    CheckFrame popup = shoot(empty, "invite");
    EXPECT_GT(popup.count(630, 50, 633, 110, kGoldRgb, 40), 100);  // its amber edge
    click(empty, 760, 98);
    EXPECT_NE(lastReceived("decline").find("\"name\":\"Kite\""), std::string::npos);
    EXPECT_EQ(menuScreen, kMenuMain);
    click(empty, 680, 98);
    EXPECT_EQ(menuScreen, kMenuMultiplayer);
    EXPECT_NE(lastReceived("join").find("\"name\":\"Kite\""), std::string::npos);
    ASSERT_TRUE(pumpUntil([] { return session.garageMembers.size() == 2; }, 5, false))
        << service->call([&] { return service->received.size(); }) << " " << session.garageMembers.size();

    // A guest in Kite's garage: the cards, READY, and no search of its own.
    CheckFrame mp = shoot(screenMultiplayer, "multiplayer");
    EXPECT_GT(mp.count(380, 0, 960, 3, kLimeRgb, 40), 1000);  // the top bar
    EXPECT_GT(mp.count(390, 382, 580, 410, kLimeRgb, 40), 1500);  // READY  >
    EXPECT_GT(mp.count(390, 280, 500, 296, kLimeRgb, 40), 300);  // the host's HOSTING pill
    click(screenMultiplayer, 450, 395);
    EXPECT_FALSE(lastReceived("ready").empty());
    findMatch("");
    EXPECT_EQ(toastText, "Only the garage host can search. Leave the garage to search on your own.");
    EXPECT_EQ(receivedCount("find"), 0u);

    // Out of the garage, QUICK MATCH opens one and searches; the panel shows it and cancels it.
    click(screenMultiplayer, 850, 395);  // LEAVE GARAGE
    ASSERT_TRUE(pumpUntil([] { return session.garageMembers.empty(); }, 5, false));
    click(screenMultiplayer, 480, 268);  // QUICK MATCH  >
    ASSERT_TRUE(pumpUntil([] { return session.searching; }, 5, false));
    EXPECT_FALSE(lastReceived("create").empty());
    EXPECT_NE(lastReceived("find").find("\"event\":\"\""), std::string::npos);
    CheckFrame search = shoot(screenMultiplayer, "match_search");
    EXPECT_GT(search.count(275, 478, 685, 480, kLimeRgb, 40), 600);  // the panel's top bar
    EXPECT_NE(matchSearchLine(75000).find("1:15"), std::string::npos);
    click(screenMultiplayer, 685 - 95 + 40, 478 + 11 + 13);  // CANCEL
    EXPECT_FALSE(lastReceived("cancel").empty());
}

