// The tournament pictures against the loopback service: pictures that arrive and become
// images, downloads that fail in every way the service can make them fail, one download per
// key however often it is asked for, and a shutdown with downloads hanging in flight.
#include "online/art_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "online/server_messages.h"
#include "online/server_values.h"
#include "online/tournaments.h"
#include "tests/online/art_cache_reset.h"
#include "tests/online/fixture_service.h"
#include "tests/platform/png_maker.h"

namespace {
using Clock = std::chrono::steady_clock;

Tournament withPictures(const std::string& id, double version = 1) {
    Tournament t;
    t.id = id;
    t.name = id;
    t.hasArt = t.hasLogo = true;
    t.artVersion = version;
    return t;
}

struct ArtCacheTest : ::testing::Test {
    std::unique_ptr<FixtureService> service = std::make_unique<FixtureService>();
    struct Upload {
        int w, h;
        uint32_t firstPixel;
    };
    std::vector<Upload> uploads;

    std::map<int, size_t> live;  // image -> its bytes, from upload to release
    size_t peakBytes = 0;        // the most live at once

    void SetUp() override {
        clearCache();
        tournamentList.clear();
        artCache.upload = [this](const uint8_t* rgba, int w, int h) {
            uploads.push_back({w, h, uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2]});
            live[int(uploads.size()) - 1] = size_t(w) * size_t(h) * 4;
            peakBytes = std::max(peakBytes, liveBytes());
            return int(uploads.size()) - 1;
        };
        artCache.release = [this](int image) { EXPECT_EQ(live.erase(image), 1u) << "released twice: " << image; };
    }
    size_t liveBytes() const {
        size_t n = 0;
        for (const auto& [image, bytes] : live) n += bytes;
        return n;
    }
    void TearDown() override {
        clearCache();
        service.reset();
    }
    static void clearCache() {
        resetArtCache();
        tournamentList.clear();
    }
    void serve(const std::string& path, int status, std::string body) {
        service->call([&] { service->art[path] = FixtureService::ArtAnswer{status, body}; });
    }
    std::vector<std::string> requests() {
        return service->call([&] { return service->artRequests; });
    }
    // Frames (ask for every picture, then take in what arrived) until each has an answer.
    bool settle(const std::vector<Tournament>& ts, double seconds = 20) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            bool all = true;
            for (const Tournament& t : ts)
                for (const char* image : {"art", "logo"}) {
                    tournamentArt(t, image);
                    tournamentArt(t, image);  // twice a frame, as a card and the details would
                    all &= artCache.textures.count(artKey(t, image)) > 0;
                }
            if (all) return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pollArtDownloads();
        }
    }
};
}  // namespace

TEST_F(ArtCacheTest, PicturesArriveOrFailAndEachIsFetchedOnce) {
    serve("/art/good/art", 200, testpng::solidPng(8, 4, 0xD8102A));
    serve("/art/good/logo", 200, testpng::solidPng(2, 2, 0x00FF00));
    serve("/art/bad/art", 200, "this is not a picture");
    serve("/art/bad/logo", 200, "");
    std::string huge = testpng::solidPng(64, 64, 0x0000FF);
    huge.resize(kArtBodyLimit + 1, '\0');  // a picture that decodes, were it not too long
    serve("/art/huge/art", 200, huge);
    serve("/art/huge/logo", 500, "");
    std::string wide = testpng::makePng({5000, 1, 8, 6, "", "", ""});  // larger than any picture may be
    serve("/art/wide/art", 200, wide);
    // "/art/gone/..." and "/art/wide/logo" are not there: 404.
    std::vector<Tournament> ts = {withPictures("good"), withPictures("bad"), withPictures("huge"), withPictures("gone"),
                                  withPictures("wide")};
    ASSERT_TRUE(settle(ts));

    EXPECT_GE(artCache.textures[artKey(ts[0], "art")], 0);
    EXPECT_GE(artCache.textures[artKey(ts[0], "logo")], 0);
    ASSERT_EQ(uploads.size(), 2u);
    for (const Upload& up : uploads) {
        bool art = up.w == 8;
        EXPECT_EQ(up.h, art ? 4 : 2);
        EXPECT_EQ(up.firstPixel, art ? 0xD8102Au : 0x00FF00u);
    }
    EXPECT_EQ(tournamentArt(ts[0], "art"), artCache.textures[artKey(ts[0], "art")]);
    for (size_t i = 1; i < ts.size(); ++i)
        for (const char* image : {"art", "logo"}) EXPECT_EQ(tournamentArt(ts[i], image), -1) << ts[i].id << " " << image;

    // Asked for in every frame, yet each picture went out once, and a failed one is not asked
    // for again.
    std::vector<std::string> asked = requests();
    EXPECT_EQ(asked.size(), 10u);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::unique(asked.begin(), asked.end()), asked.end());
}

