/*
 * Renders scripted engine and ride sounds sample by sample, and exports the sound bank, as 16-bit
 * WAV files. The scripts turn a sample's time into inputs, the voices turn those into a float, and
 * outputSample shapes it. Engine renders draw from the shared audioNoise without reseeding it, so
 * a layout's exact samples depend on what was rendered before.
 */
#include "audio/audio_test_modes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/ride_voice.h"
#include "audio/sound_bank.h"
#include "audio/synth.h"
#include "audio/wav.h"
#include "platform/files.h"

namespace {
// The game's output curve at master 1, as 16-bit samples.
int16_t outputSample(float y) { return toPcm16(std::tanh(1.2f * y), 29490.299f); }

struct RideScript {
    float throttle, brake, lean, kerb;
};

// Idles, holds full throttle from 1.2 to 8.5 s with a kerb and a lean on the way, eases off,
// brakes between 9.2 and 12 s, then coasts.
RideScript rideScriptAt(float t) {
    RideScript s;
    s.throttle = t < 1.2f ? 0.0f : t < 8.5f ? 1.0f : t < 9 ? 0.4f : 0.0f;
    s.brake = t > 9.2f && t < 12 ? 1.0f : 0.0f;
    s.lean = t > 7 && t < 8.5f ? 0.9f : 0.0f;
    s.kerb = t > 4 && t < 4.6f ? 1.0f : 0.0f;
    return s;
}
}  // namespace

EngineVoiceParams revSweepParams(float t, float r, int layout) {
    EngineVoiceParams p;
    p.gain = 1, p.pitch = 1, p.redline = r, p.layout = layout, p.cut = false, p.muffle = 0;
    if (t < 1.5f) {
        p.rpm = 1300, p.throttle = 0.05f;
    } else if (t < 6) {
        // Climbs linearly over 4.5 s: for redline 14500 at t = 3.75 it gives 13200 * 2.25 / 4.5 +
        // 1300 = 7900.
        p.rpm = (r - 1300) * (t - 1.5f) * 0.22222222f + 1300, p.throttle = 1;
    } else {
        p.rpm = r - std::min((t - 6) * 0.2857143f, 1.0f) * (r - 1500), p.throttle = 0;
    }
    return p;
}

std::vector<int16_t> renderRevSweep(int layout) {
    auto voice = std::make_unique<EngineVoices>();
    std::vector<int16_t> out(441000);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = outputSample(voice->sample(revSweepParams(sampleTime(i), kLayoutRedlines[layout], layout)));
    return out;
}

std::vector<int16_t> renderRide(int layout) {
    static const float kRatios[6] = {0.33f, 0.47f, 0.6f, 0.72f, 0.84f, 1.0f};
    const float r = kLayoutRedlines[layout];
    auto engine = std::make_unique<EngineVoices>();
    RideVoice ride;
    float v = 0, rpm = 1300, upTimer = 0, downTimer = 0;
    int gear = 1;
    // Speed 109 in sixth gear gives the redline r; in first, with ratio 0.33, about 36 already
    // does.
    auto gearRpm = [&](int g) { return v * 0.00917431153f / kRatios[g - 1] * r; };
    std::vector<int16_t> out(14 * 44100);
    for (size_t i = 0; i < out.size(); ++i) {
        RideScript s = rideScriptAt(sampleTime(i));
        // During an upshift the drive is a fifth of normal, while brake and drag stay the same.
        if (upTimer > 0)
            v = std::max(0.0f, v + (7.70975093e-5f - 8.62581146e-7f * v) * s.throttle - 2.15419495e-4f * s.brake -
                                   6.80272115e-6f);
        else
            v = std::max(0.0f, v + (3.8548751e-4f - 4.31290573e-6f * v) * s.throttle - 2.15419495e-4f * s.brake -
                                   6.80272115e-6f);
        // One shift must run out before the next. First shifts up at v about 34.2; second shifts
        // back below 19.8, or 28.8 under braking, and that gap keeps the gears from hunting.
        if (!(upTimer > 0) && !(downTimer > 0)) {
            if (gear < 6 && gearRpm(gear) > 0.95f * r) {
                ++gear;
                upTimer = 0.065f;
                ride.startThump(0.56f, 95, 0.7f);
            } else if (gear > 1 && gearRpm(gear - 1) < (s.brake > 0 ? 0.8f : 0.55f) * r) {
                --gear;
                downTimer = 0.14f;
                ride.startThump(0.7f, 75, 0.7f);
            }
        }
        // Nearly at rest the throttle alone sets the revs: 0.72 * 14500 + 1300 = 11740 when fully
        // open.
        float target = v < 1.5f ? s.throttle * r * 0.72f + 1300 : std::max(gearRpm(gear), 1300.0f);
        // Closes the gap with a time constant of about 1/14 s, so a gear change slides instead of
        // jumping.
        rpm += (target - rpm) * 0.000317460304f;
        upTimer -= 1 / 44100.0f;
        downTimer -= 1 / 44100.0f;
        EngineVoiceParams p;
        p.rpm = rpm, p.throttle = downTimer > 0 ? 0.75f : s.throttle, p.gain = 1, p.pitch = 1, p.redline = r;
        p.layout = layout, p.cut = upTimer > 0, p.muffle = 0;
        float y = engine->sample(p) + ride.sample(v, s.brake, s.lean, s.kerb, 0);
        out[i] = outputSample(y);
    }
    return out;
}

void engineTest(const std::string& folder) {
    for (int n = 0; n < 4; ++n) {
        writeWav16(folder, "engine_layout" + std::to_string(n) + ".wav", renderRevSweep(n));
        writeWav16(folder, "ride_layout" + std::to_string(n) + ".wav", renderRide(n));
    }
}

void sfxTest(const std::string& folder) {
    auto t0 = std::chrono::steady_clock::now();
    SoundBank bank;
    buildSoundBank(bank);
    auto t1 = std::chrono::steady_clock::now();
    const std::string sfx = folder + "sfx/";
    std::string err;
    plat::makeFolder(sfx, err);  // an existing folder is fine; a missing one fails each write below
    for (int id = 0; id < kSoundIdCount; ++id) {
        std::vector<int16_t> pcm(bank[size_t(id)].size());
        // Scaled as playSound would at gain 1, so the files keep the sounds' relative loudness.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = toPcm16(bank[size_t(id)][i], soundGains[id] * 32767);
        writeWav16(sfx, std::string(soundNames[id]) + ".wav", pcm);
    }
    char line[32];
    // Only buildSoundBank is timed, not the file writes.
    std::snprintf(line, sizeof line, "%.1f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    plat::writeFileAtomic(sfx + "_build_ms.txt", line, err);
}
