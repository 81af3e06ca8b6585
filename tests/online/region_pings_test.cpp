// The region probe and the ping connection against the loopback service: every region
// measured but one that refuses and one that never answers, the report and the log line, the
// automatic and the manual choice, and a probe abandoned by signing out.
#include "tests/online/online_fixture.h"

#include "online/regions.h"

namespace {
struct RegionPings : OnlineTest {
    void SetUp() override {
        OnlineTest::SetUp();
        race.settings.region = 0;
    }
    // Every "ping" the service got on a region's ping path.
    int pingsOn(const std::string& code) {
        return service->call([&] {
            int n = 0;
            for (const auto& r : service->received) n += r.type == "ping" && r.path == "/ping?region=" + code;
            return n;
        });
    }
    bool probed() {
        return pumpUntil([] { return regionProbeRunning(); }, 5, false) &&
               pumpUntil([] { return !regionProbeRunning(); }, 12, false);
    }
};
}  // namespace

TEST_F(RegionPings, AProbeMeasuresTheLiveRegionsAndReportsThem) {
    service->call([&] {
        service->faults["/ping?region=afr"] = Fault::Refuse503;
        // Connects, and then never answers a ping: the probe ends at its time limit.
        service->scripts["/ping?region=oc"] = [](FixtureService&, const std::shared_ptr<FixtureConn>&) {};
    });
    ASSERT_TRUE(signUp("Vale"));
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(probed());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Before the next frame, which opens the ping connection to the fastest region.
    int fastest = chooseRegion();
    ASSERT_GE(fastest, 1);
    int before = pingsOn(regionCodes[fastest]);
    EXPECT_GT(took, 8.0);  // the silent region held it to the limit

    for (int k = 1; k < kRegionCount; ++k) {
        bool dead = std::string(regionCodes[k]) == "afr" || std::string(regionCodes[k]) == "oc";
        if (dead) {
            EXPECT_EQ(regionPings[k], -1) << regionCodes[k];
        } else {
            EXPECT_GT(regionPings[k], 0) << regionCodes[k];
            EXPECT_EQ(pingsOn(regionCodes[k]), 3) << regionCodes[k];
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !service->receivedOf("pings").empty(); }, 3, false));
    auto reports = service->receivedOf("pings");
    ASSERT_EQ(reports.size(), 1u);
    JsonCursor c{reports[0].text.data(), reports[0].text.data() + reports[0].text.size()};
    JVal report = parseJson(c).get("pings");
    ASSERT_EQ(report.type, JObject);
    EXPECT_EQ(report.members.size(), 7u);
    EXPECT_EQ(report.get("afr").type, JNull);
    EXPECT_EQ(report.get("oc").type, JNull);
    EXPECT_EQ(report.get("weur").type, JNumber);

    std::string text = regionPingsLogLine();
    EXPECT_EQ(text.rfind("region pings wnam=", 0), 0u) << text;
    EXPECT_NE(text.find(" afr=-1 "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 6), " oc=-1") << text;

    // Then the ping connection goes to the fastest region and keeps the shown ping current.
    for (int k = 1; k < kRegionCount; ++k)
        if (regionPings[k] > 0) {
            EXPECT_LE(regionPings[fastest], regionPings[k]);
        }
    ASSERT_TRUE(pumpUntil([&] { return session.regionPingMs >= 0; }, 5, false));
    // In the frame the answer came (a later one may have moved to a region now measured lower).
    EXPECT_EQ(session.shownPingMs, session.regionPingMs);
    EXPECT_GT(pingsOn(regionCodes[fastest]), before);
}

TEST_F(RegionPings, AChosenRegionIsToldAndPinged) {
    ASSERT_TRUE(signUp("Wren"));  // the account's settings come in with "Automatic"
    race.settings.region = 4;
    ASSERT_TRUE(probed());
    EXPECT_EQ(chooseRegion(), 4);
    auto told = service->receivedOf("region");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].text.find("\"region\":\"auto\""), std::string::npos) << told[0].text;
    EXPECT_NE(told[1].text.find("\"region\":\"weur\""), std::string::npos) << told[1].text;
    int before = pingsOn("weur");
    ASSERT_TRUE(pumpUntil([&] { return pingsOn("weur") > before && session.regionPingMs >= 0; }, 5, false));
    // A new setting is told once more and moves the ping connection. The two go out on two
    // connections, so either may reach the service first.
    race.settings.region = 9;
    int oc = pingsOn("oc");
    ASSERT_TRUE(pumpUntil([&] { return pingsOn("oc") > oc && service->receivedOf("region").size() >= 3; }, 5, false));
    EXPECT_EQ(service->receivedOf("region").size(), 3u);
}

TEST_F(RegionPings, SigningOutAbandonsAProbe) {
    service->call([&] { service->scripts["/ping?region=oc"] = [](FixtureService&, const std::shared_ptr<FixtureConn>&) {}; });
    ASSERT_TRUE(signUp("Kite"));
    ASSERT_TRUE(pumpUntil([] { return regionProbeRunning(); }, 5, false));
    signOut();
    frame(false);
    EXPECT_FALSE(regionProbeRunning());
    EXPECT_EQ(regionPingSocket.state.load(), kWsIdle);
    for (int k = 1; k < kRegionCount; ++k) EXPECT_EQ(probeSockets[k].state.load(), kWsIdle) << k;
    pumpFor(0.3, false);
    EXPECT_TRUE(service->receivedOf("pings").empty());
}

// Regions that take the connection and then say nothing, not even to the close frame: the
// probe ends at its time limit and closes all nine in one frame, which must not wait for them.
TEST_F(RegionPings, AProbeEndingOnSilentRegionsHoldsUpNoFrame) {
    service->call([&] {
        for (int k = 1; k < kRegionCount; ++k)
            service->scripts[std::string("/ping?region=") + regionCodes[k]] =
                [](FixtureService&, const std::shared_ptr<FixtureConn>& c) { FixtureService::stopReading(c); };
    });
    ASSERT_TRUE(signUp("Lark"));
    ASSERT_TRUE(pumpUntil([] { return regionProbeRunning(); }, 5, false));
    double longest = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            frame(false);
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            return !regionProbeRunning();
        },
        12, false));
    std::printf("longest frame while the probe ended: %.1f ms\n", longest * 1000);
    EXPECT_LT(longest, 0.5);  // each silent close would hold it for a second
    for (int k = 1; k < kRegionCount; ++k) EXPECT_EQ(probeSockets[k].state.load(), kWsIdle) << k;
}
