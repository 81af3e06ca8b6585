// One WebSocket connection to the online service, carrying the JSON messages as UTF-8 text.
// A receive thread opens the connection and fills `incoming`; a send thread empties
// `outgoing`. The main thread starts and closes connections, queues messages and takes the
// received ones once a frame; it waits on the network only inside close, which joins both
// threads. Nothing here retries: reconnecting is the caller's decision.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {
struct WebSocket;
}

enum WsState : int32_t {
    kWsIdle = 0,        // no connection
    kWsConnecting = 1,  // the receive thread is opening it
    kWsOpen = 2,
    kWsFailed = 3,      // lastError says why
};

inline constexpr size_t kWsIncomingMax = 2000;
inline constexpr size_t kWsOutgoingMax = 400;
inline constexpr size_t kWsMessageMax = size_t(4) << 20;  // a longer message loses the connection
inline constexpr size_t kWsErrorMax = 95;

struct WsClient {
    std::atomic<WsState> state{kWsIdle};
    std::atomic<uint8_t> stopRequested{0};
    std::mutex mutex;  // guards incoming, outgoing and lastError
    std::condition_variable wake;  // wakes the send thread
    std::deque<std::string> incoming;  // oldest first
    std::deque<std::string> outgoing;  // oldest first
    std::string lastError;
    std::string path = "/play";  // request target; ASCII
    // The limit of each step of opening: name lookup, connect, TLS, the upgrade request and
    // its answer. Once open, receiving has no time limit.
    int stepMs = 8000;
    std::thread receiver, sender;
    // The connection of the running threads; made and released by the main thread only, while
    // no thread of it runs.
    std::unique_ptr<plat::WebSocket> socket;

    WsClient();
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Closes any earlier connection, then starts opening one on this path.
    void connect(const std::string& requestPath);
    // Closes the connection and joins both threads; the state becomes idle.
    void close();
    // Queues a copy while the connection is open; otherwise, or with 400 waiting, drops it.
    void send(const std::string& message);
    // Moves the oldest received message into out; false when none is waiting.
    bool poll(std::string& out);
    // lastError, copied under the lock.
    std::string error();

    void run(std::string host, uint16_t port);  // the receive thread
    void sendLoop();                            // the send thread
    // lastError becomes "what (code)", cut to 95 characters; the state becomes failed.
    void fail(const char* what, long code);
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
