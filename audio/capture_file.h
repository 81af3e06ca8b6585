// The "--wav" recording of the mix. The mixer hands over each block's samples and goes on at
// once: a thread of the recording's own appends them to the file and then rewrites the header
// for the samples so far and flushes, so the file is a valid WAV file after every block, a
// slow disk never holds up the mix, and a process killed mid-capture leaves every block but
// the one being written. Nothing of the recording is kept in memory beyond the blocks that
// wait for the disk.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CaptureFile {
    std::string path;          // set by start
    size_t blockSamples = 0;   // every block handed over has this many samples
    uint32_t written = 0;      // samples in the file, as its header says
    std::FILE* file = nullptr;  // opened by the first block; retried at every block while it fails

    CaptureFile() = default;
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    ~CaptureFile() { stop(); }

    bool started() const { return !path.empty(); }
    // Starts the writer for path. With no thread to spare, push writes the blocks itself.
    void start(const std::string& filePath, size_t samplesPerBlock);
    // One block of blockSamples samples, from the mixer thread.
    void push(const int16_t* samples);
    // Writes whatever still waits, ends the writer and closes the file; safe to call twice.
    void stop();

    // The writer's side.
    std::mutex mutex;  // guards waiting and stopping
    std::condition_variable wake;
    std::vector<int16_t> waiting;  // whole blocks, oldest first
    bool stopping = false;
    std::thread writer;

    void writerLoop();
    // Appends one block where the header's samples end, then the header for it.
    void writeBlock(const int16_t* samples);
};
