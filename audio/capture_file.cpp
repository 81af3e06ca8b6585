#include "audio/capture_file.h"

#include <system_error>

#include "audio/wav.h"

namespace {
constexpr size_t kRoomBlocks = 64;  // about 0.7 s of mix waiting for the disk
}  // namespace

void CaptureFile::start(const std::string& filePath, size_t samplesPerBlock) {
    stop();
    path = filePath;
    blockSamples = samplesPerBlock;
    written = 0;
    stopping = false;
    waiting.reserve(kRoomBlocks * blockSamples);  // the handovers allocate only behind a stalled disk
    try {
        writer = std::thread([this] { writerLoop(); });
    } catch (const std::system_error&) {
        // No writer: the blocks are written as they come, on the mixer's thread.
    }
}

void CaptureFile::push(const int16_t* samples) {
    if (!writer.joinable()) {
        writeBlock(samples);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.insert(waiting.end(), samples, samples + blockSamples);
    }
    wake.notify_one();
}

void CaptureFile::stop() {
    if (writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        writer.join();
    }
    if (file) std::fclose(file);
    file = nullptr;
}

void CaptureFile::writerLoop() {
    std::vector<int16_t> blocks;
    blocks.reserve(kRoomBlocks * blockSamples);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) return;  // stopping, and everything is written
        blocks.swap(waiting);
        lock.unlock();
        for (size_t at = 0; at + blockSamples <= blocks.size(); at += blockSamples) writeBlock(blocks.data() + at);
        blocks.clear();
        lock.lock();
    }
}

void CaptureFile::writeBlock(const int16_t* samples) {
    if (!file) {
        file = std::fopen(path.c_str(), "wb");
        if (!file) return;  // this block is lost; the next one tries again
        written = 0;
        const std::string empty = wavHeader(0);
        if (std::fwrite(empty.data(), 1, empty.size(), file) != empty.size() || std::fflush(file) != 0) {
            std::fclose(file);
            file = nullptr;
            return;
        }
    }
    std::string bytes;
    bytes.reserve(2 * blockSamples);
    for (size_t i = 0; i < blockSamples; ++i) appendPcm16(bytes, samples[i]);
    // The block goes where the header's samples end, so a block that failed halfway is
    // written over by the next one; the header follows it, then both go to the system.
    const long end = long(kWavHeaderBytes + 2 * size_t(written));
    if (std::fseek(file, end, SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::clearerr(file);
        return;
    }
    const std::string header = wavHeader(written + uint32_t(blockSamples));
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fflush(file) != 0) {
        std::clearerr(file);
        return;
    }
    written += uint32_t(blockSamples);
}
