/*
 * Runs the sky read and the cloud growth on two worker threads and hands each result to the main
 * thread through a future. Taking a result waits for its worker and empties the future.
 */
#include "app/shell/early_loading.h"

#include <future>

#include "app/shell/early_work.h"

namespace {

struct EarlyWork {
    std::string skyPath;
    float skyYaw = 0;
    std::future<EarlySky> sky;
    std::future<CloudVolume> clouds;
};
EarlyWork early;

EarlySky readEarlySky(std::string path, float yaw) {
    EarlySky s;
    s.begun = true;
    s.read = readSky(path, yaw, s.image, s.error);
    return s;
}

CloudVolume growVolume() { return growCloudVolume(cloudThreadCount()); }

}  // namespace

void startEarlyLoading(const std::string& skyPath, float hdriYaw) {
    early.skyPath = skyPath;
    early.skyYaw = hdriYaw;
    early.sky = std::async(std::launch::async, readEarlySky, skyPath, hdriYaw);
    early.clouds = std::async(std::launch::async, growVolume);
}

EarlySky takeEarlySky(const std::string& path, float hdriYaw) {
    // On a mismatch the future is kept, so dropEarlyLoading still waits for that worker.
    if (!early.sky.valid() || path != early.skyPath || hdriYaw != early.skyYaw) return {};
    return early.sky.get();
}

CloudVolume takeEarlyClouds() { return early.clouds.valid() ? early.clouds.get() : growVolume(); }

bool earlyLoadingBusy() { return stillAtWork(early.sky) || stillAtWork(early.clouds); }

void dropEarlyLoading() {
    // wait, unlike get, does not rethrow a worker's exception during shutdown.
    if (early.sky.valid()) early.sky.wait();
    if (early.clouds.valid()) early.clouds.wait();
    early = {};
}
