#include "presence/presence.h"

#include "presence/presence_pipe.h"

#ifndef KV_PRESENCE_APP_ID
#define KV_PRESENCE_APP_ID ""
#endif
#ifndef KV_SITE_URL
#define KV_SITE_URL ""
#endif

Presence presence;

Presence::Presence() : appId(KV_PRESENCE_APP_ID), siteUrl(KV_SITE_URL) {}

Presence::~Presence() {
    stop();
    requested = Activity{};
    lastSent = Activity{};
}

void Presence::start() {
    stop();
    worker = std::jthread([this](std::stop_token st) { presenceWorker(st, *this); });
}

void Presence::stop() {
    if (worker.joinable()) {
        worker.request_stop();
        wake.notify_all();
        cancel.raise();
        worker.join();
        cancel.lower();
    }
    pipe.close();
    sent = false;
}

void Presence::request(const Activity& a) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sameActivity(a, requested)) return;
    requested = a;
    wake.notify_all();
}

bool Presence::connect() {
    // A build without an application id has nothing the chat client could show.
    if (appId.empty()) return false;
    if (!pipe.isOpen() && !plat::ipcConnect(pipe)) return false;
    std::string reply;
    bool ok = pipeWriteFrame(pipe, cancel, 0, handshakeJson(appId)) && pipeReadFrame(pipe, cancel, reply) &&
              replyEvent(reply) == "READY";
    if (!ok) {
        pipe.close();
        sent = false;
    }
    return ok;
}

bool Presence::setActivity(const Activity& a) {
    ++nonce;
    std::string reply;
    if (!pipeWriteFrame(pipe, cancel, 1, activityMessage(a, plat::processId(), nonce, siteUrl)) ||
        !pipeReadFrame(pipe, cancel, reply))
        return false;
    return replyEvent(reply) != "ERROR";
}

namespace {
// Waits the whole interval: only a stop ends it early, a changed request does not.
void rest(Presence& p, std::stop_token& stop, std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> lock(p.mutex);
    p.wake.wait_for(lock, stop, interval, [] { return false; });
}
}  // namespace

void presenceWorker(std::stop_token stop, Presence& p) {
    while (!stop.stop_requested()) {
        if (!p.pipe.isOpen() && !p.connect()) {
            rest(p, stop, p.retryWait);
            continue;
        }
        Activity next;
        {
            std::unique_lock<std::mutex> lock(p.mutex);
            p.wake.wait(lock, stop, [&] { return !p.sent || !sameActivity(p.requested, p.lastSent); });
            next = p.requested;
        }
        if (stop.stop_requested()) return;
        if (p.setActivity(next)) {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.lastSent = next;
            p.sent = true;
        } else {
            p.pipe.close();
            p.sent = false;
        }
        // Also after a failure: a client that refuses every activity would otherwise be
        // sent a handshake and the same message again in a tight loop.
        rest(p, stop, p.restWait);
    }
}

void startPresence() { presence.start(); }
