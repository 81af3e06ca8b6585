/*
 * Queues one-shot sounds and synthesised events under one mutex, engine voice inputs under a
 * second, and ride inputs as separate atomics. A sound passes its range checks, gets its pitch
 * jitter and bank gain and, only while a capture path is set, goes to a text log under a third
 * mutex, taken after the queue's is released.
 */
#include "audio/audio_engine.h"

#include <cmath>
#include <cstdio>

AudioEngine audioEngine;

// Indexed by SoundId, so the order must follow that enum; the names also appear in the sound log
// and the sfx test's file names.
const char* const soundNames[kSoundIdCount] = {
    "nitro_orb", "item_box",  "nitro_fire",   "boost_pad",  "shove_swing",  "shove_hit",  "takedown",
    "crash",     "quack",     "whack_swing",  "bonk",       "pole_grab",    "pole_snap",  "ice_ring",
    "fire_ring", "trick",     "lap",          "count",      "go",           "tick",       "oil",
    "mega_slick", "shockwave", "emp",         "gduck_launch", "gduck_hit",  "duck_inflate", "duck_boing",
    "decoy_drop", "decoy_boom", "backfire",   "land",       "ui_hover",     "ui_click",   "finish",
    "win",
};

// Parallel to soundNames by id: entry 17, 0.3, belongs to "count".
const float soundGains[kSoundIdCount] = {
    0.7f,  0.7f, 0.6f, 0.6f,  0.45f, 0.75f, 0.7f, 0.65f, 0.55f, 0.45f, 0.8f,  0.6f,
    1.0f,  0.6f, 0.6f, 0.45f, 0.45f, 0.3f,  0.35f, 0.35f, 0.5f, 0.6f,  0.95f, 0.95f,
    0.6f,  0.7f, 0.5f, 0.7f,  0.5f,  0.6f,  0.55f, 0.6f,  0.12f, 0.25f, 0.5f, 0.95f,
};

void AudioEngine::playSound(int id, float gain, float pitch, float jitter) {
    if (!(gain > 0.001f)) return;               // also refuses NaN
    if (id < 0 || id >= kSoundIdCount) return;  // the mixer would read past the bank
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // The seed steps even when the queue is full, so the jitter sequence depends on the calls
        // that pass the checks, not on how fast the queue drains.
        jitterSeed = jitterSeed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give r in [-1, 1); with jitter 0.1 and pitch 1
        // the rate lies between 0.9 and 1.1.
        float r = static_cast<float>(jitterSeed >> 8) * (1.0f / 8388608.0f) - 1.0f;
        if (pendingSounds.size() < kMaxPendingSounds) {
            SampleVoice v;
            v.id = id;
            v.rate = (1 + jitter * r) * pitch;
            v.gain = gain * soundGains[id];
            pendingSounds.push_back(v);
        }
    }
    // Outside the queue's lock, which the mixer takes every block: the disk never holds it up.
    if (!capturePath.empty()) logSound(id, gain);
}

void AudioEngine::logSound(int id, float gain) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f %s %.2f\n", double(capturedSamples.load()) / 44100.0, soundNames[id],
                  double(gain));
    std::lock_guard<std::mutex> lock(logMutex);
    if (!soundLogFile) {
        // Begun afresh by the run's first line; a stop in between only closes it.
        soundLogFile = std::fopen((capturePath + ".sfx_log.txt").c_str(), soundLogBegun ? "a" : "w");
        if (!soundLogFile) return;  // this line is lost; the next one tries again
        soundLogBegun = true;
    }
    std::fputs(line, soundLogFile);
    std::fflush(soundLogFile);
}

namespace {
void queueEvent(AudioEngine& a, SynthEventKind kind, float duration, float fromHz, float toHz, float gain, int variant) {
    std::lock_guard<std::mutex> lock(a.queueMutex);
    if (a.pendingEvents.size() >= kMaxPendingEvents) return;
    SynthEvent e;
    e.kind = kind;
    e.duration = duration, e.fromHz = fromHz, e.toHz = toHz, e.gain = gain, e.variant = variant;
    a.pendingEvents.push_back(e);
}
}  // namespace

void AudioEngine::noiseBurst(float duration, float fromHz, float toHz, float gain, int filter) {
    queueEvent(*this, kNoiseBurst, duration, fromHz, toHz, gain, filter);
}

void AudioEngine::toneSweep(float fromHz, float toHz, float duration, float gain, int wave) {
    queueEvent(*this, kToneSweep, duration, fromHz, toHz, gain, wave);
}

void AudioEngine::setEngineVoice(int slot, const EngineVoiceParams& params) {
    if (slot < 0 || slot > 2) return;
    std::lock_guard<std::mutex> lock(paramMutex);
    engineSlots[slot] = params;
}

void AudioEngine::muteEngineVoices() {
    std::lock_guard<std::mutex> lock(paramMutex);
    // Only the gain goes to 0; the slot's other inputs stay until the next setEngineVoice.
    for (auto& s : engineSlots) s.gain = 0;
}

void AudioEngine::setRide(float speed, float brake, float lean, float kerb, float snow) {
    // Five separate stores: a reader in between can see some new and some old values.
    rideSpeed.store(speed);
    rideBrake.store(brake);
    rideLean.store(lean);
    rideKerb.store(kerb);
    rideSnow.store(snow);
}
