// The tournaments' pictures: each key art and logo is fetched over HTTPS and decoded by a
// small pool of download threads, scaled down to what the screens can show of it, and the
// pixels become a UI image on the main thread. The threads touch only their job and, under
// the lock, the result queue; the pool is stopped and joined at shutdown (downloads in flight
// are cancelled), so no thread outlives what it writes to. A picture that fails in any way is
// remembered as -1 and not asked for again until its version changes. A picture whose version
// is replaced, or whose tournament leaves the list, is let go: its texture is released and its
// download dropped. The images held stay within a budget: when a new one would pass it, those
// shown least recently (never one shown in the last frame) are released and forgotten, and
// fetched again when they are next shown. A picture scaled down for a window that has since
// grown is fetched again at the larger size, and shown as it is until that one arrives.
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
inline constexpr size_t kArtBudgetBytes = size_t(128) << 20;  // RGBA bytes of the images held

// The largest places the screens draw the pictures, in layout units (client height / 1080):
// the tournament details fill their picture side, from kDetailsArtLeft of the 1920-unit layout
// centred in the window to its right edge and over its whole height, with the key art, and fit
// the logo into a square of kDetailsLogoSide. A card's art and logo are smaller.
inline constexpr float kDetailsArtLeft = 900, kDetailsLogoSide = 220;
// The box a picture of that name ("art" or "logo") must still cover in a window of that size.
void artCoverBox(const std::string& image, int clientW, int clientH, int& boxW, int& boxH);

struct HttpJob {
    std::string key;   // the image key
    std::string path;  // "/art/" + id + "/" + image name
    std::string host;  // where the service is, read on the main thread
    uint16_t port = 443;
    int coverW = 0, coverH = 0;  // the decoded picture is scaled down to cover this; 0: kept whole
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
    int coverW = 0, coverH = 0;  // the box it was scaled down to cover, when it was
};

// An image the cache holds: its RGBA bytes, the frame it was last asked for, the box it was
// scaled down to cover (0 x 0 when it is whole), and whether a larger one is on its way.
struct HeldArt {
    size_t bytes = 0;
    uint64_t shown = 0;
    int coverW = 0, coverH = 0;
    bool enlarging = false;
};

struct ArtCache {
    // Main thread only.
    std::map<std::string, int> textures;   // key -> UI image; -1 failed
    std::map<std::string, bool> requested;  // a download was started for the key
    std::map<std::string, HeldArt> held;    // the keys of textures with an image
    size_t heldBytes = 0;
    size_t budgetBytes = kArtBudgetBytes;
    uint64_t frame = 0;  // counts the polls, one a frame
    // Makes a UI image of RGBA pixels, and lets one go; the renderer's when not set.
    std::function<int(const uint8_t* rgba, int width, int height)> upload;
    std::function<void(int image)> release;
    // The client size the pictures are shown in; the renderer's when not set.
    std::function<void(int& width, int& height)> clientSize;

    // Shared with the download threads, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<HttpJob> jobs;
    std::deque<ArtPicture> results;
    std::vector<std::vector<uint8_t>> spent;  // pixels already uploaded, for a thread to free
    // One picture is decoded at a time: a whole 4096-pixel picture takes 64 MiB until it is
    // scaled down, and the downloads may finish together.
    std::mutex decoding;
    std::atomic<bool> stopping{false};  // also the cancel flag of the requests in flight
    std::vector<std::thread> workers;
    std::atomic<int> fetching{0};  // requests in flight, for tests and the shutdown

    ArtCache() = default;
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // Queues a download of path for key, its picture to cover coverW x coverH, starting the
    // pool when it is not running.
    void request(const std::string& key, const std::string& path, int coverW, int coverH);
    // Finished downloads of keys still wanted become images (or -1) in textures, replacing
    // (and releasing) any earlier image of the key, and making room in the budget first.
    void poll();
    // Marks key's image as shown in this frame; its texture index, or nothing when the key
    // has none.
    const int* show(const std::string& key);
    // Key's image was scaled down for a smaller window than one that now needs coverW x
    // coverH, and no larger one has been asked for yet.
    bool outgrown(const std::string& key, int coverW, int coverH) const;
    // Releases and forgets the images shown least recently, none shown in the last frame or
    // this one, until bytes more fit in the budget or none is left to release.
    void makeRoom(size_t bytes);
    // Releases key's image and forgets the key, so that it is fetched again when next shown.
    void forget(const std::string& key);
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
// A download's picture, decoded on the thread that fetched it and scaled down to cover
// coverW x coverH (0 x 0: kept whole).
ArtPicture decodeArt(ArtResult&& download, int coverW, int coverH);