TEST_F(ArtCacheTest, KeysFlagsVersionsAndPaths) {
    serve("/art/cup/logo", 200, testpng::solidPng(1, 1, 0xFFFFFF));
    Tournament t = withPictures("cup", 3.7);
    EXPECT_EQ(artKey(t, "art"), "cup/art/3");
    t.hasArt = false;
    EXPECT_EQ(tournamentArt(t, "art"), -1);
    EXPECT_EQ(artCache.requested.count("cup/art/3"), 0u);
    EXPECT_EQ(tournamentArt(t, "logo"), -1);
    EXPECT_TRUE(artCache.requested["cup/logo/3"]);

    // A new art version is a new picture: fetched again, after a success as after a failure.
    t.hasArt = true;
    Tournament newer = t;
    newer.artVersion = 4;
    ASSERT_TRUE(settle({t, newer}));
    EXPECT_EQ(requests().size(), 4u);

    // Whatever the service calls a tournament, the request stays on its own path.
    EXPECT_EQ(percentEncoded("a b/../c?d=1\r\n"), "a%20b%2F..%2Fc%3Fd%3D1%0D%0A");
    EXPECT_EQ(percentEncoded("Cup-2025_v1.~"), "Cup-2025_v1.~");
}

TEST_F(ArtCacheTest, ShutdownWithDownloadsInFlightEndsPromptly) {
    service->call([&] { service->faults["/art/"] = Fault::NoAnswer; });
    std::vector<Tournament> ts;
    for (int i = 0; i < 4; ++i) ts.push_back(withPictures("slow" + std::to_string(i)));
    for (const Tournament& t : ts) tournamentArt(t, "art");
    auto end = Clock::now() + std::chrono::seconds(10);
    while (artCache.fetching.load() < kArtWorkers && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(artCache.fetching.load(), kArtWorkers);
    auto start = Clock::now();
    artCache.shutdown();
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(took, 2.0);
    EXPECT_TRUE(artCache.workers.empty());
    EXPECT_EQ(artCache.fetching.load(), 0);
    pollArtDownloads();
    for (const Tournament& t : ts) EXPECT_EQ(artCache.textures.count(artKey(t, "art")), 0u);
}

// A service that moves its art version on: each new version's picture replaces the one before,
// whose texture goes; a tournament that leaves the list takes its picture with it. The
// pictures are decoded on the download threads, so taking one in costs the frame nearly
// nothing, however large it is.
TEST_F(ArtCacheTest, ReplacedAndDepartedPicturesAreReleased) {
    // 2048 x 2048 at one bit a pixel: half a megabyte to send, 16 MiB of RGBA once decoded.
    serve("/art/cup/logo", 200, testpng::stripedPng(2048));
    const size_t picture = size_t(2048) * 2048 * 4;
    auto events = [](int version) {
        std::string v = std::to_string(version);
        return R"({"type":"events","events":[{"id":"cup","name":"Cup","logo":true,"v":)" + v +
               R"(,"start":"2025-03-01T18:00:00Z","end":"2025-03-02T18:00:00Z"}]})";
    };
    double longestPollMs = 0;
    for (int version = 1; version <= 8; ++version) {
        onServerMessage(events(version));
        ASSERT_EQ(tournamentList.size(), 1u);
        auto end = Clock::now() + std::chrono::seconds(30);
        while (tournamentArt(tournamentList[0], "logo") < 0) {
            ASSERT_LT(Clock::now(), end) << "version " << version << " never arrived";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            timespec a{}, b{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            pollArtDownloads();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            longestPollMs = std::max(longestPollMs, (double(b.tv_sec - a.tv_sec) * 1e9 + double(b.tv_nsec - a.tv_nsec)) / 1e6);
        }
        EXPECT_EQ(live.size(), 1u) << "version " << version;
        EXPECT_EQ(liveBytes(), picture) << "version " << version;
    }
    std::printf("after 8 versions: %zu textures, %zu MiB; longest poll %.2f ms of CPU\n", live.size(),
                liveBytes() >> 20, longestPollMs);
    EXPECT_EQ(uploads.size(), 8u);
    EXPECT_LT(longestPollMs, 5.0);

    onServerMessage(R"({"type":"events","events":[]})");
    EXPECT_TRUE(live.empty());
    EXPECT_TRUE(artCache.textures.empty());
    EXPECT_TRUE(artCache.requested.empty());
}

// 24 tournaments, each with a 512 x 512 key art and logo, scrolled through in a 640 x 360
// window five cards at a time, and back, with a budget of seven tournaments' pictures. Every
// card on screen gets its pictures, scaled to what the window can show of them (the art
// covering the details' picture side, 340 x 360; the logo its square, 74 x 74); what is held
// never passes the budget; the pictures let go are those scrolled off longest ago, and they
// are fetched again when they come back.
TEST_F(ArtCacheTest, ScrolledPicturesStayWithinTheBudget) {
    std::string picture = testpng::stripedPng(512);
    std::vector<Tournament> ts;
    for (int i = 0; i < 24; ++i) {
        ts.push_back(withPictures("cup" + std::to_string(i)));
        serve("/art/" + ts.back().id + "/art", 200, picture);
        serve("/art/" + ts.back().id + "/logo", 200, picture);
    }
    artCache.clientSize = [](int& w, int& h) {
        w = 640;
        h = 360;
    };
    const size_t perCard = (360 * 360 + 74 * 74) * 4;
    artCache.budgetBytes = 7 * perCard;
    auto cards = [&](size_t first) {
        return std::vector<Tournament>(ts.begin() + long(first), ts.begin() + long(first) + 5);
    };
    for (size_t first = 0; first + 5 <= ts.size(); ++first) ASSERT_TRUE(settle(cards(first))) << "card " << first;
    for (const Upload& up : uploads) {
        bool art = up.w != 74;
        EXPECT_EQ(up.w, art ? 360 : 74);
        EXPECT_EQ(up.h, up.w);
    }
    EXPECT_EQ(live.size(), 14u);
    EXPECT_LE(peakBytes, artCache.budgetBytes);
    EXPECT_EQ(artCache.heldBytes, liveBytes());
    // The last seven cards shown are held, the ones before were let go and forgotten.
    for (size_t i = 0; i < ts.size(); ++i)
        for (const char* image : {"art", "logo"}) {
            bool kept = i >= 17;
            EXPECT_EQ(artCache.textures.count(artKey(ts[i], image)), kept ? 1u : 0u) << i << " " << image;
            EXPECT_EQ(artCache.requested.count(artKey(ts[i], image)), kept ? 1u : 0u) << i << " " << image;
        }

    EXPECT_EQ(requests().size(), 48u);
    ASSERT_TRUE(settle(cards(0)));
    EXPECT_EQ(requests().size(), 58u);
    EXPECT_LE(peakBytes, artCache.budgetBytes);
}

// A window that grows after the pictures were scaled down for it: each is fetched again at
// the size the larger window needs, the smaller one shown until it comes; one whose larger
// copy fails keeps the smaller one and is not asked for again.
TEST_F(ArtCacheTest, AGrownWindowFetchesLargerPictures) {
    serve("/art/cup/art", 200, testpng::stripedPng(1024));
    serve("/art/cup/logo", 200, testpng::stripedPng(1024));
    Tournament t = withPictures("cup");
    int width = 1280, height = 720;
    artCache.clientSize = [&](int& w, int& h) {
        w = width;
        h = height;
    };
    ASSERT_TRUE(settle({t}));
    int art = tournamentArt(t, "art"), logo = tournamentArt(t, "logo");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[size_t(art)].w, 720);
    EXPECT_EQ(uploads[size_t(logo)].w, 147);

    serve("/art/cup/art", 500, "");
    width = 1920, height = 1080;
    auto end = Clock::now() + std::chrono::seconds(20);
    while (uploads.size() < 3 || requests().size() < 4) {
        ASSERT_LT(Clock::now(), end);
        EXPECT_EQ(tournamentArt(t, "art"), art);
        int shown = tournamentArt(t, "logo");
        if (uploads.size() < 3) {
            EXPECT_EQ(shown, logo) << "until the larger one arrives";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pollArtDownloads();
    }
    EXPECT_EQ(uploads.back().w, 220);
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_EQ(tournamentArt(t, "art"), art);
        EXPECT_GE(tournamentArt(t, "logo"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pollArtDownloads();
    }
    EXPECT_EQ(requests().size(), 4u);
    EXPECT_EQ(live.size(), 2u);
    EXPECT_EQ(artCache.heldBytes, liveBytes());
}
