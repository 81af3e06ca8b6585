#include "update/download.h"

#include <cstring>
#include <new>

#include "update/updater.h"

DownloadPlan planDownload(const UpdateManifest& m, const uint8_t* runningAssets, uint64_t runningSize) {
    DownloadPlan p;
    p.expected = m.fileSize;
    // An accepted manifest already keeps the block inside the file; checked again here
    // because the plan decides where bytes are written.
    bool inside = m.assetOffset < m.fileSize && m.assetLength <= m.fileSize - m.assetOffset;
    if (!inside || !runningAssets || runningSize == 0 || runningSize != m.assetLength) return p;
    if (!sha256Matches(runningAssets, runningSize, m.assetSha256)) return p;
    p.reuseAssets = true;
    p.head = {0, m.assetOffset};
    uint32_t tailStart = m.assetOffset + m.assetLength;
    p.tail = {tailStart, m.fileSize - tailStart};
    p.expected = m.fileSize - m.assetLength;
    return p;
}

std::string rangeHeaderValue(uint32_t offset, uint32_t n) {
    return "bytes=" + std::to_string(offset) + "-" + std::to_string(uint64_t(offset) + n - 1);
}

bool fetchProgram(Updater& u, const UpdateManifest& m, const uint8_t* runningAssets, uint64_t runningSize,
                  std::vector<uint8_t>& file) {
    file.clear();
    if (m.fileSize == 0 || m.fileSize > kMaxProgramSize) return false;
    try {
        file.assign(m.fileSize, 0);
    } catch (const std::bad_alloc&) {
        u.message = "Could not prepare the update.";
        return false;
    }
    DownloadPlan plan = planDownload(m, runningAssets, runningSize);
    bool fetched = false;
    if (plan.reuseAssets) {
        u.bytesExpected.store(plan.expected);
        std::memcpy(file.data() + m.assetOffset, runningAssets, m.assetLength);
        fetched = fetchRange(u, kProgramPath, file.data(), plan.head.offset, plan.head.length, true) &&
                  fetchRange(u, kProgramPath, file.data(), plan.tail.offset, plan.tail.length, true);
    }
    if (!fetched) {
        if (u.cancel.load()) return false;
        u.bytesReceived.store(0);
        u.bytesExpected.store(m.fileSize);
        if (!fetchRange(u, kProgramPath, file.data(), 0, m.fileSize, false)) return false;
    }
    return !u.cancel.load();
}

bool verifyProgram(const std::vector<uint8_t>& file, const UpdateManifest& m) {
    return file.size() == m.fileSize && sha256Matches(file.data(), file.size(), m.fileSha256);
}

void Updater::startDownload() {
    worker = std::jthread();
    state.exchange(3);
    worker = std::jthread([this] { runDownload(); });
}

void Updater::runDownload() {
    bool ok = false;
    try {
        const UpdateManifest m = offered();
        std::vector<uint8_t> file;
        if (fetchProgram(*this, m, runningAssets.data, runningAssets.size, file)) {
            state.exchange(4);
            message = "Update verification failed. Your game is unchanged.";
            if (verifyProgram(file, m)) {
                message = "Could not save the update. Check folder access and disk space.";
                ok = stage(file);
            }
        }
    } catch (...) {
        message = "Could not prepare the update.";
        ok = false;
    }
    state.exchange(ok ? 5 : 6);
}
