// Fetching the offered program file into memory. The asset block rarely changes between
// builds, so when the running program's own copy has the manifest's length and digest only
// the stretches before and after it are requested with byte ranges; otherwise, or when a
// ranged request fails, the whole file comes in one plain request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "update/manifest.h"

struct Updater;

struct ByteRange {
    uint32_t offset = 0;
    uint32_t length = 0;  // 0: no request
};

struct DownloadPlan {
    bool reuseAssets = false;  // copy the running asset block to assetOffset
    ByteRange head, tail;      // the ranged requests when reusing
    uint32_t expected = 0;     // bytes the requests bring in
};

// The plan for a manifest that has passed acceptManifest, given the running program's asset
// block (null or empty when it cannot be found).
DownloadPlan planDownload(const UpdateManifest& m, const uint8_t* runningAssets, uint64_t runningSize);

// The value of the Range header for n > 0 bytes from offset: "bytes=first-last".
std::string rangeHeaderValue(uint32_t offset, uint32_t n);

// Fills file with the whole program file, publishing bytesExpected and bytesReceived. False
// on a failed fetch or cancellation; when the buffer cannot be allocated, false with
// `message` set to "Could not prepare the update.".
bool fetchProgram(Updater& u, const UpdateManifest& m, const uint8_t* runningAssets, uint64_t runningSize,
                  std::vector<uint8_t>& file);

// True when the assembled file has the manifest's size and SHA-256.
bool verifyProgram(const std::vector<uint8_t>& file, const UpdateManifest& m);
