// Start, stop and the body of the one audio thread.
#include <chrono>
#include <cstdio>
#include <memory>

#include "audio/audio_engine.h"
#include "audio/mixer.h"

bool AudioEngine::start(const AudioOutput& out, std::string& err) {
    if (running.load() || mixer.joinable()) {
        err = "audio already running";
        return false;
    }
    if (!out.open || !out.queuedBytes || !out.submit || !out.close) {
        err = "no audio output";
        return false;
    }
    if (!out.open(err)) return false;
    output = out;
    // Set before the thread exists, because mixerThread() tests it and would leave its loop at
    // once on a 0. A failed thread start puts it back.
    running.store(1);
    try {
        mixer = std::thread([this] { mixerThread(); });
    } catch (const std::exception& e) {
        running.store(0);
        output.close();
        output = {};
        err = std::string("cannot start the mixer thread: ") + e.what();
        return false;
    }
    return true;
}

void AudioEngine::stop() {
    running.store(0);
    // A thread cannot join itself, hence the id check. For other callers the join means the mixer
    // has made its last submit before the output is closed.
    if (mixer.joinable() && mixer.get_id() != std::this_thread::get_id()) mixer.join();
    if (output.close) output.close();
    output = {};
    std::lock_guard<std::mutex> lock(logMutex);
    if (soundLogFile) std::fclose(soundLogFile);
    soundLogFile = nullptr;
}

void AudioEngine::mixerThread() {
    // The mixer holds two 16 KiB comb lines per engine voice: on the heap, not the thread stack.
    auto m = std::make_unique<Mixer>();
    // Nothing tests running during the build, so a stop() that comes early waits in its join until
    // the bank is complete.
    buildSoundBank(m->bank);
    // Used in turn: a submitted block stays unchanged until three more have been submitted.
    float ring[4][kMixBlock] = {};
    int index = 0;
    constexpr uint32_t kBlockBytes = kMixBlock * sizeof(float);
    while (running.load()) {
        while (output.queuedBytes() >= kMaxQueuedBlocks * kBlockBytes && running.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The wait above also ends on stop(), with the queue possibly still full, so no further
        // block is mixed.
        if (!running.load()) break;
        m->renderBlock(*this, ring[index]);
        output.submit(ring[index], kMixBlock);
        index = (index + 1) % 4;
    }
    m->captureFile.stop();
}
