/*
 * Keeps one SDL playback device and the audio subsystem under it in two file-level variables,
 * which make repeated opens and closes harmless. Samples are queued only after openAudioOut has
 * succeeded; without a device they are dropped.
 */
#include "platform/sdl/audio_out.h"

#include <SDL.h>

namespace plat {
namespace {
SDL_AudioDeviceID device = 0;
bool subsystemUp = false;
}  // namespace

bool openAudioOut(std::string& err) {
    if (device) return true;
    if (!subsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            err = std::string("audio: ") + SDL_GetError();
            return false;
        }
        subsystemUp = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // fed with SDL_QueueAudio
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // no changes allowed: SDL converts
    if (!device) {
        err = std::string("audio: ") + SDL_GetError();
        // Undoes the init, so a later call starts afresh.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp = false;
        return false;
    }
    // SDL opens devices paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

uint32_t audioOutQueuedBytes() { return device ? SDL_GetQueuedAudioSize(device) : 0; }

void queueAudioOut(const float* samples, int count) {
    // SDL counts bytes: one second is 44100 * 4 = 176400.
    if (device && count > 0) SDL_QueueAudio(device, samples, Uint32(count) * Uint32(sizeof(float)));
}

void closeAudioOut() {
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    if (subsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp = false;
}
}  // namespace plat
