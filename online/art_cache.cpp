#include "online/art_cache.h"

#include "gfx/gfx.h"
#include "online/online_service.h"
#include "online/server_values.h"
#include "online/tournaments.h"
#include "platform/image.h"
#include "platform/net.h"
#include "ui/widget_draw.h"

ArtCache artCache;

namespace {
int uploadToRenderer(const uint8_t* rgba, int width, int height) {
    Gfx* g = uiGfx();
    return g ? g->addUiImage(rgba, width, height) : -1;
}
}  // namespace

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

ArtCache::~ArtCache() { shutdown(); }

void ArtCache::request(const std::string& key, const std::string& path) {
    ServiceAddress where = onlineService();
    if (where.host.empty()) {
        textures[key] = -1;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(HttpJob{key, path, where.host, where.port});
    }
    wake.notify_one();
    while (workers.size() < size_t(kArtWorkers)) workers.emplace_back([this] { work(); });
}

void ArtCache::work() {
    for (;;) {
        HttpJob job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping.load() || !jobs.empty(); });
            if (stopping.load()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            fetching += 1;
        }
        ArtResult r = httpGetJob(job, &stopping);
        std::lock_guard<std::mutex> lock(mutex);
        fetching -= 1;
        if (!stopping.load()) results.push_back(std::move(r));
    }
}

void ArtCache::poll() {
    for (;;) {
        ArtResult r;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (results.empty()) return;
            r = std::move(results.front());
            results.pop_front();
        }
        int image = -1;
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        std::string err;
        if (r.ok && plat::decodeImage(r.body, pixels, w, h, err))
            image = upload ? upload(pixels.data(), w, h) : uploadToRenderer(pixels.data(), w, h);
        textures[r.key] = image;
    }
}

void ArtCache::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    std::lock_guard<std::mutex> lock(mutex);
    results.clear();
    stopping = false;
}

int tournamentArt(const Tournament& t, const std::string& image) {
    bool has = !image.empty() && image[0] == 'a' ? t.hasArt : t.hasLogo;
    if (!has) return -1;
    std::string key = artKey(t, image);
    if (auto it = artCache.textures.find(key); it != artCache.textures.end()) return it->second;
    if (!artCache.requested[key]) {
        artCache.requested[key] = true;
        // Percent-encoded, so no id the service sends can reach another path or break the request line.
        artCache.request(key, "/art/" + percentEncoded(t.id) + "/" + percentEncoded(image));
    }
    return -1;
}

void pollArtDownloads() { artCache.poll(); }
