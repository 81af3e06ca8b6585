// The sound device: one SDL audio device, mono 32-bit float at 44100 Hz, fed by queueing.
// The only place that includes SDL audio. A device that cannot open leaves the game silent.
#pragma once
#include <cstdint>
#include <string>

namespace plat {
bool openAudioOut(std::string& err);
// Bytes still waiting in the device queue (0 when no device is open).
uint32_t audioOutQueuedBytes();
void queueAudioOut(const float* samples, int count);
// Safe when nothing is open.
void closeAudioOut();
}  // namespace plat
