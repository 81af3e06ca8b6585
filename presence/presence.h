// Rich presence for the desktop chat client. One worker thread owns the client's socket: it
// connects, shakes hands and sends the activity the game asks for whenever it differs from
// the one the client last accepted, at most once per rest interval. The main thread only
// compares and copies under the mutex, and wakes the worker on a change.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/ipc_pipe.h"
#include "presence/activity.h"

struct Presence {
    std::jthread worker;
    std::mutex mutex;                  // guards requested and lastSent
    std::condition_variable_any wake;  // a changed request or a stop
    Activity requested;                // written by the main thread only when it changes
    Activity lastSent;                 // what the client accepted on this connection
    bool sent = false;                 // lastSent is valid for this connection (worker only)
    plat::IpcPipe pipe;                // worker only
    int32_t nonce = 0;                 // activity messages sent this run, never reset
    plat::IpcCancel cancel;            // ends the worker's blocked socket calls at shutdown

    // Build settings: the application id registered with the chat client and the download
    // site's home address for the button.
    std::string appId;
    std::string siteUrl;
    // The pause after a failed connect and the rest after each message; tests shorten them.
    std::chrono::milliseconds retryWait{15000};
    std::chrono::milliseconds restWait{4000};

    Presence();
    ~Presence();
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // Starts the worker (stopping a running one first).
    void start();
    // Stops the worker, cancelling its blocked socket calls, joins it and closes the socket.
    void stop();
    // Main thread: stores the activity and wakes the worker, only when it changed.
    void request(const Activity& a);
    // Worker: opens the socket when none is open and shakes hands; closes it on failure.
    // Always false, without touching a socket, while appId is empty.
    bool connect();
    // Worker: sends one activity message; false on a failed write or read or a refusal.
    bool setActivity(const Activity& a);
};
extern Presence presence;

void presenceWorker(std::stop_token stop, Presence& p);

// Starts the global worker; without it the requests are stored but never sent.
void startPresence();
// Once per frame: hands the global worker the activity texts of the game's current state.
void updatePresence();
