// One WebSocket connection over TLS (Boost.Beast on OpenSSL), with the certificate chain and
// the host name always verified, through the https_proxy tunnel when that is set. It carries
// text messages only and never compresses. One thread opens the connection and then receives
// on it; another may send while it does; any thread may stop it. All socket work happens on
// the receiving thread, so the two never touch the stream at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
struct WsOpenSpec {
    std::string host;
    uint16_t port = 443;
    std::string target;  // visible ASCII only; anything else is refused
    std::string userAgent;
    int resolveMs = 8000, connectMs = 8000, sendMs = 8000;
    size_t messageLimit = size_t(4) << 20;  // a longer message ends the connection
};

// The step at which opening failed, in the order the steps run.
enum class WsOpenFailure {
    None,
    Network,  // the TLS set-up (the trusted certificates) could not be made
    Reach,    // name lookup, TCP connect or proxy tunnel
    Request,  // the request target was refused
    Answer,   // TLS handshake, or no HTTP answer to the upgrade request
    Status,   // answered with a status other than 101
    Upgrade,  // 101, but not a valid WebSocket upgrade
};
struct WsOpenResult {
    WsOpenFailure failure = WsOpenFailure::None;
    long code = 0;  // the system's error code, or the HTTP status for Status
    std::string detail;
};

enum class WsEnd {
    Stopped,  // stop() was called
    Lost,     // the connection failed or the peer closed it
    TooBig,   // a message passed the limit
};

struct WebSocket {
    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Connects and upgrades; blocks the calling thread, which must then call receive. A stop
    // ends it within about 50 ms.
    bool open(const WsOpenSpec& spec, WsOpenResult& result);
    // Hands every complete text message to onText, in order, until the connection ends.
    // Binary messages are read and dropped.
    WsEnd receive(const std::function<void(std::string&& text)>& onText);
    // From another thread while receive runs: sends one text message and waits until it is
    // written (at most sendMs). False when it could not be sent; do not send again after that.
    bool send(std::string_view text);
    // From any thread, once or more: starts the close handshake (status 1000) and, when the
    // peer does not finish it within a second, drops the connection.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
}  // namespace plat
