/*
 * Drives one TLS WebSocket from a single asio context. open makes the TLS context, the link and
 * the upgrade one after the other, and receive then runs the context with a read that renews
 * itself after each message. send and stop leave the stream alone: they post their work to the
 * context, and send sleeps on a condition variable until its job is finished or receive has ended.
 * open has to succeed before receive reads anything, as opened gates reading, writing and closing
 * alike.
 */
#include "platform/websocket.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/net_link.h"
#include "platform/password_hash.h"

namespace plat {
namespace {
using namespace plat::net;
namespace websocket = boost::beast::websocket;

constexpr int kCloseWaitMs = 1000;

// Blanks, CR and LF fall outside 0x21 to 0x7E, so a string that passes cannot end the request line
// or a header field early.
bool visibleAscii(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

// One message waiting for the receiving thread to write it.
struct SendJob {
    // The write reads straight from this string, so the job has to live until the write completes.
    std::string text;
    bool done = false, ok = false;
};
}  // namespace

// ioc comes first so that it is destroyed last: the stream and the timer refer to it.
struct WebSocket::Impl {
    asio::io_context ioc;
    // Made by open() on the receiving thread: loading the trusted certificates takes a few
    // milliseconds that the main thread, which only starts the connection, does not wait for.
    error_code tlsError;
    std::optional<ssl::context> tls;
    std::optional<websocket::stream<ssl::stream<tcp::socket>>> stream;
    beast::flat_buffer buffer;  // reused for every message
    asio::steady_timer closeTimer{ioc};
    std::atomic<bool> stopFlag{false};
    int sendMs = 8000;
    // Touched on the receiving thread only.
    bool opened = false, closing = false, readEnded = false;
    WsEnd end = WsEnd::Lost;
    // Between the sending thread and the receiving thread.
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m. Once set, nothing runs posted jobs any more, so senders give up.
    bool ended = false;

    // Runs on the receiving thread. The closing flag lets repeated stops start only one close
    // handshake.
    void beginClose() {
        if (!opened || closing) return;
        closing = true;
        closeTimer.expires_after(std::chrono::milliseconds(kCloseWaitMs));
        closeTimer.async_wait([this](error_code ec) {
            // A cancelled wait arrives with an error; only a real expiry drops the link.
            if (!ec) closeLink(stream->next_layer());
        });
        stream->async_close(websocket::close_code::normal, [this](error_code) {
            closeTimer.cancel();
            closeLink(stream->next_layer());
        });
    }

    // Wipes the text before the sender is woken. done and ok change under m, so the waiting sender
    // cannot miss them.
    void finishJob(const std::shared_ptr<SendJob>& job, bool ok) {
        plat::wipeBytes(job->text.data(), job->text.size());
        std::lock_guard<std::mutex> lock(m);
        job->done = true;
        job->ok = ok;
        cv.notify_all();
    }

