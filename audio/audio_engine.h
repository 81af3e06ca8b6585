// The one audio engine: the hand-over point between the game and the mixer thread. The game
// side only queues sounds and synthesised events and stores voice inputs; nothing here waits
// on the mixer. Without a running mixer (no device, or before start) the queues fill up to
// their caps and later requests are dropped, so the game runs silent.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/synth_kinds.h"

enum SoundId : int32_t {
    kSoundNitroOrb = 0,
    kSoundItemBox = 1,
    kSoundNitroFire = 2,
    kSoundBoostPad = 3,
    kSoundShoveSwing = 4,
    kSoundShoveHit = 5,
    kSoundTakedown = 6,
    kSoundCrash = 7,
    kSoundQuack = 8,
    kSoundWhackSwing = 9,
    kSoundBonk = 10,
    kSoundPoleGrab = 11,
    kSoundPoleSnap = 12,
    kSoundIceRing = 13,
    kSoundFireRing = 14,
    kSoundTrick = 15,
    kSoundLap = 16,
    kSoundCountdownBeep = 17,
    kSoundGo = 18,
    kSoundTick = 19,
    kSoundOil = 20,
    kSoundMegaSlick = 21,
    kSoundShockwave = 22,
    kSoundEmp = 23,
    kSoundGduckLaunch = 24,
    kSoundGduckHit = 25,
    kSoundDuckInflate = 26,
    kSoundDuckBoing = 27,
    kSoundDecoyDrop = 28,
    kSoundDecoyBoom = 29,
    kSoundBackfire = 30,
    kSoundLand = 31,
    kSoundUiHover = 32,
    kSoundUiClick = 33,
    kSoundFinish = 34,
    kSoundWin = 35,
};
inline constexpr int kSoundIdCount = 36;
extern const char* const soundNames[kSoundIdCount];
extern const float soundGains[kSoundIdCount];

struct SynthEvent {
    uint8_t kind = kNoiseBurst;  // a SynthEventKind
    float t = 0;
    float duration = 0, fromHz = 0, toHz = 0, gain = 0;
    int32_t variant = 0;  // noise: kLowPass or kBandPass; tone: a ToneWave
    float phase = 0, z1 = 0, z2 = 0;
};

struct SampleVoice {
    int32_t id = 0;
    float position = 0;
    float rate = 1;
    float gain = 0;
};

struct EngineVoiceParams {
    float rpm = 0;
    float throttle = 0;
    float gain = 0;
    float pitch = 1;
    float redline = 14000;
    int32_t layout = 0;
    bool cut = false;
    float muffle = 0;
};

inline constexpr size_t kMaxPendingSounds = 48;
inline constexpr size_t kMaxPendingEvents = 64;
inline constexpr int kMixBlock = 512;        // samples per mixed block
inline constexpr int kMaxQueuedBlocks = 3;   // about 35 ms of output latency

// The sound device as the engine sees it: plain functions, so the mixing stays free of any
// device library and the tests can hand in a fake. Mono 32-bit float at 44100 Hz.
struct AudioOutput {
    bool (*open)(std::string& err) = nullptr;
    uint32_t (*queuedBytes)() = nullptr;
    void (*submit)(const float* samples, int count) = nullptr;
    void (*close)() = nullptr;
};

struct AudioEngine {
    std::string capturePath;  // set before start; empty: no capture and no sound log
    std::atomic<uint32_t> capturedSamples{0};
    std::atomic<float> masterVolume{0.8f};
    std::atomic<float> sfxVolume{1.0f};
    std::atomic<float> engineVolume{1.0f};
    std::atomic<uint8_t> muted{0};
    std::atomic<uint8_t> paused{0};
    std::vector<SynthEvent> pendingEvents;
    std::mutex queueMutex;  // guards pendingEvents, pendingSounds and jitterSeed
    std::vector<SampleVoice> pendingSounds;
    uint32_t jitterSeed = 12345;
    std::mutex paramMutex;  // guards engineSlots
    EngineVoiceParams engineSlots[3];
    std::atomic<float> rushLevel{0}, stormLevel{0}, crowdLevel{0};
    std::atomic<float> rideSpeed{0}, rideBrake{0}, rideLean{0}, rideKerb{0}, rideSnow{0};
    std::atomic<float> gearKick{0};
    std::atomic<uint8_t> running{0};
    std::thread mixer;
    AudioOutput output;
    std::mutex logMutex;  // guards the sound log
    std::FILE* soundLogFile = nullptr;
    bool soundLogBegun = false;

    ~AudioEngine() { stop(); }
    // True when the output is open and the mixer thread runs; false leaves the game silent.
    bool start(const AudioOutput& out, std::string& err);
    // Safe to call twice, or after a failed or missing start.
    void stop();
    void mixerThread();
    // One line of the sound log, capturePath + ".sfx_log.txt", written through as it comes.
    void logSound(int id, float gain);

    void playSound(int id, float gain, float pitch, float jitter);
    // filter: kLowPass or kBandPass.
    void noiseBurst(float duration, float fromHz, float toHz, float gain, int filter);
    // wave: a ToneWave. Note the order of the first three arguments, unlike noiseBurst's.
    void toneSweep(float fromHz, float toHz, float duration, float gain, int wave);
    void setEngineVoice(int slot, const EngineVoiceParams& params);
    void muteEngineVoices();
    void setRush(float level) { rushLevel.store(level); }
    void setStorm(float level) { stormLevel.store(level); }
    void setCrowd(float level) { crowdLevel.store(level); }
    void setRide(float speed, float brake, float lean, float kerb, float snow);
};

extern AudioEngine audioEngine;
