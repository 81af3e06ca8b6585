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

// At exit the connections are closed, and have ended, before the TLS library ends: the
// library cleans up in an exit handler registered at its first use, after the connections were
// built, so their own destructors would run too late. A handler registered after that first use
// runs first. All are closed before any is waited for, so their close handshakes run together.
void closeAllAtExit() {
    WsClient* all[] = {&lobbySocket, &raceSocket, &regionPingSocket};
    for (WsClient* c : all) c->close();
    for (WsClient& p : probeSockets) p.close();
    for (WsClient* c : all) c->closeAndWait();
    for (WsClient& p : probeSockets) p.closeAndWait();
}
}  // namespace

double nowMs() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

WsClient::WsClient() = default;

// Waits for what is still running, so that no thread outlives the record. The threads end
// within about a second: the close handshake is given that long before the connection is dropped.
WsClient::~WsClient() { closeAndWait(); }

void WsClient::connect(const std::string& requestPath) {
    close();
    path = requestPath;
    {
        std::lock_guard<std::mutex> lock(mutex);
        incoming.clear();
        incomingBytes = 0;
        lastError.clear();
        state = kWsConnecting;
    }
    link = std::make_shared<WsLink>();
    link->socket = std::make_unique<plat::WebSocket>();  // the TLS library is in use from here
    static const bool closedAtExit = std::atexit(closeAllAtExit) == 0;
    (void)closedAtExit;
    ServiceAddress where = onlineService();
    plat::WsOpenSpec spec;
    spec.host = where.host;
    spec.port = where.port;
    spec.target = path;
    spec.userAgent = kOnlineUserAgent;
    spec.messageLimit = kWsMessageMax;
    spec.resolveMs = spec.connectMs = spec.sendMs = stepMs;
    link->receiver = std::thread(&WsClient::run, this, link, std::move(spec));
}

void WsClient::close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (link) link->stopped = true;
        for (std::string& m : outgoing) plat::wipeText(m);
        outgoing.clear();
        state = kWsIdle;
    }
    if (link) {
        link->wake.notify_all();
        link->socket->stop();
        closing.push_back(std::move(link));
    }
    joinEnded();
}

void WsClient::closeAndWait() {
    close();
    for (const std::shared_ptr<WsLink>& l : closing)
        if (l->receiver.joinable()) l->receiver.join();
    closing.clear();
}

void WsClient::joinEnded() {
    auto ended = [](const std::shared_ptr<WsLink>& l) {
        if (!l->ended.load()) return false;
        if (l->receiver.joinable()) l->receiver.join();
        return true;
    };
    closing.erase(std::remove_if(closing.begin(), closing.end(), ended), closing.end());
}

void WsClient::send(const std::string& message) {
    if (state.load() != kWsOpen) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (outgoing.size() < kWsOutgoingMax) outgoing.push_back(message);
    }
    if (link) link->wake.notify_one();
}

bool WsClient::poll(std::string& out) {
    if (!closing.empty()) joinEnded();
    std::lock_guard<std::mutex> lock(mutex);
    if (incoming.empty()) return false;
    out = std::move(incoming.front());
    incoming.pop_front();
    incomingBytes -= out.size();
    return true;
}

std::string WsClient::error() {
    std::lock_guard<std::mutex> lock(mutex);
    return lastError;
}

void WsClient::fail(const WsLink& l, const char* what, long code) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%ld)", what, code);
    std::lock_guard<std::mutex> lock(mutex);
    if (l.stopped) return;
    lastError.assign(text, std::min(std::strlen(text), kWsErrorMax));
    state = kWsFailed;
}

void WsClient::run(std::shared_ptr<WsLink> l, plat::WsOpenSpec spec) {
    plat::WsOpenResult result;
    bool opened = false;
    if (spec.host.empty()) {
        fail(*l, "cannot reach the server", 0);
    } else if (!l->socket->open(spec, result)) {
        fail(*l, openFailureText(result.failure, result.code), result.code);
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        opened = !l->stopped;
        if (opened) state = kWsOpen;
    }
    if (opened) {
        l->sender = std::thread(&WsClient::sendLoop, this, l);
        l->socket->receive([this, &l](std::string&& text) {
            std::lock_guard<std::mutex> lock(mutex);
            bool fits = incoming.size() < kWsIncomingMax && incomingBytes + text.size() <= kWsIncomingBytesMax;
            if (l->stopped || !fits) {
                plat::wipeText(text);  // any text may hold a token
                return;
            }
            incomingBytes += text.size();
            incoming.push_back(std::move(text));
        });
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!l->stopped) {
                lastError = "connection lost";
                state = kWsFailed;
            }
        }
        // The state changed under the lock, so the send thread sees it before it waits or is
        // woken here.
        l->wake.notify_all();
        l->sender.join();
    }
    l->ended = true;
}

void WsClient::sendLoop(std::shared_ptr<WsLink> l) {
    for (;;) {
        std::string message;
        {
            std::unique_lock<std::mutex> lock(mutex);
            l->wake.wait(lock, [&] { return l->stopped || state.load() != kWsOpen || !outgoing.empty(); });
            if (l->stopped || state.load() != kWsOpen) return;
            message = std::move(outgoing.front());
            outgoing.pop_front();
        }
        // Sign-in requests and progress carry passwords and tokens: no sent text stays in memory.
        bool sent = l->socket->send(message);
        plat::wipeText(message);
        if (!sent) return;
    }
}
