/*
 * Brings tournament pictures from the online service to the screen without holding up the frame.
 * tournamentArt looks a picture up by key and queues a job the first time; a worker downloads and
 * decodes it, and poll turns the result into a UI image on the main thread. The emptied pixel
 * buffers travel back to the workers to be freed. The maps of textures, requests and held images
 * are used without a lock and so belong to the main thread, while jobs, results and spent are
 * touched only under the mutex.
 */
#include "online/art_cache.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "gfx/gfx.h"
#include "online/art_scale.h"
#include "online/online_service.h"
#include "online/server_values.h"
#include "online/tournament.h"
#include "platform/image.h"
#include "platform/net.h"
#include "ui/widget_draw.h"

ArtCache artCache;

namespace {
// Without a renderer the size is 0 x 0; tournamentArt then asks for no cover box and the picture
// is kept whole.
void rendererClientSize(int& width, int& height) {
    Gfx* g = uiGfx();
    width = g ? g->clientW : 0;
    height = g ? g->clientH : 0;
}

int uploadToRenderer(const uint8_t* rgba, int width, int height) {
    Gfx* g = uiGfx();
    return g ? g->addUiImage(rgba, width, height) : -1;
}

void releaseFromRenderer(int image) {
    if (Gfx* g = uiGfx()) g->releaseUiImage(image);
}

const char* const kImageNames[2] = {"art", "logo"};
bool hasImage(const Tournament& t, const std::string& image) {
    return !image.empty() && image[0] == 'a' ? t.hasArt : t.hasLogo;
}
}  // namespace

// At 1920 x 1080 the unit is 1, the art starts at 900 and the box is 1020 x 1080. At 2560 x 1080
// the centred layout starts at 320, the art at 1220, and the box is 1340 wide. Rounding up keeps
// the box from falling a pixel short.
void artCoverBox(const std::string& image, int clientW, int clientH, int& boxW, int& boxH) {
    float u = float(clientH) / 1080.0f, W = float(clientW);
    if (!image.empty() && image[0] == 'a') {
        float left = (W - 1920 * u) / 2 + kDetailsArtLeft * u;
        boxW = int(std::ceil(std::max(W - left, 1.0f)));
        boxH = clientH;
    } else {
        boxW = boxH = int(std::ceil(kDetailsLogoSide * u));
    }
}

// The version is part of the key, so a new version is a new picture: it is requested afresh, and
// keepOnly drops the old key.
std::string artKey(const Tournament& t, const std::string& image) {
    return t.id + "/" + image + "/" + std::to_string(static_cast<long long>(t.artVersion));
}

ArtResult httpGetJob(const HttpJob& job, const std::atomic<bool>* cancel) {
    plat::HttpsGet get;
    get.host = job.host;
    get.port = job.port;
    get.path = job.path;
    get.userAgent = kOnlineUserAgent;
    get.deadlineMs = kArtDeadlineMs;
    get.cancel = cancel;
    ArtResult r;
    r.key = job.key;
    std::string err;
    r.ok = plat::httpsGetBody(get, kArtBodyLimit, r.body, err) && !r.body.empty();
    if (!r.ok) r.body.clear();
    return r;
}

ArtPicture decodeArt(ArtResult&& download, int coverW, int coverH) {
    ArtPicture p;
    p.key = std::move(download.key);
    std::string err;
    p.ok = download.ok && plat::decodeImage(download.body, p.rgba, p.width, p.height, err);
    if (p.ok && coverW > 0 && coverH > 0) {
        int w = p.width, h = p.height;
        shrinkToCover(p.rgba, p.width, p.height, coverW, coverH);
        // The box is recorded only if the picture really shrank. A whole picture keeps 0 x 0,
        // which outgrown reads as having nothing larger to fetch.
        if (p.width != w || p.height != h) {
            p.rgba.shrink_to_fit();
            p.coverW = coverW;
            p.coverH = coverH;
        }
    }
    if (!p.ok) p.rgba.clear();
    download.body.clear();
    return p;
}

