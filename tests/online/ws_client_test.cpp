// One WebSocket connection against the loopback service: opening and its failure texts, the
// queues and their limits, whole messages from fragments, the message size limit, the close
// handshake, certificate checks and writes to a peer that has gone.
#include "online/ws_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tests/online/fixture_service.h"
#include "tests/resident_memory.h"

namespace {
using Clock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& f, double seconds = 5) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!f()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct WsTest : ::testing::Test {
    FixtureService service;
    WsClient ws;
    // The script's connection; set and let go of on the service's thread only, while the
    // service runs.
    std::shared_ptr<FixtureConn> conn;
    ~WsTest() override {
        ws.close();
        service.call([&] {
            conn.reset();
            return 0;
        });
    }

    bool open(const std::string& path) {
        ws.connect(path);
        if (!waitUntil([&] { return ws.state.load() != kWsConnecting; }) || ws.state.load() != kWsOpen) return false;
        // The client can see its upgrade done before the service has run the path's script.
        return !service.scripts.count(path) || waitUntil([&] { return service.call([&] { return conn != nullptr; }); });
    }
    std::vector<std::string> takeAll() {
        std::vector<std::string> out;
        std::string m;
        while (ws.poll(m)) out.push_back(m);
        return out;
    }
    void script(std::function<void(const std::shared_ptr<FixtureConn>&)> f) {
        service.scripts["/raw"] = [this, f](FixtureService&, const std::shared_ptr<FixtureConn>& c) {
            conn = c;
            f(c);
        };
    }
    bool serverDone() {
        return waitUntil([&] { return service.call([&] { return conn && FixtureService::drained(conn); }); });
    }
};
}  // namespace

TEST_F(WsTest, OpenFailuresSayWhatFailed) {
    struct Case {
        const char* what;
        Fault fault;
        std::string path;
        const char* error;
    } cases[] = {
        {"full", Fault::Refuse503, "/play", "server full (503)"},
        {"never answers", Fault::NoAnswer, "/play", "server did not answer (110)"},
        {"target with a blank", Fault::None, "/race?id=a b", "cannot open request (22)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.call([&] { return service.faults["/play"] = c.fault; });
        ws.stepMs = 400;
        ws.connect(c.path);
        ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }));
        EXPECT_EQ(ws.error(), c.error);
        ws.close();
        EXPECT_EQ(ws.state.load(), kWsIdle);
    }
}

TEST_F(WsTest, CertificateAndHostNameAreAlwaysChecked) {
    // The test authority signed "localhost" only.
    std::string host = "127.0.0.1:" + std::to_string(service.port());
    setenv("KV_ONLINE_HOST", host.c_str(), 1);
    ws.connect("/play");
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }));
    EXPECT_EQ(ws.error().rfind("server did not answer", 0), 0u) << ws.error();
    ws.close();
    // Without the test authority the system store decides, and it does not know it.
    std::string where = "localhost:" + std::to_string(service.port());
    setenv("KV_ONLINE_HOST", where.c_str(), 1);
    const char* ca = std::getenv("SSL_CERT_FILE");
    std::string saved = ca ? ca : "";
    setenv("SSL_CERT_FILE", "/nonexistent/ca.pem", 1);
    ws.connect("/play");
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }));
    EXPECT_EQ(ws.error().rfind("server did not answer", 0), 0u) << ws.error();
    setenv("SSL_CERT_FILE", saved.c_str(), 1);
}

TEST_F(WsTest, SendOnlyWhileOpenAndMessagesKeepTheirOrder) {
    script([](const std::shared_ptr<FixtureConn>& c) { FixtureService::sendText(c, "hi"); });
    ws.send("too early");  // idle: dropped
    ws.connect("/raw");
    ws.send("while connecting");  // dropped too
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsOpen; }));
    for (int i = 0; i < 50; ++i) ws.send("m" + std::to_string(i));
    ASSERT_TRUE(waitUntil([&] { return service.call([&] { return service.scriptReceived.size(); }) >= 50; }));
    auto got = service.call([&] { return service.scriptReceived; });
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got[size_t(i)], "m" + std::to_string(i));
    ASSERT_TRUE(waitUntil([&] {
        std::string m;
        return ws.poll(m) && m == "hi";
    }));
}

TEST_F(WsTest, FragmentsMakeOneMessageAndBinaryIsNeverDelivered) {
    script([](const std::shared_ptr<FixtureConn>& c) {
        FixtureService::sendPieces(c, {"{\"type\":", "\"notice\",", "\"message\":\"whole\"}"});
        FixtureService::sendBinary(c, "{\"type\":\"notice\"}");
        FixtureService::sendText(c, "after");
    });
    ASSERT_TRUE(open("/raw"));
    ASSERT_TRUE(serverDone());
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(ws.mutex);
        return ws.incoming.size() >= 2;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto got = takeAll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "{\"type\":\"notice\",\"message\":\"whole\"}");
    EXPECT_EQ(got[1], "after");
}

TEST_F(WsTest, AFullIncomingQueueDropsTheNewestMessages) {
    script([](const std::shared_ptr<FixtureConn>& c) {
        for (int i = 0; i < int(kWsIncomingMax) + 100; ++i) FixtureService::sendText(c, std::to_string(i));
    });
    ASSERT_TRUE(open("/raw"));
    ASSERT_TRUE(serverDone());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto got = takeAll();
    ASSERT_EQ(got.size(), kWsIncomingMax);
    EXPECT_EQ(got.front(), "0");
    EXPECT_EQ(got.back(), std::to_string(kWsIncomingMax - 1));
    EXPECT_EQ(ws.state.load(), kWsOpen);
}

