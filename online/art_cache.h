// The tournaments' pictures: each key art and logo is fetched once per art version over
// HTTPS by a small pool of download threads and turned into a UI image on the main thread.
// The threads touch only their job and, under the lock, the result queue; the pool is
// stopped and joined at shutdown (downloads in flight are cancelled), so no thread outlives
// what it writes to. A picture that fails in any way is remembered as -1 and not asked for
// again until its version changes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Tournament;

inline constexpr size_t kArtBodyLimit = 4000000;  // a longer download is a failed one
inline constexpr int kArtWorkers = 3;
inline constexpr int kArtDeadlineMs = 20000;

struct HttpJob {
    std::string key;   // the image key
    std::string path;  // "/art/" + id + "/" + image name
    std::string host;  // where the service is, read on the main thread
    uint16_t port = 443;
};

struct ArtResult {
    std::string key;
    bool ok = false;
    std::string body;
};

struct ArtCache {
    // Main thread only.
    std::map<std::string, int> textures;   // key -> UI image; -1 failed
    std::map<std::string, bool> requested;  // a download was started for the key
    // Makes a UI image of RGBA pixels; the renderer's, or -1 without one.
    std::function<int(const uint8_t* rgba, int width, int height)> upload;

    // Shared with the download threads, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<HttpJob> jobs;
    std::deque<ArtResult> results;
    std::atomic<bool> stopping{false};  // also the cancel flag of the requests in flight
    std::vector<std::thread> workers;
    std::atomic<int> fetching{0};  // requests in flight, for tests and the shutdown

    ArtCache() = default;
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // Queues a download of path for key, starting the pool when it is not running.
    void request(const std::string& key, const std::string& path);
    // Finished downloads become images (or -1) in textures.
    void poll();
    // Cancels what is in flight, drops what waits and joins the threads; a later request
    // starts the pool again.
    void shutdown();
    void work();  // a download thread
};
extern ArtCache artCache;

// id + "/" + image name + "/" + the art version truncated to a whole number.
std::string artKey(const Tournament& t, const std::string& image);
// The body of one download: the whole answer of status 200, at most kArtBodyLimit bytes.
ArtResult httpGetJob(const HttpJob& job, const std::atomic<bool>* cancel);
