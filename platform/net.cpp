/*
 * Performs one HTTPS GET per call, reading either an exact number of bytes into the caller's
 * memory or a whole body up to a limit into a string. Both entry points build a Fetch, which opens
 * the link, sends the request and reads the answer, stopping at the first step that fails. The
 * steps share one Waiter, so they all draw on the same deadline and cancel flag, and one wire
 * buffer, which carries bytes read past the header over to the body reads.
 */
#include "platform/net.h"

#include <boost/beast/http.hpp>

#include <algorithm>
#include <limits>

#include "platform/net_link.h"

namespace plat {
namespace {
namespace http = boost::beast::http;
using namespace plat::net;

constexpr uint32_t kReadChunk = 131072;
constexpr int64_t kSlowestBytesPerSecond = 4096;

// Members are built in declaration order: tlsError must come before tls, whose initializer writes
// to it, and ioc and tls before the stream made from them. req and err are references and must
// outlive the Fetch.
struct Fetch {
    const HttpsGet& req;
    std::string& err;
    asio::io_context ioc;
    error_code tlsError;
    ssl::context tls{makeTlsContext(req.caFile, tlsError)};
    ssl::stream<tcp::socket> stream{ioc, tls};
    beast::flat_buffer buffer{kWireBufferLimit};
    Waiter wait{ioc, req.cancel};

    Fetch(const HttpsGet& r, std::string& e) : req(r), err(e) {
        int64_t ms = req.deadlineMs > 0 ? req.deadlineMs : defaultDeadlineMs(req);
        wait.deadline = Clock::now() + std::chrono::milliseconds(ms);
    }

    bool cancelled() const { return wait.cancelled(); }
    bool fail(const std::string& what, const error_code& ec = {}) {
        err = ec ? what + ": " + ec.message() : what;
        return false;
    }
    // A wait that gave up: the deadline, the cancel flag or the wait's own limit.
    bool gaveUp(const std::string& what) {
        if (cancelled()) return fail("cancelled");
        if (wait.pastDeadline()) return fail("the request took too long");
        return fail(what);
    }
    template <class Start>
    bool await(int ms, error_code& ec, Start start) {
        return wait.await(ms, ec, start, [&] { closeLink(stream); });
    }

    bool connect() {
        LinkSpec spec{req.host, req.port, req.userAgent, req.resolveMs, req.connectMs, req.sendMs, req.cancel};
        LinkError e;
        if (openLink(stream, buffer, spec, tlsError, wait, e)) return true;
        if (e.timedOut && wait.pastDeadline()) return fail("the request took too long");
        return fail(e.text);
    }

    bool send() {
        http::request<http::empty_body> get{http::verb::get, req.path, 11};
        get.set(http::field::host, req.host);
        get.set(http::field::user_agent, req.userAgent);
        get.set(http::field::cache_control, "no-cache");
        // Lengths and limits are counted on the bytes as sent, so the server is asked not to
        // compress them.
        get.set(http::field::accept_encoding, "identity");
        if (!req.range.empty()) get.set(http::field::range, req.range);
        error_code ec;
        if (!await(req.sendMs, ec, [&](auto h) { http::async_write(stream, get, h); }))
            return gaveUp("cannot send the request");
        if (ec) return fail("cannot send the request", ec);
        return true;
    }

    static bool overLimit(const error_code& ec) {
        return ec == http::error::buffer_overflow || ec == http::error::header_limit;
    }

    // One read of at most size body bytes into to; the count that arrived.
    bool readSome(http::response_parser<http::buffer_body>& parser, uint8_t* to, size_t size, size_t& got) {
        auto& body = parser.get().body();
        body.data = to;
        body.size = size;
        error_code ec;
        if (!await(req.receiveMs, ec, [&](auto h) { http::async_read_some(stream, buffer, parser, h); }))
            return gaveUp("receive timed out");
        // The parser leaves the unused space in body.size: of 1000 bytes offered with 300 left
        // over, 700 arrived.
        got = size - body.size;
        // need_buffer only says that the offered space is full, which is the normal end of a read
        // here.
        if (ec == http::error::need_buffer) ec = {};
        if (overLimit(ec)) return fail("chunk header or trailer too long");
        // A peer that closes right after a complete body is no failure; the same error before the
        // parser is done is.
        if (ec && !(parser.is_done() && (ec == http::error::end_of_stream || ec == asio::error::eof)))
            return fail("receive failed", ec);
        return true;
    }