ArtCache::~ArtCache() { shutdown(); }

void ArtCache::request(const std::string& key, const std::string& path, int coverW, int coverH) {
    ServiceAddress where = onlineService();
    if (where.host.empty()) {
        textures[key] = -1;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(HttpJob{key, path, where.host, where.port, coverW, coverH});
    }
    // The job is queued before any thread starts, and a worker tests the queue before it sleeps,
    // so a notification sent to an empty pool loses nothing.
    wake.notify_one();
    while (workers.size() < size_t(kArtWorkers)) workers.emplace_back([this] { work(); });
}

void ArtCache::work() {
    for (;;) {
        HttpJob job;
        std::vector<std::vector<uint8_t>> uploaded;  // freed after the lock is let go
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping.load() || !jobs.empty() || !spent.empty(); });
            if (stopping.load()) return;
            uploaded.swap(spent);
            // Woken only to free pixels. Leaving the inner block unlocks the mutex before uploaded
            // is destroyed, so the freeing does not block the others.
            if (jobs.empty()) continue;
            job = std::move(jobs.front());
            jobs.pop_front();
            fetching += 1;
        }
        uploaded.clear();
        ArtResult download = httpGetJob(job, &stopping);
        // Decoded here: a large picture takes a good part of a second, which the frame has not.
        ArtPicture picture;
        {
            // A lock of its own, so the main thread and the other workers can still use the queues
            // during a long decode.
            std::lock_guard<std::mutex> one(decoding);
            picture = decodeArt(std::move(download), job.coverW, job.coverH);
        }
        std::lock_guard<std::mutex> lock(mutex);
        fetching -= 1;
        if (!stopping.load()) results.push_back(std::move(picture));
    }
}

void ArtCache::poll() {
    ++frame;
    for (;;) {
        ArtPicture p;
        {
            // Held just long enough to take one result; the upload below runs without it.
            std::lock_guard<std::mutex> lock(mutex);
            if (results.empty()) return;
            p = std::move(results.front());
            results.pop_front();
        }
        int image = -1;
        bool wanted = requested.count(p.key) > 0;  // not when let go of while on its way
        size_t bytes = size_t(p.width) * size_t(p.height) * 4;
        if (wanted && p.ok) {
            makeRoom(bytes);
            const uint8_t* rgba = p.rgba.data();
            image = upload ? upload(rgba, p.width, p.height) : uploadToRenderer(rgba, p.width, p.height);
        }
        // The pixels are freed by a download thread: handing megabytes of pages back to the
        // system takes milliseconds that the frame has not.
        if (!p.rgba.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                spent.push_back(std::move(p.rgba));
            }
            wake.notify_one();
        }
        if (!wanted) continue;
        // A larger picture that did not come leaves the smaller one shown (and not asked again).
        if (image < 0 && held.count(p.key)) continue;
        // forget also erases the key from requested, so the mark is set again below; otherwise
        // tournamentArt would queue the same download once more, even after a failure.
        forget(p.key);  // an earlier image of the key
        requested[p.key] = true;
        textures[p.key] = image;
        if (image >= 0) {
            held[p.key] = HeldArt{bytes, frame, p.coverW, p.coverH, false};  // it arrives to be shown
            heldBytes += bytes;
        }
    }
}

const int* ArtCache::show(const std::string& key) {
    auto it = textures.find(key);
    if (it == textures.end()) return nullptr;
    // This stamp is what makeRoom goes by: a picture that is not asked for in a frame starts to
    // age.
    if (auto h = held.find(key); h != held.end()) h->second.shown = frame;
    return &it->second;
}

bool ArtCache::outgrown(const std::string& key, int coverW, int coverH) const {
    auto h = held.find(key);
    if (h == held.end() || h->second.enlarging || h->second.coverW <= 0) return false;
    return coverW > h->second.coverW || coverH > h->second.coverH;
}

