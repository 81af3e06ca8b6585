#include "platform/net.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace plat {
namespace {
namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr uint32_t kReadChunk = 131072;

// Runs the started operation for at most ms, looking at the cancel flag every 50 ms; on
// time-out or cancellation aborts it and drains the handlers.
bool runFor(asio::io_context& ioc, int ms, const bool& finished, const std::atomic<bool>* cancel,
            const std::function<void()>& abort) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!finished && !(cancel && cancel->load())) {
        auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        ioc.restart();
        ioc.run_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
    if (finished) return true;
    abort();
    ioc.restart();
    ioc.run();
    return false;
}

struct Proxy {
    std::string host, port;
};

// https_proxy as "[http://][user@]host[:port][/]"; the tunnel carries no credentials.
bool proxyFromEnvironment(Proxy& p) {
    const char* v = std::getenv("https_proxy");
    if (!v || !*v) v = std::getenv("HTTPS_PROXY");
    if (!v || !*v) return false;
    std::string s = v;
    if (auto scheme = s.find("://"); scheme != std::string::npos) s = s.substr(scheme + 3);
    if (auto slash = s.find('/'); slash != std::string::npos) s.resize(slash);
    if (auto at = s.rfind('@'); at != std::string::npos) s = s.substr(at + 1);
    p.port = "80";
    if (!s.empty() && s[0] == '[') {
        auto close = s.find(']');
        if (close == std::string::npos) return false;
        p.host = s.substr(1, close - 1);
        if (close + 1 < s.size() && s[close + 1] == ':') p.port = s.substr(close + 2);
    } else if (auto colon = s.rfind(':'); colon != std::string::npos) {
        p.host = s.substr(0, colon);
        p.port = s.substr(colon + 1);
    } else {
        p.host = s;
    }
    return !p.host.empty() && !p.port.empty();
}

// The TLS settings are complete before the stream is made from them: a connection copies
// some of them (the lowest protocol version) when it is created.
ssl::context makeTls(const HttpsGet& req, error_code& ec) {
    ssl::context tls{ssl::context::tls_client};
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    if (req.caFile.empty())
        tls.set_default_verify_paths(ec);
    else
        tls.load_verify_file(req.caFile, ec);
    if (!ec) tls.set_verify_mode(ssl::verify_peer, ec);
    return tls;
}

struct Fetch {
    const HttpsGet& req;
    std::string& err;
    asio::io_context ioc;
    error_code tlsError;
    ssl::context tls{makeTls(req, tlsError)};
    ssl::stream<tcp::socket> stream{ioc, tls};
    boost::beast::flat_buffer buffer;

    Fetch(const HttpsGet& r, std::string& e) : req(r), err(e) {}

    bool cancelled() const { return req.cancel && req.cancel->load(); }
    void closeSocket() {
        error_code ignored;
        stream.lowest_layer().close(ignored);
    }
    // Starts one socket operation (its handler gets the error first) and waits at most ms;
    // false on time-out, with the socket closed.
    template <class Start>
    bool await(int ms, error_code& ec, Start start) {
        bool done = false;
        start([&](error_code e, auto&&...) {
            ec = e;
            done = true;
        });
        return runFor(ioc, ms, done, req.cancel, [&] { closeSocket(); });
    }

    bool fail(const std::string& what, const error_code& ec = {}) {
        err = ec ? what + ": " + ec.message() : what;
        return false;
    }

    bool connect() {
        Proxy proxy;
        bool tunnel = proxyFromEnvironment(proxy);
        std::string host = tunnel ? proxy.host : req.host;
        std::string port = tunnel ? proxy.port : std::to_string(req.port);

        tcp::resolver resolver(ioc);
        tcp::resolver::results_type endpoints;
        error_code ec;
        bool done = false;
        resolver.async_resolve(host, port, [&](error_code e, tcp::resolver::results_type r) {
            ec = e;
            endpoints = std::move(r);
            done = true;
        });
        if (!runFor(ioc, req.resolveMs, done, req.cancel, [&] { resolver.cancel(); }))
            return fail("name resolution timed out");
        if (ec) return fail("cannot resolve " + host, ec);

        if (!await(req.connectMs, ec, [&](auto h) { asio::async_connect(stream.lowest_layer(), endpoints, h); }))
            return fail("connection timed out");
        if (ec) return fail("cannot connect to " + host, ec);
        return !tunnel || openTunnel();
    }

