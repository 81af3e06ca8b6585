// One WebSocket connection to the online service, carrying the JSON messages as UTF-8 text.
// A receive thread opens the connection and fills `incoming`; a send thread empties
// `outgoing`. The main thread starts and closes connections, queues messages and takes the
// received ones once a frame; it never waits on the network: a closed connection finishes its
// close handshake on its own threads, which are joined once they have ended. Nothing here
// retries: reconnecting is the caller's decision.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/websocket.h"

enum WsState : int32_t {
    kWsIdle = 0,        // no connection
    kWsConnecting = 1,  // the receive thread is opening it
    kWsOpen = 2,
    kWsFailed = 3,      // lastError says why
};

inline constexpr size_t kWsIncomingMax = 2000;
// What the unread messages may hold together: a service that sends faster than the frames take
// its messages cannot make the queue grow past this.
inline constexpr size_t kWsIncomingBytesMax = size_t(16) << 20;
inline constexpr size_t kWsOutgoingMax = 400;
inline constexpr size_t kWsMessageMax = size_t(4) << 20;  // a longer message loses the connection
inline constexpr size_t kWsErrorMax = 95;

// One connection's socket and threads. Once closed it touches its client no more (every
// access is under the client's lock and tests stopped first); its threads end by themselves
// when the service answers the close frame, or when the wait for that answer runs out.
struct WsLink {
    std::unique_ptr<plat::WebSocket> socket;
    std::thread receiver;          // joined by the main thread once ended is set
    std::thread sender;            // started and joined by the receive thread
    std::condition_variable wake;  // wakes the send thread; waited on under the client's lock
    bool stopped = false;          // under the client's lock
    std::atomic<bool> ended{false};  // both threads have finished
};

struct WsClient {
    std::atomic<WsState> state{kWsIdle};
    std::mutex mutex;  // guards incoming, incomingBytes, outgoing, lastError and the links' stopped flags
    std::deque<std::string> incoming;  // oldest first
    size_t incomingBytes = 0;          // the bytes of incoming's messages
    std::deque<std::string> outgoing;  // oldest first
    std::string lastError;
    std::string path = "/play";  // request target; ASCII
    // The limit of each step of opening: name lookup, connect, TLS, the upgrade request and
    // its answer. Once open, receiving has no time limit.
    int stepMs = 8000;
    // Main thread only: the connection in use, and the closed ones whose threads are still
    // finishing, joined and freed by the next connect, close or poll after they have.
    std::shared_ptr<WsLink> link;
    std::vector<std::shared_ptr<WsLink>> closing;

    WsClient();
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Closes any earlier connection, then starts opening one on this path.
    void connect(const std::string& requestPath);
    // Closes the connection without waiting on the network: the close frame goes out and the
    // connection's threads finish by themselves. The state becomes idle at once, and nothing
    // of the closed connection reaches the queues or the error text any more.
    void close();
    // close, then waits until every connection closed here has ended (about a second at most,
    // for a service that never answers the close frame).
    void closeAndWait();
    // Queues a copy while the connection is open; otherwise, or with 400 waiting, drops it.
    void send(const std::string& message);
    // Moves the oldest received message into out; false when none is waiting.
    bool poll(std::string& out);
    // lastError, copied under the lock.
    std::string error();

    void run(std::shared_ptr<WsLink> l, plat::WsOpenSpec spec);  // the receive thread
    void sendLoop(std::shared_ptr<WsLink> l);                     // the send thread
    // Unless l was closed: lastError becomes "what (code)", cut to 95 characters; the state
    // becomes failed.
    void fail(const WsLink& l, const char* what, long code);
    // Joins and frees the closed connections whose threads have ended.
    void joinEnded();
};

// The lobby connection: account, friends, garages, matchmaking, tournaments, leaderboards,
// progress upload, and the race traffic of a race that has no race server.
extern WsClient lobbySocket;
// The race-server connection of one online race.
extern WsClient raceSocket;
// The ping of the chosen region, and the periodic probe of all nine (element 0 unused).
extern WsClient regionPingSocket;
extern WsClient probeSockets[10];

// Whole milliseconds of the wall clock (UTC) since 1 January 1970.
double nowMs();