// A service that sends faster than anything reads: the unread messages stay within their
// byte budget (the newest dropped, as a full count drops them), and so does the memory.
TEST_F(WsTest, UnreadMessagesAreHeldToAByteBudget) {
    script([](const std::shared_ptr<FixtureConn>& c) {
        FixtureService::sendTextTimes(c, std::string(kWsMessageMax, 'm'), 1000);
    });
    const int overBudget = int(3 * kWsIncomingBytesMax / kWsMessageMax);
    size_t before = residentBytes();
    ASSERT_TRUE(open("/raw"));
    // Nothing polls for 2 s, and for as long as it takes the service to send three budgets' worth
    // (a sanitizer build moves a few megabytes a second).
    auto start = Clock::now();
    ASSERT_TRUE(waitUntil([&] {
        return Clock::now() - start >= std::chrono::seconds(2) &&
               service.call([&] { return service.writesDone; }) >= overBudget;
    }, 120));
    size_t queued = 0, messages = 0, grown = residentBytes() - std::min(before, residentBytes());
    {
        std::lock_guard<std::mutex> lock(ws.mutex);
        messages = ws.incoming.size();
        for (const std::string& m : ws.incoming) {
            queued += m.size();
            EXPECT_EQ(m.size(), kWsMessageMax);
        }
    }
    int written = service.call([&] { return service.writesDone; });
    std::printf("unread after %.1f s: %zu of %d messages, %zu MiB; resident memory grown by %zu MiB\n",
                std::chrono::duration<double>(Clock::now() - start).count(), messages, written, queued >> 20,
                grown >> 20);
    EXPECT_LE(queued, kWsIncomingBytesMax);
    EXPECT_EQ(messages, kWsIncomingBytesMax / kWsMessageMax);
    EXPECT_EQ(ws.state.load(), kWsOpen);
    // The address sanitizer keeps freed blocks in quarantine, so only a plain build bounds this.
    if (!kAddressSanitizer) {
        EXPECT_LT(grown, size_t(160) << 20);
    }
}

TEST_F(WsTest, AMessageOfTheLimitArrivesAndOneByteMoreLosesTheConnection) {
    script([](const std::shared_ptr<FixtureConn>& c) {
        FixtureService::sendText(c, std::string(kWsMessageMax, 'a'));
        FixtureService::sendText(c, std::string(kWsMessageMax + 1, 'b'));
    });
    ASSERT_TRUE(open("/raw"));
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }, 10));
    EXPECT_EQ(ws.error(), "connection lost");
    auto got = takeAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), kWsMessageMax);
}

TEST_F(WsTest, AHugeFrameHeaderEndsTheConnectionWithoutReadingIt) {
    script([](const std::shared_ptr<FixtureConn>& c) {
        // A text frame that announces 2^62 bytes.
        std::string head = {char(0x81), char(127), char(0x40), 0, 0, 0, 0, 0, 0, 0};
        FixtureService::sendRaw(c, head + "xxxx");
    });
    ASSERT_TRUE(open("/raw"));
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }));
    EXPECT_EQ(ws.error(), "connection lost");
}

TEST_F(WsTest, CloseSendsNormalClosureAndReportsNothing) {
    script([](const std::shared_ptr<FixtureConn>&) {});
    ASSERT_TRUE(open("/raw"));
    ws.close();
    EXPECT_EQ(ws.state.load(), kWsIdle);
    EXPECT_EQ(ws.error(), "");
    ASSERT_TRUE(waitUntil([&] { return service.call([&] { return service.lastCloseCode; }) == 1000; }));
}

TEST_F(WsTest, ConnectOnAnOpenConnectionStartsAFreshOne) {
    script([](const std::shared_ptr<FixtureConn>& c) { FixtureService::sendText(c, "first"); });
    ASSERT_TRUE(open("/raw"));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(ws.mutex);
        return !ws.incoming.empty();
    }));
    script([](const std::shared_ptr<FixtureConn>&) {});
    ASSERT_TRUE(open("/raw2"));
    std::string m;
    EXPECT_FALSE(ws.poll(m));  // the old queue was emptied
    EXPECT_EQ(service.call([&] { return service.connectionsAccepted; }), 2);
}

TEST_F(WsTest, ClosingOnAServerThatNeverAnswersReturnsPromptly) {
    service.call([&] { return service.faults["/play"] = Fault::NoAnswer; });
    ws.connect("/play");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto t0 = Clock::now();
    ws.close();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000));  // its own limit is 8 s
    // Open, but the peer never finishes the close handshake: a second at most.
    script([](const std::shared_ptr<FixtureConn>& c) { FixtureService::stopReading(c); });
    ASSERT_TRUE(open("/raw"));
    t0 = Clock::now();
    ws.close();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(3500));
}

TEST_F(WsTest, WritesToAPeerThatHasGoneRaiseNoSignal) {
    // The default action of SIGPIPE ends the process: were it raised, this test would die.
    struct sigaction saved {}, plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &plain, &saved);
    script([](const std::shared_ptr<FixtureConn>&) {});
    ASSERT_TRUE(open("/raw"));
    service.call([&] {
        FixtureService::drop(conn);
        return 0;
    });
    for (int i = 0; i < 200 && ws.state.load() == kWsOpen; ++i) {
        ws.send(std::string(4096, 'x'));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(waitUntil([&] { return ws.state.load() == kWsFailed; }));
    EXPECT_EQ(ws.error(), "connection lost");
    sigaction(SIGPIPE, &saved, nullptr);
}
