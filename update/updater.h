// The self-update as the entry function owns it: one Updater on its stack, created before
// the check starts and destroyed on every return path. The check runs on a worker thread and
// publishes its result through the atomics; the main thread only polls them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "update/download_site.h"
#include "update/manifest.h"

struct Updater;

// The HTTPS GET of the download site: fetches path from host into dest, the bytes
// [offset, offset + n) with a Range header when ranged. True only for status 206 (ranged) or
// 200 (not ranged), no redirect followed, and a body of exactly n bytes. It stops when
// `cancel` is set, and adds each read to `bytesReceived` unless the path is the manifest's.
using HttpsFetch = std::function<bool(Updater& u, const std::string& host, const char* path, uint32_t offset,
                                      uint32_t n, bool ranged, uint8_t* dest)>;

// The real transport: HTTPS on port 443 with the user agent "Kestrelvox/1", a 2.5 s receive
// time-out for the manifest and 15 s for everything else.
bool httpsFetch(Updater& u, const std::string& host, const char* path, uint32_t offset, uint32_t n, bool ranged,
                uint8_t* dest);

struct Updater {
    // 0 checking, 1 no update (or check failed, or not started), 2 update available,
    // 3 downloading, 4 verifying, 5 staged, 6 failed (`message` says why).
    std::atomic<uint32_t> state{1};
    std::atomic<uint32_t> bytesReceived{0};
    std::atomic<uint32_t> bytesExpected{0};
    std::atomic<bool> cancel{false};
    std::array<uint8_t, kManifestSignedSize> manifest{};  // bytes 0..87 of the accepted manifest
    std::string stagedPath;
    const char* message = "Could not download the update.";
    std::jthread worker;

    // Where the check goes and how: the build's download site over HTTPS; tests put their
    // own here.
    std::string host = downloadHost();
    HttpsFetch fetch = httpsFetch;
    const uint8_t* releaseKey = kReleaseKey;

    Updater() = default;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    ~Updater();

    void startCheck();
    void runCheck(std::stop_token stop = {});
    UpdateManifest offered() const { return decodeManifest(manifest.data()); }
};

// Fetches n bytes of path into buf[offset, offset + n), ranged or as the whole body; an empty
// range needs no request. False with no host, no transport, or once `cancel` is set.
bool fetchRange(Updater& u, const char* path, uint8_t* buf, uint32_t offset, uint32_t n, bool ranged);

// True when a new build was started and the program must end; false to continue start-up.
bool runUpdateFlow(Updater& updater);
