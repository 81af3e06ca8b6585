#include "update/updater.h"

#include <cstring>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/net.h"
#include "platform/program_file.h"
#include "update/download.h"

bool httpsFetch(Updater& u, const std::string& host, const char* path, uint32_t offset, uint32_t n, bool ranged,
                uint8_t* dest) {
    bool manifest = std::strcmp(path, kManifestPath) == 0;
    plat::HttpsGet get;
    get.host = host;
    get.port = u.port;
    get.caFile = u.caFile;
    get.path = path;
    get.userAgent = "Kestrelvox/1";
    get.length = n;
    if (ranged) get.range = rangeHeaderValue(offset, n);
    get.receiveMs = manifest ? 2500 : 15000;
    get.cancel = &u.cancel;
    // The manifest is not part of the program file's progress.
    if (!manifest) get.onRead = [&u](uint32_t bytes) { u.bytesReceived.fetch_add(bytes); };
    std::string err;
    return plat::httpsGetExact(get, dest, err);
}

std::string exePath() { return plat::executablePath(); }

bool fetchRange(Updater& u, const char* path, uint8_t* buf, uint32_t offset, uint32_t n, bool ranged) {
    if (n == 0) return true;
    if (u.host.empty() || !u.fetch || !buf || u.cancel.load()) return false;
    return u.fetch(u, u.host, path, offset, n, ranged, buf + offset);
}

void Updater::startCheck() {
    // The previous worker is stopped and joined before the state is reset, so its late
    // result cannot overwrite the new check's.
    worker = std::jthread();
    state.exchange(0);
    worker = std::jthread([this](std::stop_token stop) { runCheck(stop); });
}

void Updater::runCheck(std::stop_token stop) {
    uint32_t result = 1;
    uint8_t body[kManifestSize] = {};
    if (fetchRange(*this, kManifestPath, body, 0, uint32_t(kManifestSize), false) &&
        acceptManifest(body, sizeof body, releaseKey) && !cancel.load() && !stop.stop_requested()) {
        // The copy is complete before the state says 2: the exchange publishes it.
        std::memcpy(manifest.data(), body, kManifestSignedSize);
        result = 2;
    }
    state.exchange(result);
}

Updater::~Updater() {
    cancel.exchange(true);
    if (worker.joinable()) worker.join();
    if (!stagedPath.empty()) plat::removeFile(stagedPath);
    plat::closeFile(stagedHold);
}
