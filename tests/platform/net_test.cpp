/*
 * Runs the HTTPS client against servers on loopback inside the test process, using a certificate
 * from a test authority that the request names in caFile. One server gives a fixed answer, if
 * asked behind a CONNECT tunnel; the other plays a script that can trickle or run on without end.
 * A test starts a server, aims a request at its port, makes the call on its own thread and checks
 * the result, the error text or what the server saw. The lookup tests replace nameLookup with a
 * stub that hangs, and must put getaddrinfo back for later requests.
 */
#include "platform/net.h"
#include "platform/net_link.h"
#include "tests/platform/test_ca.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Serves one canned answer over TLS on loopback, optionally behind a CONNECT tunnel; gives up
// after a few seconds so a failing client never hangs the test.
struct TlsServer {
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_server};
    // Port 0 lets the system pick a free port. The acceptor listens from here on, so a client may
    // connect as soon as the server object exists.
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    tcp::socket socket{ioc};
    // Made only once the plain socket is ready for TLS, which behind a tunnel is after the CONNECT
    // exchange. It refers to socket, so it is declared after it and destroyed before it.
    std::optional<ssl::stream<tcp::socket&>> stream;
    boost::beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::request_parser<http::empty_body> connectRequest;
    std::string answer, tunnelTarget;
    bool proxy = false;
    std::thread thread;

    explicit TlsServer(std::string canned, bool asProxy = false) : answer(std::move(canned)), proxy(asProxy) {
        SSL_CTX_use_certificate(tls.native_handle(), testCa().serverCert);
        SSL_CTX_use_PrivateKey(tls.native_handle(), testCa().serverKey);
        // Queued before the thread starts; an io_context with no work would return from run_for at
        // once.
        acceptor.async_accept(socket, [this](error_code ec) {
            if (ec) return;
            if (proxy) readConnect(); else handshake();
        });
        thread = std::thread([this] { ioc.run_for(std::chrono::seconds(5)); });
    }
    // Waits until the exchange has ended or the five seconds are over. The thread must still be
    // joinable here, or join throws and ends the process.
    ~TlsServer() { thread.join(); }
    uint16_t port() const { return acceptor.local_endpoint().port(); }

    // Plays the proxy: notes the target the client asked for, confirms the tunnel, then goes on as
    // the target itself over the same socket.
    void readConnect() {
        http::async_read_header(socket, buffer, connectRequest, [this](error_code ec, size_t) {
            if (ec) return;
            tunnelTarget = std::string(connectRequest.get().target());
            // Static, because the write is asynchronous and needs the bytes after this handler has
            // returned.
            static const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
            asio::async_write(socket, asio::buffer(ok), [this](error_code e, size_t) {
                if (!e) handshake();
            });
        });
    }
    // Each step starts the next from its completion handler on the one server thread, so no locks
    // are needed. An error starts nothing more, the context runs out of work and the thread ends.
    void handshake() {
        stream.emplace(socket, tls);
        stream->async_handshake(ssl::stream_base::server, [this](error_code ec) {
            if (ec) return;
            http::async_read(*stream, buffer, request, [this](error_code e, size_t) {
                if (e) return;
                asio::async_write(*stream, asio::buffer(answer), [this](error_code, size_t) {
                    // A clean TLS close, so a body that runs to the end of the connection is whole.
                    stream->async_shutdown([this](error_code) {
                        error_code ignored;
                        socket.close(ignored);
                    });
                });
            });
        });
    }
};

// A proxy set in the environment would draw the requests away from the test's own servers, so each
// test starts with none.
struct Net : ::testing::Test {
    void SetUp() override {
        unsetenv("https_proxy");
        unsetenv("HTTPS_PROXY");
    }
};

plat::HttpsGet getFrom(const TlsServer& s, uint32_t length, std::string range = {}) {
    plat::HttpsGet g;
    // The test certificate names localhost, so this host passes the name check where the bare
    // address would not.
    g.host = "localhost";
    g.port = s.port();
    g.path = "/downloads/update-v1.bin";
    g.userAgent = "Kestrelvox/1";
    g.range = std::move(range);
    g.length = length;
    g.caFile = testCa().caFile;
    return g;
}
}  // namespace

