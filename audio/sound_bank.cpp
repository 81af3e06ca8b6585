#include "audio/sound_bank.h"

#include "audio/audio_engine.h"
#include "audio/synth.h"

namespace {
// The sound generators are not written yet: every sound is a finished silent buffer, so the
// mixer, the exports and the ids work end to end and each generator drops in by its id.
Buffer makeSound(int id, Rng& rng) {
    (void)id;
    (void)rng;
    return silence(0);
}
}  // namespace

void buildSoundBank(SoundBank& bank) {
    bank.assign(kSoundIdCount, {});
    for (int id = 0; id < kSoundIdCount; ++id) {
        Rng rng{uint32_t(id + 1) * 0x9E3779B9u};
        Buffer b = makeSound(id, rng);
        finishSound(b);
        bank[size_t(id)] = std::move(b);
    }
}