void ArtCache::makeRoom(size_t bytes) {
    // With 120 MiB held and 16 more arriving against a budget of 128, images go until 112 or less
    // are held. In frame 10 one last shown in frame 9 stays, and one from frame 8 may go.
    while (heldBytes + bytes > budgetBytes) {
        auto oldest = held.end();
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->second.shown + 1 < frame && (oldest == held.end() || it->second.shown < oldest->second.shown))
                oldest = it;
        if (oldest == held.end()) return;  // everything held is on screen
        // A copy of the key, because forget erases the map entry that owns it and still needs the
        // key afterwards.
        forget(std::string(oldest->first));
    }
}

void ArtCache::forget(const std::string& key) {
    if (auto it = textures.find(key); it != textures.end()) {
        letGo(it->second);
        textures.erase(it);
    }
    if (auto h = held.find(key); h != held.end()) {
        heldBytes -= h->second.bytes;
        held.erase(h);
    }
    requested.erase(key);
}

void ArtCache::letGo(int image) {
    if (image < 0) return;
    if (release) release(image);
    else releaseFromRenderer(image);
}

void ArtCache::keepOnly(const std::vector<Tournament>& list) {
    std::set<std::string> wanted;
    for (const Tournament& t : list)
        for (const char* image : kImageNames)
            if (hasImage(t, image)) wanted.insert(artKey(t, image));
    // Collected first, since forget erases from the map this loop walks.
    std::vector<std::string> gone;
    for (const auto& [key, image] : textures)
        if (!wanted.count(key)) gone.push_back(key);
    for (const std::string& key : gone) forget(key);
    // Reaches the keys that have no texture yet. A download already running is not stopped, but
    // poll finds its key missing here and drops the picture.
    std::erase_if(requested, [&](const auto& r) { return !wanted.count(r.first); });
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(jobs, [&](const HttpJob& j) { return !wanted.count(j.key); });
    std::erase_if(results, [&](ArtPicture& p) {
        if (wanted.count(p.key)) return false;
        if (!p.rgba.empty()) spent.push_back(std::move(p.rgba));
        return true;
    });
    if (!spent.empty()) wake.notify_one();
}

void ArtCache::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so a worker cannot test the flag, miss the notification and then
        // sleep for good. The flag also cancels the requests in flight.
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    // Joined with the mutex free, because each worker needs it once more to finish. Only then are
    // the queues emptied and the flag reset, so that a later request can start a new pool.
    for (std::thread& t : workers) t.join();
    workers.clear();
    std::lock_guard<std::mutex> lock(mutex);
    results.clear();
    spent.clear();
    stopping = false;
}

int tournamentArt(const Tournament& t, const std::string& image) {
    if (!hasImage(t, image)) return -1;
    std::string key = artKey(t, image);
    int w = 0, h = 0, coverW = 0, coverH = 0;
    if (artCache.clientSize) artCache.clientSize(w, h);
    else rendererClientSize(w, h);
    if (w > 0 && h > 0) artCoverBox(image, w, h, coverW, coverH);
    const int* shown = artCache.show(key);
    bool enlarge = shown && artCache.outgrown(key, coverW, coverH);
    if (enlarge) artCache.held[key].enlarging = true;
    // Looking up an unknown key adds it as false, so a first sight and a forgotten picture both
    // lead to a request. An enlargement asks again although the mark is set; its enlarging flag
    // keeps the next frames from repeating it.
    if (enlarge || !artCache.requested[key]) {
        artCache.requested[key] = true;
        // Percent-encoded, so no id the service sends can reach another path or break the request line.
        artCache.request(key, "/art/" + percentEncoded(t.id) + "/" + percentEncoded(image), coverW, coverH);
    }
    // During an enlargement this is still the smaller image, until poll replaces it.
    return shown ? *shown : -1;
}

void pollArtDownloads() { artCache.poll(); }