// The length is exact: "hello" passes for 5 and fails for 4, however the body is framed. A request
// with a range needs status 206, so a 200 with the right five bytes is still refused.
TEST_F(Net, OnlyTheExpectedStatusAndExactBodyCount) {
    struct Case {
        const char* what;
        std::string answer;
        std::string range;
        uint32_t length;
        bool ok;
    };
    const Case cases[] = {
        {"exact body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "", 5, true},
        {"body one byte longer", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "", 4, false},
        {"body shorter", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nhel", "", 5, false},
        {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", "", 5,
         true},
        {"body to the end of the connection", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello", "", 5, true},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: https://localhost/x\r\nContent-Length: 0\r\n\r\n", "", 5, false},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nhello", "", 5, false},
        {"range answered with the whole file", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "bytes=0-4", 5,
         false},
        {"range answered", "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nllo", "bytes=2-4", 3, true},
    };
    for (const Case& c : cases) {
        TlsServer server(c.answer);
        auto get = getFrom(server, c.length, c.range);
        uint32_t counted = 0;
        // The reported counts must add up to the body alone. For the chunked case that is 3 + 2 =
        // 5, without headers or chunk sizes.
        get.onRead = [&](uint32_t n) { counted += n; };
        uint8_t body[8] = {};
        std::string err;
        EXPECT_EQ(plat::httpsGetExact(get, body, err), c.ok) << c.what << ": " << err;
        if (c.ok) {
            // Bytes 2 to 4 of "hello", counted from zero, are "llo".
            EXPECT_EQ(std::string((const char*)body, c.length), c.range.empty() ? "hello" : "llo") << c.what;
            EXPECT_EQ(counted, c.length) << c.what;
        }
    }
}

TEST_F(Net, AWholeBodyWithinItsLimit) {
    struct Case {
        const char* what;
        std::string answer;
        bool ok;
        const char* body;
    };
    const Case cases[] = {
        {"sized body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello"},
        {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", true,
         "hello"},
        {"body to the end of the connection", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello", true, "hello"},
        {"body exactly at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n12345678", true, "12345678"},
        {"body one byte over", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n123456789", false, ""},
        {"unsized body over", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n123456789", false, ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nhello", false, ""},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
    };
    for (const Case& c : cases) {
        TlsServer server(c.answer);
        auto get = getFrom(server, 0);
        // Below the five seconds the server runs for, so the client's own limit comes first.
        get.deadlineMs = 4000;
        // The old text must be gone even after a failure, where the expected body is empty. With
        // the limit of 8 used below, eight bytes pass and nine do not.
        std::string body = "left over", err;
        EXPECT_EQ(plat::httpsGetBody(get, 8, body, err), c.ok) << c.what << ": " << err;
        EXPECT_EQ(body, c.body) << c.what;
    }
}

TEST_F(Net, RequestCarriesTheHeadersAndRange) {
    TlsServer server("HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nllo");
    uint8_t body[3];
    std::string err;
    ASSERT_TRUE(plat::httpsGetExact(getFrom(server, 3, "bytes=2-4"), body, err)) << err;
    // The server thread fills in request, so it has to end before the test reads it.
    server.thread.join();
    // An empty thread takes the joined one's place, so that the destructor again has something to
    // join.
    server.thread = std::thread([] {});
    EXPECT_EQ(server.request.method(), http::verb::get);
    EXPECT_EQ(server.request.target(), "/downloads/update-v1.bin");
    EXPECT_EQ(server.request[http::field::host], "localhost");
    EXPECT_EQ(server.request[http::field::user_agent], "Kestrelvox/1");
    EXPECT_EQ(server.request[http::field::cache_control], "no-cache");
    EXPECT_EQ(server.request[http::field::accept_encoding], "identity");
    EXPECT_EQ(server.request[http::field::range], "bytes=2-4");
}

TEST_F(Net, CertificateAndHostNameAreChecked) {
    {
        // Both servers here would give a good answer, so the failures come from the certificate:
        // first the name does not match, then its issuer is unknown.
        TlsServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        auto get = getFrom(server, 5);
        get.host = "127.0.0.1";  // the certificate names localhost only
        uint8_t body[5];
        std::string err;
        EXPECT_FALSE(plat::httpsGetExact(get, body, err));
    }
    {
        TlsServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        auto get = getFrom(server, 5);
        get.caFile.clear();  // the system does not trust our test certificate
        uint8_t body[5];
        std::string err;
        EXPECT_FALSE(plat::httpsGetExact(get, body, err));
    }
}

TEST_F(Net, HttpsProxyTunnelIsUsed) {
    TlsServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true);
    // The user name and the closing slash are there to be parsed off; the client must still find
    // the address and port between them.
    std::string proxy = "http://user@127.0.0.1:" + std::to_string(server.port()) + "/";
    setenv("https_proxy", proxy.c_str(), 1);
    auto get = getFrom(server, 5);
    // The request names port 443 while the server listens on another, so the answer has to come
    // through the proxy, and the tunnel target must carry the requested port.
    get.port = 443;
    uint8_t body[5];
    std::string err;
    EXPECT_TRUE(plat::httpsGetExact(get, body, err)) << err;
    unsetenv("https_proxy");
    server.thread.join();
    server.thread = std::thread([] {});
    EXPECT_EQ(server.tunnelTarget, "localhost:443");
}

TEST_F(Net, CancelledBeforeStartAsksNothing) {
    std::atomic<bool> cancel{true};
    plat::HttpsGet get;
    get.host = "localhost";
    get.port = 9;
    get.length = 5;
    // The flag is already set on entry. No server is started, as the call has only to return
    // false.
    get.cancel = &cancel;
    uint8_t body[5];
    std::string err;
    EXPECT_FALSE(plat::httpsGetExact(get, body, err));
}

TEST_F(Net, CancelStopsAWaitWellBeforeItsTimeOut) {
    asio::io_context ioc;
    // The system completes the connection from the listen queue though accept is never called, so
    // the client connects and then waits for a TLS answer that does not come.
    tcp::acceptor silent(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));  // never answers
    std::atomic<bool> cancel{false};
    plat::HttpsGet get;
    get.host = "localhost";
    get.port = silent.local_endpoint().port();
    get.path = "/downloads/update-v1.bin";
    get.length = 5;
    get.caFile = testCa().caFile;
    // Both limits are far above the five seconds checked at the end, so an early return can only
    // be due to the flag set after 100 ms.
    get.connectMs = get.receiveMs = 20000;
    get.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    uint8_t body[5];
    std::string err;
    EXPECT_FALSE(plat::httpsGetExact(get, body, err));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

namespace {
// A TLS server on its own thread that reads one request and then plays a script of writes,
// for servers that trickle or never end what they send. Writes stop when the client is gone.
struct ScriptedServer {
    using Script = std::function<void(ssl::stream<tcp::socket>&, const std::atomic<bool>& stop)>;
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    // Set by the test or the destructor, and read by the accept loop and the script on the server
    // thread.
    std::atomic<bool> stop{false};
    // Bytes of completed writes; atomic because the server thread adds to it while the test may
    // read it.
    std::atomic<size_t> sent{0};
    std::thread thread;

    explicit ScriptedServer(Script script) {
        SSL_CTX_use_certificate(tls.native_handle(), testCa().serverCert);
        SSL_CTX_use_PrivateKey(tls.native_handle(), testCa().serverKey);
        // A blocking accept would not notice stop, and the destructor would wait for ever if no
        // client came. The loop below looks every 5 ms instead.
        acceptor.non_blocking(true);
        thread = std::thread([this, script] {
            tcp::socket socket(ioc);
            error_code ec;
            while (!stop) {
                acceptor.accept(socket, ec);
                if (!ec) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (stop) return;
            // The stream takes over the socket, so the connection closes when the script returns,
            // without a TLS close.
            ssl::stream<tcp::socket> s(std::move(socket), tls);
            s.handshake(ssl::stream_base::server, ec);
            beast::flat_buffer b;
            http::request<http::empty_body> request;
            if (!ec) http::read(s, b, request, ec);
            if (!ec) script(s, stop);
        });
    }
    ~ScriptedServer() {
        // Must come before the join: a script that loops until stop would otherwise end only when
        // the client goes away.
        stop = true;
        thread.join();
    }
    uint16_t port() const { return acceptor.local_endpoint().port(); }
    // One piece; false once the client has gone.
    bool put(ssl::stream<tcp::socket>& s, const std::string& bytes) {
        error_code ec;
        asio::write(s, asio::buffer(bytes), ec);
        if (!ec) sent += bytes.size();
        return !ec;
    }
};

// Takes just a port, for tests with a scripted server or with no server at all.
plat::HttpsGet getFromPort(uint16_t port, uint32_t length) {
    plat::HttpsGet g;
    g.host = "localhost";
    g.port = port;
    g.path = "/downloads/update-v1.bin";
    g.userAgent = "Kestrelvox/1";
    g.length = length;
    g.caFile = testCa().caFile;
    return g;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Stands in for a DNS server that never answers: blocks until the test lets it go.
std::mutex silentMutex;
std::condition_variable silentWake;
bool silentReleased = false;
// Has the signature of getaddrinfo so that it can stand in for it. It ends as a temporary failure
// with no result list, either when released or after 30 seconds, so an abandoned lookup thread
// does not stay for good.
int silentLookup(const char*, const char*, const addrinfo*, addrinfo** result) {
    std::unique_lock<std::mutex> lock(silentMutex);
    // The condition ignores false wake-ups and returns at once if the release came before the
    // wait.
    silentWake.wait_for(lock, std::chrono::seconds(30), [] { return silentReleased; });
    *result = nullptr;
    return EAI_AGAIN;
}
}  // namespace

TEST_F(Net, ATrickledBodyEndsAtTheRequestDeadline) {
    ScriptedServer server([&](ssl::stream<tcp::socket>& s, const std::atomic<bool>& stop) {
        // Promises 152 bytes and then sends one every 100 ms, so no single wait is long but the
        // whole body is.
        if (!server.put(s, "HTTP/1.1 200 OK\r\nContent-Length: 152\r\n\r\n")) return;
        while (!stop && server.put(s, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    auto get = getFromPort(server.port(), 152);
    get.receiveMs = 1000;  // every single byte arrives well inside this
    // Only about a dozen of the bytes can arrive before this, and each new one must not push the
    // deadline back.
    get.deadlineMs = 1200;
    std::vector<uint8_t> body(152);
    std::string err;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::httpsGetExact(get, body.data(), err));
    EXPECT_EQ(err, "the request took too long");
    EXPECT_LT(secondsSince(t0), 5.0);  // the trickle alone would take 15 s

    // Without a deadline of its own a request still has one: the set-up, one receive wait and
    // the body at 4 KB/s. The manifest fetch gets a few seconds, not minutes.
    plat::HttpsGet manifest = getFromPort(443, 152);
    // At 4 KB/s the 152 bytes add less than 40 ms, so nearly the whole limit is the set-up and
    // this one wait.
    manifest.receiveMs = 2500;
    EXPECT_LT(plat::defaultDeadlineMs(manifest), 15000);
}

// Each opening stops inside a line whose end never comes, so the client must limit the line
// itself. In the trailer case the five body bytes have already arrived, and the request still
// fails.
TEST_F(Net, EndlessHeadersChunkExtensionsAndTrailersAreCutOff) {
    struct Case {
        const char* what;
        std::string opening;  // then 'x' for ever
        const char* error;
    } cases[] = {
        {"header line", "HTTP/1.1 200 OK\r\nX-Long: ", "answer header too long"},
        {"chunk extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;", "chunk header or trailer too long"},
        {"trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Trailer: ",
         "chunk header or trailer too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server([&](ssl::stream<tcp::socket>& s, const std::atomic<bool>& stop) {
            if (!server.put(s, c.opening)) return;
            std::string more(16384, 'x');
            // The cap of 256 MB ends the flood even if the client kept reading.
            while (!stop && server.sent < (size_t(256) << 20) && server.put(s, more)) {
            }
        });
        auto get = getFromPort(server.port(), 5);
        std::vector<uint8_t> body(5);
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(plat::httpsGetExact(get, body.data(), err));
        EXPECT_EQ(err, c.error);
        EXPECT_LT(secondsSince(t0), 5.0);
        // The server is stopped and joined first, so that sent no longer changes when it is
        // compared.
        server.stop = true;
        server.thread.join();
        server.thread = std::thread([] {});
        // What the client took before it gave up stays near its limit (the rest sat in
        // socket buffers).
        EXPECT_LT(server.sent.load(), size_t(16) << 20);
    }
}

TEST_F(Net, ASilentNameLookupHonoursItsLimitAndTheCancelFlag) {
    // The flag may still be set from an earlier test, and the stub would then answer at once
    // instead of hanging.
    silentReleased = false;
    plat::net::nameLookup = &silentLookup;
    {
        auto get = getFromPort(443, 5);
        get.host = "update.invalid";
        get.resolveMs = 300;
        std::vector<uint8_t> body(5);
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(plat::httpsGetExact(get, body.data(), err));
        EXPECT_EQ(err, "name resolution timed out");
        EXPECT_LT(secondsSince(t0), 3.0);  // the lookup itself would hold it for 30 s
    }
    {
        std::atomic<bool> cancel{false};
        auto get = getFromPort(443, 5);
        get.host = "update.invalid";
        // Far above the three seconds allowed, so that here the flag has to end the wait and not
        // the limit.
        get.resolveMs = 20000;
        get.cancel = &cancel;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancel = true;
        });
        std::vector<uint8_t> body(5);
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(plat::httpsGetExact(get, body.data(), err));
        canceller.join();
        EXPECT_EQ(err, "cancelled");
        EXPECT_LT(secondsSince(t0), 3.0);
    }
    plat::net::nameLookup = &::getaddrinfo;
    {
        // Changed under the mutex, so a lookup that has just checked the flag and is about to
        // sleep cannot miss the wake-up. Without the release the abandoned lookups would stay in
        // the stub for up to 30 seconds.
        std::lock_guard<std::mutex> lock(silentMutex);
        silentReleased = true;
    }
    silentWake.notify_all();
}

// A resolver that never answers keeps each lookup thread until it gives up by itself; only a
// few such threads are left waiting at once, and further lookups fail at once, as timed out,
// until they have ended.
TEST_F(Net, LookupsLeftWaitingOnASilentResolverAreBounded) {
    // Static, so the lambda below can use it without a capture, and so it outlives the lookup
    // threads that count it down.
    static std::atomic<int> waiting{0};
    auto t0 = std::chrono::steady_clock::now();
    // A lookup still left from before would take one of the few places and make the counts below
    // come out wrong.
    while (plat::net::lookupsLeftWaiting() > 0 && secondsSince(t0) < 10)  // an earlier test's, let go
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(plat::net::lookupsLeftWaiting(), 0);
    silentReleased = false;
    plat::net::nameLookup = [](const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
        waiting += 1;
        int rc = silentLookup(host, service, hints, result);
        waiting -= 1;
        return rc;
    };
    asio::io_context ioc;
    int timedOut = 0, refused = 0;
    // The lookups run one after another. Each of the first ones waits its 20 ms and leaves a
    // thread behind; once kLookupsLeftWaitingMax are left, the rest are refused.
    for (int i = 0; i < 40; ++i) {
        plat::net::Waiter w{ioc};
        std::vector<tcp::endpoint> found;
        plat::net::LinkError e;
        EXPECT_FALSE(plat::net::lookUp("update.invalid", "443", 20, w, found, e));
        EXPECT_TRUE(e.timedOut);
        // Both kinds set timedOut, so the text is what tells a lookup that waited from one that
        // was refused. Each comparison adds 0 or 1.
        timedOut += e.text == "name resolution timed out";
        refused += e.text == "no answer in time";
    }
    EXPECT_EQ(timedOut, plat::net::kLookupsLeftWaitingMax);
    EXPECT_EQ(refused, 40 - plat::net::kLookupsLeftWaitingMax);
    EXPECT_LE(waiting.load(), plat::net::kLookupsLeftWaitingMax);
    EXPECT_EQ(plat::net::lookupsLeftWaiting(), plat::net::kLookupsLeftWaitingMax);

    // Once the resolver answers them, lookups start again.
    {
        std::lock_guard<std::mutex> lock(silentMutex);
        silentReleased = true;
    }
    silentWake.notify_all();
    t0 = std::chrono::steady_clock::now();
    // Waits for both counts: a thread leaves waiting while still inside the stub, and may not yet
    // have been taken off the client's own count.
    while ((waiting.load() > 0 || plat::net::lookupsLeftWaiting() > 0) && secondsSince(t0) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(plat::net::lookupsLeftWaiting(), 0);
    plat::net::nameLookup = &::getaddrinfo;
    plat::net::Waiter w{ioc};
    std::vector<tcp::endpoint> found;
    plat::net::LinkError e;
    // A real lookup that succeeds shows that the places were given back and the refusals do not
    // last.
    EXPECT_TRUE(plat::net::lookUp("localhost", "443", 5000, w, found, e)) << e.text;
}