    bool openTunnel() {
        std::string target = req.host + ":" + std::to_string(req.port);
        std::string hello = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nUser-Agent: " +
                            req.userAgent + "\r\n\r\n";
        error_code ec;
        if (!await(req.sendMs, ec, [&](auto h) { asio::async_write(stream.next_layer(), asio::buffer(hello), h); }) ||
            ec)
            return fail("proxy did not take the request", ec);
        http::response_parser<http::empty_body> answer;
        answer.skip(true);  // a CONNECT answer has no body
        if (!await(req.connectMs, ec, [&](auto h) { http::async_read_header(stream.next_layer(), buffer, answer, h); }) ||
            ec)
            return fail("proxy did not answer", ec);
        if (answer.get().result_int() != 200) return fail("proxy refused the tunnel");
        buffer.clear();
        return true;
    }

    bool handshake() {
        if (tlsError) return fail("cannot load the trusted certificates", tlsError);
        error_code ec;
        stream.set_verify_mode(ssl::verify_peer, ec);
        if (!ec) stream.set_verify_callback(ssl::host_name_verification(req.host), ec);
        if (ec || !SSL_set_tlsext_host_name(stream.native_handle(), req.host.c_str()))
            return fail("cannot set up certificate checks", ec);
        if (!await(req.connectMs, ec, [&](auto h) { stream.async_handshake(ssl::stream_base::client, h); }))
            return fail("TLS handshake timed out");
        if (ec) return fail("TLS handshake failed", ec);
        return true;
    }

    bool send() {
        http::request<http::empty_body> get{http::verb::get, req.path, 11};
        get.set(http::field::host, req.host);
        get.set(http::field::user_agent, req.userAgent);
        get.set(http::field::cache_control, "no-cache");
        get.set(http::field::accept_encoding, "identity");
        if (!req.range.empty()) get.set(http::field::range, req.range);
        error_code ec;
        if (!await(req.sendMs, ec, [&](auto h) { http::async_write(stream, get, h); }) || ec)
            return fail("cannot send the request", ec);
        return true;
    }

    // One read of at most size body bytes into to; the count that arrived.
    bool readSome(http::response_parser<http::buffer_body>& parser, uint8_t* to, size_t size, size_t& got) {
        auto& body = parser.get().body();
        body.data = to;
        body.size = size;
        error_code ec;
        if (!await(req.receiveMs, ec, [&](auto h) { http::async_read_some(stream, buffer, parser, h); }))
            return fail("receive timed out");
        got = size - body.size;
        if (ec == http::error::need_buffer) ec = {};
        if (ec && !(parser.is_done() && (ec == http::error::end_of_stream || ec == asio::error::eof)))
            return fail("receive failed", ec);
        return true;
    }

    bool receive(uint8_t* dest) {
        http::response_parser<http::buffer_body> parser;
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        error_code ec;
        if (!await(req.receiveMs, ec, [&](auto h) { http::async_read_header(stream, buffer, parser, h); }))
            return fail("no answer in time");
        if (ec) return fail("no answer", ec);
        unsigned want = req.range.empty() ? 200 : 206;
        if (parser.get().result_int() != want)
            return fail("status " + std::to_string(parser.get().result_int()));

        uint32_t received = 0;
        while (received < req.length && !cancelled()) {
            if (parser.is_done()) return fail("body shorter than expected");
            size_t got = 0;
            if (!readSome(parser, dest + received, std::min(req.length - received, kReadChunk), got)) return false;
            if (got == 0 && parser.is_done()) return fail("body shorter than expected");
            received += uint32_t(got);
            if (got && req.onRead) req.onRead(uint32_t(got));
        }
        if (received < req.length) return fail("cancelled");
        // Nothing may follow the expected bytes.
        while (!parser.is_done()) {
            uint8_t scratch = 0;
            size_t got = 0;
            if (!readSome(parser, &scratch, 1, got)) return false;
            if (got) return fail("body longer than expected");
        }
        return true;
    }
};
}  // namespace

bool httpsGetExact(const HttpsGet& req, uint8_t* dest, std::string& err) {
    if (!dest && req.length) return false;
    try {
        Fetch f(req, err);
        if (f.cancelled()) return f.fail("cancelled");
        bool ok = f.connect() && f.handshake() && f.send() && f.receive(dest);
        f.closeSocket();
        return ok;
    } catch (const std::exception& e) {
        err = e.what();
        return false;
    }
}
}  // namespace plat
