#include "online/ws_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/online_service.h"
#include "platform/password_hash.h"
#include "platform/websocket.h"

WsClient lobbySocket;
WsClient raceSocket;
WsClient regionPingSocket;
WsClient probeSockets[10];

namespace {
void wipe(std::string& s) {
    plat::wipeBytes(s.data(), s.size());
    s.clear();
}

const char* openFailureText(plat::WsOpenFailure f, long status) {
    switch (f) {
    case plat::WsOpenFailure::Network: return "network unavailable";
    case plat::WsOpenFailure::Reach: return "cannot reach the server";
    case plat::WsOpenFailure::Request: return "cannot open request";
    case plat::WsOpenFailure::Answer: return "server did not answer";
    case plat::WsOpenFailure::Status: return status == 503 ? "server full" : "server refused the connection";
    case plat::WsOpenFailure::Upgrade:
    case plat::WsOpenFailure::None: break;
    }
    return "upgrade failed";
}

// At exit the connections are closed before the TLS library ends: the library cleans up in
// an exit handler registered at its first use, after the connections were built, so their
// own destructors would run too late. A handler registered after that first use runs first.
void closeAllAtExit() {
    lobbySocket.close();
    raceSocket.close();
    regionPingSocket.close();
    for (WsClient& p : probeSockets) p.close();
}
}  // namespace

double nowMs() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

WsClient::WsClient() = default;

// Joins what is still running, so that no thread outlives the record. The threads end within
// about a second: the close handshake is given that long before the connection is dropped.
WsClient::~WsClient() { close(); }

void WsClient::connect(const std::string& requestPath) {
    close();
    path = requestPath;
    stopRequested = 0;
    state = kWsConnecting;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::string& m : outgoing) wipe(m);
        incoming.clear();
        outgoing.clear();
        lastError.clear();
    }
    socket = std::make_unique<plat::WebSocket>();  // the TLS library is in use from here
    static const bool closedAtExit = std::atexit(closeAllAtExit) == 0;
    (void)closedAtExit;
    ServiceAddress where = onlineService();
    receiver = std::thread(&WsClient::run, this, where.host, where.port);
}

void WsClient::close() {
    stopRequested = 1;
    wake.notify_all();
    if (socket) socket->stop();
    if (receiver.joinable()) receiver.join();
    if (sender.joinable()) sender.join();
    socket.reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::string& m : outgoing) wipe(m);
        outgoing.clear();
    }
    state = kWsIdle;
}

void WsClient::send(const std::string& message) {
    if (state.load() != kWsOpen) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (outgoing.size() < kWsOutgoingMax) outgoing.push_back(message);
    }
    wake.notify_one();
}

bool WsClient::poll(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex);
    if (incoming.empty()) return false;
    out = std::move(incoming.front());
    incoming.pop_front();
    return true;
}

std::string WsClient::error() {
    std::lock_guard<std::mutex> lock(mutex);
    return lastError;
}

void WsClient::fail(const char* what, long code) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%ld)", what, code);
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastError.assign(text, std::min(std::strlen(text), kWsErrorMax));
    }
    state = kWsFailed;
}

void WsClient::run(std::string host, uint16_t port) {
    plat::WsOpenSpec spec;
    spec.host = host;
    spec.port = port;
    spec.target = path;
    spec.userAgent = kOnlineUserAgent;
    spec.messageLimit = kWsMessageMax;
    spec.resolveMs = spec.connectMs = spec.sendMs = stepMs;
    plat::WsOpenResult result;
    if (host.empty()) return fail("cannot reach the server", 0);
    if (!socket->open(spec, result)) {
        if (stopRequested) {
            state = kWsIdle;
            return;
        }
        return fail(openFailureText(result.failure, result.code), result.code);
    }
    state = kWsOpen;
    sender = std::thread(&WsClient::sendLoop, this);
    socket->receive([this](std::string&& text) {
        std::lock_guard<std::mutex> lock(mutex);
        if (incoming.size() < kWsIncomingMax) incoming.push_back(std::move(text));
    });
    if (!stopRequested) {
        std::lock_guard<std::mutex> lock(mutex);
        lastError = "connection lost";
    }
    state = stopRequested ? kWsIdle : kWsFailed;
    {
        // Taken so that the send thread cannot miss the wake between its test and its wait.
        std::lock_guard<std::mutex> lock(mutex);
    }
    wake.notify_all();
}

void WsClient::sendLoop() {
    for (;;) {
        std::string message;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stopRequested || state.load() != kWsOpen || !outgoing.empty(); });
            if (stopRequested || state.load() != kWsOpen) return;
            message = std::move(outgoing.front());
            outgoing.pop_front();
        }
        // Sign-in requests and progress carry passwords and tokens: no sent text stays in memory.
        bool sent = socket->send(message);
        wipe(message);
        if (!sent) return;
    }
}
