/*
 * Turns sound ids into finished sample buffers and fills the bank with them. A switch picks the
 * generator for an id, buildSound() gives it a fresh Rng and finishes the result, and
 * buildSoundBank() runs that for the whole bank. Its workers, the calling thread among them, share
 * only an atomic counter into a fixed build order, and it returns once they have all ended.
 */
#include "audio/sound_bank.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "audio/audio_engine.h"
#include "audio/sound_generators.h"
#include "audio/sound_recipes.h"

Buffer synthesiseSound(int id, Rng& rng) {
    switch (id) {
        case kSoundNitroOrb: return sNitroOrb(rng);
        case kSoundItemBox: return sItemBox(rng);
        case kSoundNitroFire: return sNitroFire(rng);
        case kSoundBoostPad: return sBoostPad(rng);
        case kSoundShoveSwing: return sShoveSwing(rng);
        case kSoundShoveHit: return sShoveHit(rng);
        case kSoundTakedown: return sTakedown(rng);
        case kSoundCrash: return sCrash(rng);
        case kSoundQuack: {
            Buffer b = quack(1.0f, rng);
            reverb(b, 0.3f, 0.4f, 0.08f, 0.25f);
            return b;
        }
        case kSoundWhackSwing: return sWhackSwing(rng);
        case kSoundBonk: return sBonk(rng);
        case kSoundPoleGrab: return sPoleGrab(rng);
        case kSoundPoleSnap: return sPoleSnap(rng);
        case kSoundIceRing: return sIceRing(rng);
        case kSoundFireRing: return sFireRing(rng);
        case kSoundTrick: return sTrick(rng);
        case kSoundLap: return sLap(rng);
        case kSoundCountdownBeep: return sBeep(587.33f, 0.14f, rng);
        case kSoundGo: return sBeep(587.33f, 0.45f, rng);
        case kSoundTick: return sTick(rng);
        case kSoundOil: return sOil(rng);
        case kSoundMegaSlick: return sMegaSlick(rng);
        case kSoundShockwave: return sShockwave(rng);
        case kSoundEmp: return sEmp(rng);
        case kSoundGduckLaunch: return sGDuckLaunch(rng);
        case kSoundGduckHit: return sGDuckHit(rng);
        case kSoundDuckInflate: return sDuckInflate(rng);
        case kSoundDuckBoing: return sDuckBoing(rng);
        case kSoundDecoyDrop: return sDecoyDrop(rng);
        case kSoundDecoyBoom: return explosion(0.5f, rng);
        case kSoundBackfire: return sBackfire(rng);
        case kSoundLand: return sLand(rng);
        case kSoundUiHover: return sUiHover(rng);
        case kSoundUiClick: return sUiClick(rng);
        case kSoundFinish: return sFinish(rng);
        case kSoundWin: return sWin(rng);
        // An id without a case gets silence(0) rather than an error, and buildSound() still passes
        // that through finishSound().
        default: return silence(0);
    }
}

namespace {
// The costliest sounds first, so no thread is left with a long one at the end.
constexpr int kBuildOrder[kSoundIdCount] = {
    kSoundWin, kSoundIceRing, kSoundFinish, kSoundShockwave,
    kSoundGduckHit, kSoundDecoyBoom, kSoundCrash, kSoundLap,
    kSoundEmp, kSoundItemBox, kSoundMegaSlick, kSoundFireRing,
    kSoundGo, kSoundNitroFire, kSoundGduckLaunch, kSoundBonk,
    kSoundTakedown, kSoundNitroOrb, kSoundBoostPad, kSoundTrick,
    kSoundPoleSnap, kSoundShoveHit, kSoundDuckInflate, kSoundDuckBoing,
    kSoundCountdownBeep, kSoundOil, kSoundPoleGrab, kSoundDecoyDrop,
    kSoundQuack, kSoundLand, kSoundWhackSwing, kSoundShoveSwing,
    kSoundBackfire, kSoundUiClick, kSoundTick, kSoundUiHover,
};
}  // namespace

std::vector<float> buildSound(int id) {
    // The multiplier is odd, so different ids give different seeds modulo 2^32: id 0 gets
    // 0x9E3779B9, id 1 gets 0x3C6EF372. The + 1 keeps id 0 from seeding with 0.
    Rng rng{uint32_t(id + 1) * 0x9E3779B9u};
    Buffer b = synthesiseSound(id, rng);
    finishSound(b);
    return b;
}

void buildSoundBank(SoundBank& bank) {
    // All slots exist before a thread starts, so the outer vector never reallocates while workers
    // write into it.
    bank.assign(kSoundIdCount, {});
    // Each sound depends only on its id, so threads can take them in any order: every one
    // lands in its own slot and the bank comes out the same byte for byte.
    std::atomic<int> next{0};
    // fetch_add hands each index to one worker, and a worker ends at its first index past the end.
    // This needs kBuildOrder to name each id exactly once: a repeat would let two threads write
    // one slot and leave another empty.
    auto work = [&bank, &next] {
        for (int i = next.fetch_add(1); i < kSoundIdCount; i = next.fetch_add(1))
            bank[size_t(kBuildOrder[i])] = buildSound(kBuildOrder[i]);
    };
    // hardware_concurrency() may return 0 when the count is unknown. The calling thread takes one
    // share: 0 gives no helpers, 4 gives 3, 16 gives 7.
    const unsigned helpers = std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the calling thread builds whatever is left
        }
    }
    work();
    // The workers hold references to the local counter and the bank, so they must end before this
    // returns; destroying a joinable std::thread would also terminate the program.
    for (std::thread& t : threads) t.join();
}
