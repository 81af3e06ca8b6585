// The tournaments' pictures: each key art and logo is fetched once per art version over
// HTTPS and decoded by a small pool of download threads, and the pixels become a UI image on
// the main thread. The threads touch only their job and, under the lock, the result queue; the
// pool is stopped and joined at shutdown (downloads in flight are cancelled), so no thread
// outlives what it writes to. A picture that fails in any way is remembered as -1 and not
// asked for again until its version changes. A picture whose version is replaced, or whose
// tournament leaves the list, is let go: its texture is released and its download dropped.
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

// A download decoded: the picture's RGBA pixels, or ok false.
struct ArtPicture {
    std::string key;
    bool ok = false;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

struct ArtCache {
    // Main thread only.
    std::map<std::string, int> textures;   // key -> UI image; -1 failed
    std::map<std::string, bool> requested;  // a download was started for the key
    // Makes a UI image of RGBA pixels, and lets one go; the renderer's when not set.
    std::function<int(const uint8_t* rgba, int width, int height)> upload;
    std::function<void(int image)> release;

    // Shared with the download threads, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<HttpJob> jobs;
    std::deque<ArtPicture> results;
    std::vector<std::vector<uint8_t>> spent;  // pixels already uploaded, for a thread to free
    std::atomic<bool> stopping{false};  // also the cancel flag of the requests in flight
    std::vector<std::thread> workers;
    std::atomic<int> fetching{0};  // requests in flight, for tests and the shutdown

    ArtCache() = default;
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // Queues a download of path for key, starting the pool when it is not running.
    void request(const std::string& key, const std::string& path);
    // Finished downloads of keys still wanted become images (or -1) in textures, replacing
    // (and releasing) any earlier image of the key.
    void poll();
    // Lets go of every picture that is not one of list's current ones: released, forgotten,
    // and no longer downloaded.
    void keepOnly(const std::vector<Tournament>& list);
    void letGo(int image);  // releases a UI image of the cache's (not -1)
    // Cancels what is in flight, drops what waits and joins the threads; a later request
    // starts the pool again.
    void shutdown();
    void work();  // a download thread
};
extern ArtCache artCache;

// The UI texture of a tournament's "art" or "logo"; -1 while it is missing.
int tournamentArt(const Tournament& t, const std::string& image);
// Once a frame before the connections are drained: finished art downloads become textures.
void pollArtDownloads();
// id + "/" + image name + "/" + the art version truncated to a whole number.
std::string artKey(const Tournament& t, const std::string& image);
// The body of one download: the whole answer of status 200, at most kArtBodyLimit bytes.
ArtResult httpGetJob(const HttpJob& job, const std::atomic<bool>* cancel);
// A download's picture, decoded on the thread that fetched it.
ArtPicture decodeArt(ArtResult&& download);
