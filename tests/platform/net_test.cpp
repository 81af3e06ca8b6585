#include "platform/net.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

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

namespace {
namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// A self-signed certificate for "localhost", written where the client can trust it.
struct TestCert {
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    X509* cert = X509_new();
    // One file per process: ctest runs the cases of this binary side by side.
    std::string caFile = std::string(::testing::TempDir()) + "kv_net_test_ca_" + std::to_string(getpid()) + ".pem";

    TestCert() {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)"localhost", -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(cert, key, EVP_sha256());
        FILE* f = std::fopen(caFile.c_str(), "wb");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    ~TestCert() {
        X509_free(cert);
        EVP_PKEY_free(key);
        std::remove(caFile.c_str());
    }
};

const TestCert& testCert() {
    static TestCert c;
    return c;
}

// Serves one canned answer over TLS on loopback, optionally behind a CONNECT tunnel; gives up
// after a few seconds so a failing client never hangs the test.
struct TlsServer {
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    tcp::socket socket{ioc};
    std::optional<ssl::stream<tcp::socket&>> stream;
    boost::beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::request_parser<http::empty_body> connectRequest;
    std::string answer, tunnelTarget;
    bool proxy = false;
    std::thread thread;

    explicit TlsServer(std::string canned, bool asProxy = false) : answer(std::move(canned)), proxy(asProxy) {
        SSL_CTX_use_certificate(tls.native_handle(), testCert().cert);
        SSL_CTX_use_PrivateKey(tls.native_handle(), testCert().key);
        acceptor.async_accept(socket, [this](error_code ec) {
            if (ec) return;
            if (proxy) readConnect(); else handshake();
        });
        thread = std::thread([this] { ioc.run_for(std::chrono::seconds(5)); });
    }
    ~TlsServer() { thread.join(); }
    uint16_t port() const { return acceptor.local_endpoint().port(); }

    void readConnect() {
        http::async_read_header(socket, buffer, connectRequest, [this](error_code ec, size_t) {
            if (ec) return;
            tunnelTarget = std::string(connectRequest.get().target());
            static const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
            asio::async_write(socket, asio::buffer(ok), [this](error_code e, size_t) {
                if (!e) handshake();
            });
        });
    }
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

struct Net : ::testing::Test {
    void SetUp() override {
        unsetenv("https_proxy");
        unsetenv("HTTPS_PROXY");
    }
};

plat::HttpsGet getFrom(const TlsServer& s, uint32_t length, std::string range = {}) {
    plat::HttpsGet g;
    g.host = "localhost";
    g.port = s.port();
    g.path = "/downloads/update-v1.bin";
    g.userAgent = "Kestrelvox/1";
    g.range = std::move(range);
    g.length = length;
    g.caFile = testCert().caFile;
    return g;
}
}  // namespace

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
        get.onRead = [&](uint32_t n) { counted += n; };
        uint8_t body[8] = {};
        std::string err;
        EXPECT_EQ(plat::httpsGetExact(get, body, err), c.ok) << c.what << ": " << err;
        if (c.ok) {
            EXPECT_EQ(std::string((const char*)body, c.length), c.range.empty() ? "hello" : "llo") << c.what;
            EXPECT_EQ(counted, c.length) << c.what;
        }
    }
}

TEST_F(Net, RequestCarriesTheHeadersAndRange) {
    TlsServer server("HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nllo");
    uint8_t body[3];
    std::string err;
    ASSERT_TRUE(plat::httpsGetExact(getFrom(server, 3, "bytes=2-4"), body, err)) << err;
    server.thread.join();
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
    std::string proxy = "http://user@127.0.0.1:" + std::to_string(server.port()) + "/";
    setenv("https_proxy", proxy.c_str(), 1);
    auto get = getFrom(server, 5);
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
    get.cancel = &cancel;
    uint8_t body[5];
    std::string err;
    EXPECT_FALSE(plat::httpsGetExact(get, body, err));
}

TEST_F(Net, CancelStopsAWaitWellBeforeItsTimeOut) {
    asio::io_context ioc;
    tcp::acceptor silent(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));  // never answers
    std::atomic<bool> cancel{false};
    plat::HttpsGet get;
    get.host = "localhost";
    get.port = silent.local_endpoint().port();
    get.path = "/downloads/update-v1.bin";
    get.length = 5;
    get.caFile = testCert().caFile;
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
