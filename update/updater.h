// The self-update as the entry function owns it: one Updater on its stack, created before
// the check starts and destroyed on every return path. The check and then the download run
// on a worker thread and publish their results through the atomics; the main thread only
// polls them, and alone performs the swap.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/assets.h"
#include "update/download_site.h"
#include "update/manifest.h"

struct Updater;

// The HTTPS GET of the download site: fetches path from host into dest, the bytes
// [offset, offset + n) with a Range header when ranged. True only for status 206 (ranged) or
// 200 (not ranged), no redirect followed, and a body of exactly n bytes. It stops when
// `cancel` is set, and adds each read to `bytesReceived` unless the path is the manifest's.
using HttpsFetch = std::function<bool(Updater& u, const std::string& host, const char* path, uint32_t offset,
                                      uint32_t n, bool ranged, uint8_t* dest)>;

// The real transport: HTTPS on the Updater's port with the user agent "Kestrelvox/1", a
// 2.5 s receive time-out for the manifest and 15 s for everything else.
bool httpsFetch(Updater& u, const std::string& host, const char* path, uint32_t offset, uint32_t n, bool ranged,
                uint8_t* dest);

// The full path of the running program file; empty when it cannot be read.
std::string exePath();

struct Updater {
    // 0 checking, 1 no update (or check failed, or not started), 2 update available,
    // 3 downloading, 4 verifying, 5 staged, 6 failed (`message` says why).
    std::atomic<uint32_t> state{1};
    std::atomic<uint32_t> bytesReceived{0};
    std::atomic<uint32_t> bytesExpected{0};
    std::atomic<bool> cancel{false};
    std::array<uint8_t, kManifestSignedSize> manifest{};  // bytes 0..87 of the accepted manifest
    std::string stagedPath;  // the staged new program; empty when none, or once it is in place
    // Holds the staged file in use from its creation to the end of the update, so that the
    // start-up of another running copy does not take it for a leftover and remove it.
    int stagedHold = -1;
    // Read by the main thread only after it has seen state 6 (or 5, for the swap).
    const char* message = "Could not download the update.";
    std::jthread worker;

    // Where the update goes and what it replaces: the build's download site over HTTPS and
    // the running program with its embedded asset block; tests put their own here.
    std::string host = downloadHost();
    uint16_t port = 443;
    std::string caFile;  // trusted certificates; empty: the system's
    HttpsFetch fetch = httpsFetch;
    const uint8_t* releaseKey = kReleaseKey;
    std::string programPath = exePath();
    AssetView runningAssets = embeddedAssetBlock();

    Updater() = default;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    // Cancels, joins the worker and deletes a staged file that was never put in place.
    ~Updater();

    void startCheck();
    void runCheck(std::stop_token stop = {});
    // From state 2: downloads, verifies and stages the offered build on the worker; ends in
    // state 5 with `stagedPath` set, or 6 with `message` set.
    void startDownload();
    void runDownload();
    // Writes the verified file beside the program under a fresh name; false (nothing left
    // on disk) when it cannot.
    bool stage(const std::vector<uint8_t>& bytes);
    // From state 5: puts the staged build at the program path, keeping the running one as
    // the ".previous" file, and starts it. True when it runs and this program must end;
    // false when the update stopped, with a runnable program at the path and `message` set
    // where the running build could not be put back.
    bool applyAndRestart();
    UpdateManifest offered() const { return decodeManifest(manifest.data()); }
};

// Fetches n bytes of path into buf[offset, offset + n), ranged or as the whole body; an empty
// range needs no request. False with no host, no transport, or once `cancel` is set.
bool fetchRange(Updater& u, const char* path, uint8_t* buf, uint32_t offset, uint32_t n, bool ranged);

// What the flow needs of the shell around it while it runs before the frame loop.
struct UpdateShell {
    void (*loadingStep)(const std::string& status) = nullptr;  // the loading card, presented
    void (*pumpWindow)() = nullptr;  // handles pending window events; the close box clears `running`
};

// Waits up to 2.5 s for the check; when a newer build is offered, downloads it behind the
// update screen, then swaps and relaunches. True when the program must end now (the player
// cancelled or closed the window, or the new build was started); false to go on starting
// the running build, after a message box when the update failed.
bool runUpdateFlow(Updater& updater, const UpdateShell& shell);
