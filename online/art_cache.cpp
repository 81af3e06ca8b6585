#include "online/art_cache.h"

#include <set>

#include "gfx/gfx.h"
#include "online/online_service.h"
#include "online/server_values.h"
#include "online/tournament.h"
#include "platform/image.h"
#include "platform/net.h"
#include "ui/widget_draw.h"

ArtCache artCache;

namespace {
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

ArtPicture decodeArt(ArtResult&& download) {
    ArtPicture p;
    p.key = std::move(download.key);
    std::string err;
    p.ok = download.ok && plat::decodeImage(download.body, p.rgba, p.width, p.height, err);
    if (!p.ok) p.rgba.clear();
    download.body.clear();
    return p;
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
        std::vector<std::vector<uint8_t>> uploaded;  // freed after the lock is let go
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping.load() || !jobs.empty() || !spent.empty(); });
            if (stopping.load()) return;
            uploaded.swap(spent);
            if (jobs.empty()) continue;
            job = std::move(jobs.front());
            jobs.pop_front();
            fetching += 1;
        }
        uploaded.clear();
        // Decoded here: a large picture takes a good part of a second, which the frame has not.
        ArtPicture picture = decodeArt(httpGetJob(job, &stopping));
        std::lock_guard<std::mutex> lock(mutex);
        fetching -= 1;
        if (!stopping.load()) results.push_back(std::move(picture));
    }
}

void ArtCache::poll() {
    for (;;) {
        ArtPicture p;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (results.empty()) return;
            p = std::move(results.front());
            results.pop_front();
        }
        int image = -1;
        bool wanted = requested.count(p.key) > 0;  // not when let go of while on its way
        if (wanted && p.ok) {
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
        auto [it, added] = textures.try_emplace(p.key, image);
        if (!added) {
            letGo(it->second);
            it->second = image;
        }
    }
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
    for (auto it = textures.begin(); it != textures.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        letGo(it->second);
        it = textures.erase(it);
    }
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
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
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
    if (auto it = artCache.textures.find(key); it != artCache.textures.end()) return it->second;
    if (!artCache.requested[key]) {
        artCache.requested[key] = true;
        // Percent-encoded, so no id the service sends can reach another path or break the request line.
        artCache.request(key, "/art/" + percentEncoded(t.id) + "/" + percentEncoded(image));
    }
    return -1;
}

void pollArtDownloads() { artCache.poll(); }