    // Reads one message, hands it over and starts the next read. onText is held by reference, so
    // it must outlive the context's run; receive's own argument does.
    void readNext(const std::function<void(std::string&&)>& onText) {
        stream->async_read(buffer, [this, &onText](error_code ec, size_t) {
            if (ec) {
                readEnded = true;
                // A stop makes the pending read fail too, so the flag is tested before the error.
                if (stopFlag) end = WsEnd::Stopped;
                else if (ec == websocket::error::message_too_big) end = WsEnd::TooBig;
                else end = WsEnd::Lost;
                // A timer left pending would keep run() from returning until it expired.
                closeTimer.cancel();
                closeLink(stream->next_layer());
                return;
            }
            if (stream->got_text()) onText(beast::buffers_to_string(buffer.data()));
            // The bytes may have held a token: nothing of them stays behind in the buffer.
            plat::wipeBytes(buffer.data().data(), buffer.size());
            // Without this the next message would be appended to this one.
            buffer.consume(buffer.size());
            readNext(onText);
        });
    }
};

// The TLS library is started here, on the thread that makes the connection record, so that
// everything that ends before it at exit is ordered after its start.
WebSocket::WebSocket() : impl(std::make_unique<Impl>()) { OPENSSL_init_ssl(0, nullptr); }
// Defined here because unique_ptr needs the complete Impl to delete it.
WebSocket::~WebSocket() = default;

bool WebSocket::open(const WsOpenSpec& spec, WsOpenResult& result) {
    Impl& s = *impl;
    s.sendMs = spec.sendMs;
    // Fills the result and closes the link if a stream exists yet; the target check fails before
    // there is one.
    auto failWith = [&](WsOpenFailure f, long code, std::string detail) {
        result.failure = f;
        result.code = code;
        result.detail = std::move(detail);
        if (s.stream) closeLink(s.stream->next_layer());
        return false;
    };
    // visibleAscii refuses an empty string, so target[0] exists when it is read.
    if (!visibleAscii(spec.target) || spec.target[0] != '/' || !visibleAscii(spec.host))
        return failWith(WsOpenFailure::Request, EINVAL, "request target refused");
    try {
        s.tls.emplace(makeTlsContext({}, s.tlsError));
        s.stream.emplace(s.ioc, *s.tls);
        auto& ws = *s.stream;
        Waiter w{s.ioc, &s.stopFlag};
        LinkSpec link{spec.host, spec.port, spec.userAgent, spec.resolveMs, spec.connectMs, spec.sendMs, &s.stopFlag};
        LinkError e;
        if (!openLink(ws.next_layer(), s.buffer, link, s.tlsError, w, e)) {
            // The system's error if there is one, else ETIMEDOUT for a timeout, else 0.
            long code = e.ec ? e.ec.value() : (e.timedOut ? ETIMEDOUT : 0);
            WsOpenFailure f = e.stage == LinkStage::Setup       ? WsOpenFailure::Network
                              : e.stage == LinkStage::Handshake ? WsOpenFailure::Answer
                                                                : WsOpenFailure::Reach;
            return failWith(f, code, e.text);
        }
        // Bytes left over from setting up the link must not be taken for the start of the upgrade
        // answer.
        s.buffer.consume(s.buffer.size());
        std::string agent = spec.userAgent;
        ws.set_option(websocket::stream_base::decorator(
            [agent](websocket::request_type& r) { r.set(boost::beast::http::field::user_agent, agent); }));
        ws.read_message_max(spec.messageLimit);
        // The default port is left out of the Host field; port 8443 would give "host:8443".
        std::string hostField = spec.port == 443 ? spec.host : spec.host + ":" + std::to_string(spec.port);
        websocket::response_type answer;
        error_code ec;
        // The upgrade gets both limits together: 8000 + 8000 = 16000 ms with the defaults.
        bool answered = w.await(
            spec.connectMs + spec.sendMs, ec,
            [&](auto h) { ws.async_handshake(answer, hostField, spec.target, h); },
            [&] { closeLink(ws.next_layer()); });
        if (!answered) return failWith(WsOpenFailure::Answer, ETIMEDOUT, "no answer to the upgrade request");
        unsigned status = answer.result_int();
        // Beast reports a declined upgrade as an error as well, so the status is tested first: a
        // 403 ends as Status with code 403.
        if (ec && status != 0 && status != 101)
            return failWith(WsOpenFailure::Status, long(status), "status " + std::to_string(status));
        if (ec && status == 101) return failWith(WsOpenFailure::Upgrade, ec.value(), ec.message());
        if (ec) return failWith(WsOpenFailure::Answer, ec.value(), ec.message());
    } catch (const std::exception& ex) {
        return failWith(WsOpenFailure::Network, 0, ex.what());
    }
    s.opened = true;
    return true;
}

WsEnd WebSocket::receive(const std::function<void(std::string&&)>& onText) {
    Impl& s = *impl;
    if (s.opened) {
        try {
            // The waits in open can leave the context stopped, and run() would then return at
            // once.
            s.ioc.restart();
            s.readNext(onText);
            // A stop during open may already have had its posted beginClose run while opened was
            // false, which did nothing. The close is therefore started again here.
            if (s.stopFlag) s.beginClose();
            s.ioc.run();
        } catch (const std::exception&) {
            s.end = WsEnd::Lost;
        }
    }
    if (s.stopFlag) s.end = WsEnd::Stopped;
    std::lock_guard<std::mutex> lock(s.m);
    // Set under m even when open failed, so a sender that is waiting or about to wait sees it.
    s.ended = true;
    s.cv.notify_all();
    return s.end;
}

// The job is shared between this thread and the handlers, because a sender that times out returns
// while the write may still be using the text.
bool WebSocket::send(std::string_view text) {
    Impl& s = *impl;
    auto job = std::make_shared<SendJob>();
    job->text.assign(text);
    {
        std::lock_guard<std::mutex> lock(s.m);
        if (s.ended || s.stopFlag) {
            plat::wipeBytes(job->text.data(), job->text.size());
            return false;
        }
    }
    asio::post(s.ioc, [&s, job] {
        // Runs on the receiving thread, where these flags can be read without a lock.
        if (!s.opened || s.closing || s.readEnded) return s.finishJob(job, false);
        s.stream->text(true);
        s.stream->async_write(asio::buffer(job->text), [&s, job](error_code ec, size_t) { s.finishJob(job, !ec); });
    });
    std::unique_lock<std::mutex> lock(s.m);
    // Waiting on ended too covers a job posted after run() returned, which no handler would
    // finish. After a timeout the write may still be pending, and Beast allows one write at a
    // time.
    s.cv.wait_for(lock, std::chrono::milliseconds(std::max(s.sendMs, 1)), [&] { return job->done || s.ended; });
    return job->done && job->ok;
}

void WebSocket::stop() {
    Impl& s = *impl;
    // The flag is set before the post, so a receive that starts later still sees the stop.
    s.stopFlag = true;
    asio::post(s.ioc, [&s] { s.beginClose(); });
}
}  // namespace plat