    bool readHeader(http::response_parser<http::buffer_body>& parser) {
        // Beast's default body limit would refuse large answers, so it is lifted before the header
        // is parsed; receive and receiveAll count the bytes themselves.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        parser.header_limit(kWireBufferLimit / 2);
        error_code ec;
        if (!await(req.receiveMs, ec, [&](auto h) { http::async_read_header(stream, buffer, parser, h); }))
            return gaveUp("no answer in time");
        if (overLimit(ec)) return fail("answer header too long");
        if (ec) return fail("no answer", ec);
        // A 200 answer to a range request would carry the whole resource instead of the part asked
        // for, so it is refused.
        unsigned want = req.range.empty() ? 200 : 206;
        if (parser.get().result_int() != want)
            return fail("status " + std::to_string(parser.get().result_int()));
        return true;
    }

    bool receive(uint8_t* dest) {
        http::response_parser<http::buffer_body> parser;
        if (!readHeader(parser)) return false;
        uint32_t received = 0;
        while (received < req.length && !cancelled()) {
            if (parser.is_done()) return fail("body shorter than expected");
            size_t got = 0;
            // Never asks for more than is still missing: a length of 300000 allows reads of at
            // most 131072, 131072 and then 37856 bytes.
            if (!readSome(parser, dest + received, std::min(req.length - received, kReadChunk), got)) return false;
            if (got == 0 && parser.is_done()) return fail("body shorter than expected");
            received += uint32_t(got);
            if (got && req.onRead) req.onRead(uint32_t(got));
        }
        if (received < req.length) return fail("cancelled");
        // Nothing may follow the expected bytes.
        while (!parser.is_done()) {
            // With chunked encoding the closing chunk may still be unread, so reading goes on
            // until the parser is done; one byte of space is enough to reveal a surplus.
            uint8_t scratch = 0;
            size_t got = 0;
            if (!readSome(parser, &scratch, 1, got)) return false;
            if (got) return fail("body longer than expected");
        }
        return true;
    }

    // The whole body, however long the answer says it is, as long as it stays within limit.
    bool receiveAll(size_t limit, std::string& body) {
        http::response_parser<http::buffer_body> parser;
        if (!readHeader(parser)) return false;
        body.clear();
        while (!parser.is_done()) {
            if (cancelled()) return fail("cancelled");
            size_t at = body.size();
            // Leaves room for one byte past the limit, so that a longer body shows itself: with
            // limit 10 and 8 bytes held, room is 3, and an 11th byte fails the check below.
            size_t room = std::min<size_t>(kReadChunk, limit + 1 - at);
            body.resize(at + room);
            size_t got = 0;
            bool ok = readSome(parser, reinterpret_cast<uint8_t*>(body.data()) + at, room, got);
            // Cut back to what arrived before ok is looked at, so the zero filling from the first
            // resize never stays in body.
            body.resize(at + got);
            if (!ok) return false;
            if (got && req.onRead) req.onRead(uint32_t(got));
            if (body.size() > limit) return fail("body larger than " + std::to_string(limit) + " bytes");
        }
        return true;
    }
};
}  // namespace

int64_t defaultDeadlineMs(const HttpsGet& req) {
    // connectMs counts twice because the TCP connect and the TLS handshake may each take that
    // long. With the default limits this is 1500 + 4000 + 3000 = 8500 ms; the receive limit and a
    // 1048576-byte body add 15000 and 256000, giving 279500 ms.
    int64_t setUp = int64_t(req.resolveMs) + 2 * int64_t(req.connectMs) + req.sendMs;
    return setUp + req.receiveMs + int64_t(req.length) * 1000 / kSlowestBytesPerSecond;
}

bool httpsGetExact(const HttpsGet& req, uint8_t* dest, std::string& err) {
    if (!dest && req.length) return false;
    try {
        Fetch f(req, err);
        if (f.cancelled()) return f.fail("cancelled");
        bool ok = f.connect() && f.send() && f.receive(dest);
        closeLink(f.stream);
        return ok;
    } catch (const std::exception& e) {
        err = e.what();
        return false;
    }
}

bool httpsGetBody(const HttpsGet& req, size_t limit, std::string& body, std::string& err) {
    body.clear();
    try {
        Fetch f(req, err);
        if (f.cancelled()) return f.fail("cancelled");
        bool ok = f.connect() && f.send() && f.receiveAll(limit, body);
        closeLink(f.stream);
        // A failure midway can leave part of the body behind.
        if (!ok) body.clear();
        return ok;
    } catch (const std::exception& e) {
        err = e.what();
        body.clear();
        return false;
    }
}
}  // namespace plat
