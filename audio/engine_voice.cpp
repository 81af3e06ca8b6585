#include "audio/engine_voice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <type_traits>

#include "app/math.h"
#include "audio/audio_noise.h"
#include "audio/voice_math.h"

namespace {
constexpr int kCombSize = 4096;  // a power of two, so wrapping is a mask

struct EngineLayout {
    float firing[4];  // an entry above 1 ends the list
    float pulseGain[4];
    float randomness;
    float comb1Seconds, comb2Seconds;
    float resonanceA, resonanceB;
};

constexpr EngineLayout kLayouts[4] = {
    {{0, 0.25f, 0.5f, 0.75f}, {1.0f, 0.94f, 1.05f, 0.97f}, 0.05f, 0.0031f, 0.0068f, 170, 310},  // even four
    {{0, 0.6042f, 9, 9}, {1.0f, 0.9f, 0, 0}, 0.12f, 0.0047f, 0.0093f, 105, 190},               // 435/285 twin
    {{0, 9, 9, 9}, {1.0f, 0, 0, 0}, 0.16f, 0.0042f, 0.0081f, 125, 230},                        // single
    {{0, 0.375f, 9, 9}, {1.0f, 0.95f, 0, 0}, 0.09f, 0.0038f, 0.0077f, 140, 260},               // 270/450 twin
};

int combDelay(float seconds) { return std::clamp(int(seconds * kSampleRate), 8, 4000); }

// The first firing phase of the layout above phase, or 2 when none is: until the phase
// reaches it (or wraps) no cylinder fires.
float nextFiringAbove(const EngineLayout& L, float phase) {
    float next = 2;
    for (int i = 0; i < 4 && L.firing[i] <= 1; ++i)
        if (L.firing[i] > phase) next = std::min(next, L.firing[i]);
    return next;
}

Biquad designed(float hz, float q, bool bandPass) {
    Biquad b;
    b.design(hz, q, bandPass);
    return b;
}

// S samples of one filter of four lanes, its state in locals between them.
template <int S>
inline void stepFilters(BiquadLanes& f, Lanes4 (BiquadLanes::*step)(Lanes4), const float (*x)[4], float (*y)[4]) {
    BiquadLanes g = f;
    Lanes4 out[S];
    for (int m = 0; m < S; ++m) out[m] = (g.*step)(load4(x[m]));
    for (int m = 0; m < S; ++m) store4(y[m], out[m]);
    f.z1 = g.z1, f.z2 = g.z2;
}

// The pulse shape at four points: a quarter sine rising to 1 at 0.12, a square fall to 0 at
// 1, a negative half sine ending at 1.7.
Lanes4 pulseShape4(Lanes4 x) {
    const Mask4 rising = x < 0.12f, falling = x < 1;
    const Lanes4 s = sinTurns4(select(rising, x * 13.0899696f, (x - 1) * 4.4879899f) * 0.159154943091895336f);
    return select(rising, s, select(falling, (1 - x) * (1 - x) * 1.29132235f, -0.32f * s));
}

// Adds the pulse's samples from `from` while it lasts (age up to 1.7 lengths) and before `to`.
void addPulse(EnginePulse& p, int from, int to, float* sum) {
    const float limit = 1.7f * p.length;
    if (!(p.age <= limit) || from >= to) return;
    // The ages are whole numbers, so the last one within the limit is found exactly.
    const int end = int(std::min(double(to), from + std::floor(double(limit) - double(p.age)) + 1));
    const Lanes4 steps = {0, 1, 2, 3};
    float age = p.age;
    int n = from;
    for (; n + 4 <= end; n += 4, age += 4) store4(sum + n, load4(sum + n) + pulseShape4((age + steps) / p.length) * p.amplitude);
    if (n < end) {
        const Lanes4 shape = pulseShape4((age + steps) / p.length);
        for (int j = 0; n < end; ++j, ++n, age += 1) sum[n] += shape[j] * p.amplitude;
    }
    p.age = age;
}
}  // namespace

namespace {
// One comb over samples [0, count): out[n] = in[n] + gain * line[write + n - delay], written
// into the line at write + n. Four samples at once where neither index wraps: the delay is at
// least 8, so four consecutive samples never read one another.
void runComb(float* line, int32_t& write, int delay, float gain, const float* in, float* out, int count) {
    int w = write;
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const int r = (w - delay) & (kCombSize - 1);
        if (w + 4 <= kCombSize && r + 4 <= kCombSize) {
            const Lanes4 y = load4(in + n) + gain * load4(line + r);
            store4(line + w, y);
            store4(out + n, y);
            w = (w + 4) & (kCombSize - 1);
        } else {
            for (int k = 0; k < 4; ++k) {
                out[n + k] = line[w] = in[n + k] + gain * line[(w - delay) & (kCombSize - 1)];
                w = (w + 1) & (kCombSize - 1);
            }
        }
    }
    for (; n < count; ++n) {
        out[n] = line[w] = in[n] + gain * line[(w - delay) & (kCombSize - 1)];
        w = (w + 1) & (kCombSize - 1);
    }
    write = w;
}

// Rows of four samples of the three voices into four samples of one voice a lane.
void transposeVoices(const float* v0, const float* v1, const float* v2, float (*out)[4], int count) {
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        __m128 a = _mm_loadu_ps(v0 + n), b = _mm_loadu_ps(v1 + n), c = _mm_loadu_ps(v2 + n), d = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_store_ps(out[n], a), _mm_store_ps(out[n + 1], b), _mm_store_ps(out[n + 2], c), _mm_store_ps(out[n + 3], d);
    }
    for (; n < count; ++n) out[n][0] = v0[n], out[n][1] = v1[n], out[n][2] = v2[n];
}
}  // namespace

EngineVoice::EngineVoice() : comb1(kCombSize, 0.0f), comb2(kCombSize, 0.0f) {}

void EngineLanes::saveLane(int lane, float* words) const {
    int k = 0;
    for (const BiquadLanes& f : lowPass) words[k++] = f.z1[lane], words[k++] = f.z2[lane];
    for (const BiquadLanes& f : bandPass) words[k++] = f.z1[lane], words[k++] = f.z2[lane];
    words[k++] = whinePhase1[lane], words[k++] = whinePhase2[lane], words[k++] = dcY[lane], words[k++] = dcX[lane];
}

void EngineLanes::restoreLane(int lane, const float* words) {
    int k = 0;
    for (BiquadLanes& f : lowPass) f.z1[lane] = words[k++], f.z2[lane] = words[k++];
    for (BiquadLanes& f : bandPass) f.z1[lane] = words[k++], f.z2[lane] = words[k++];
    whinePhase1[lane] = words[k++], whinePhase2[lane] = words[k++], dcY[lane] = words[k++], dcX[lane] = words[k++];
}

namespace {
inline int laneBits(Mask4 m) { return _mm_movemask_ps((__m128)m); }
// The lanes of the set bits.
inline Mask4 laneMask(int bits) { return (Mask4{bits, bits, bits, bits} & Mask4{1, 2, 4, 8}) != 0; }

// The most draws one sample can take: per voice the jitter's two, four firings of seven,
// the two noise values, a tick's and a burst's.
constexpr int kMostEngineDraws = kEngineVoices * (2 + 4 * 7 + 2 + 1 + 1);
}  // namespace

void EngineVoices::render(const EngineVoiceParams params[kEngineVoices], int count, float* out, float* others,
                          int perSample) {
    for (int v = 0; v < kEngineVoices; ++v) {
        Block& b = block[v];
        b.p = params[v];
        b.layout = std::clamp(b.p.layout, 0, 3);
        b.active = 0;
        b.firingCount = b.designCount = 0;
        b.firstPulse = voices[v].pulseCounter;
    }
    drawBlock(count, others, perSample);
    for (int v = 0; v < kEngineVoices; ++v) {
        if (block[v].active == 0) continue;
        addPulses(v);
        runCombs(v);
    }
    // A silent voice's samples are left as they were: its lanes' results go unused.
    const Block &b0 = block[0], &b1 = block[1], &b2 = block[2];
    transposeVoices(b0.c, b1.c, b2.c, in.c, count);
    transposeVoices(b0.y2, b1.y2, b2.y2, in.y2, count);
    transposeVoices(b0.sum, b1.sum, b2.sum, in.sum, count);
    runLanes(count, out);
}

float EngineVoices::sample(const EngineVoiceParams& p) {
    EngineVoiceParams slots[kEngineVoices];  // the others with gain 0: silent, drawing nothing
    slots[0] = p;
    float y, unused[kOtherRow];
    render(slots, 1, &y, unused, 0);
    return y;
}

void EngineVoices::drawBlock(int count, float* others, int perSample) {
    Lanes4 targetRpm = {}, targetThrottle = {}, targetGain = {}, targetPitch = {1, 1, 1, 1}, targetMuffle = {};
    int liveBits = 0, fadingBits = 0;  // fading: a target gain of 0 or less
    Lanes4 nextFiring = {2, 2, 2, 2};
    int nextDesign[kEngineVoices];
    for (int v = 0; v < kEngineVoices; ++v) {
        const EngineVoiceParams& p = block[v].p;
        targetRpm[v] = p.rpm, targetThrottle[v] = p.cut ? 0.0f : p.throttle, targetGain[v] = p.gain;
        targetPitch[v] = p.pitch, targetMuffle[v] = p.muffle;
        if (p.gain <= 0) fadingBits |= 1 << v;
        liveBits |= 1 << v;
        nextFiring[v] = nextFiringAbove(kLayouts[block[v].layout], phase[v]);
        nextDesign[v] = (32 - voices[v].sampleCounter % 32) % 32;
    }
    int designAt = std::min({nextDesign[0], nextDesign[1], nextDesign[2]});
    // A voice falling silent keeps its noise half as it is from that sample; its lanes run on
    // with the others (unused) and get their values back at the end.
    float held[kEngineVoices][7];
    int holdingBits = 0;
    // The state in locals for the block, so it stays in registers; the members only for the
    // voice-by-voice samples and at the end. No call in the loop over plain samples: a call
    // would put every lane on the stack.
    Lanes4 rpm_ = rpm, throttle_ = throttle, gain_ = gain, pitch_ = pitch, muffle_ = muffle, phase_ = phase;
    Lanes4 jitterTimer_ = jitterTimer, pop_ = pop, burst_ = burst, energy_ = energy, flash_ = flash, tick_ = tick;
    NoiseTwister& noise = audioNoise;
    int head = noise.head;
    const float* values = noise.values;
    // A run of plain samples takes at most a tick's and a burst's value besides its two per
    // voice, and the row of the others.
    constexpr int kRun = 32;
    constexpr int kRunDraws = kRun * (kEngineVoices * 4 + kOtherRow) + kMostEngineDraws + kOtherRow;
    static_assert(kRunDraws <= NoiseTwister::kMaxReserve);

    auto storeLevels = [&](int n, Lanes4 e) {
        store4(in.revs[n], e);
        store4(in.throttle[n], throttle_);
        store4(in.gain[n], gain_);
        store4(in.tick[n], tick_);
        store4(in.pop[n], pop_);
        store4(in.burst[n], burst_);
        store4(in.flash[n], flash_);
        store4(in.energy[n], energy_);
    };
    int n = 0;
    while (n < count) {
        if (noise.tail - head < kRunDraws) {
            noise.head = head;
            noise.makeAhead(kRunDraws);
            head = noise.head;
        }
        const int runEnd = std::min(count, n + kRun);
        Lanes4 prev = {}, e = {};
        bool special = false;
        for (; n < runEnd; ++n) {
            // The inputs glide in every voice, silent or not.
            rpm_ += (targetRpm - rpm_) * 0.004f;
            throttle_ += (targetThrottle - throttle_) * 0.012f;
            gain_ += (targetGain - gain_) * 0.002f;
            pitch_ += (targetPitch - pitch_) * 0.002f;
            muffle_ += (targetMuffle - muffle_) * 0.001f;
            if (const int falling = liveBits & fadingBits & laneBits(gain_ < 1e-4f)) {
                // Lanes through memory only here: an indexed lane anywhere in the loop would keep
                // the whole vector on the stack.
                alignas(16) float words[7][4];
                store4(words[0], phase_), store4(words[1], jitterTimer_), store4(words[2], pop_);
                store4(words[3], burst_), store4(words[4], energy_), store4(words[5], flash_), store4(words[6], tick_);
                for (int v = 0; v < kEngineVoices; ++v) {
                    if (!(falling >> v & 1)) continue;
                    for (int k = 0; k < 7; ++k) held[v][k] = words[k][v];
                    block[v].active = n;
                }
                holdingBits |= falling;
                liveBits &= ~falling;
            }
            if (liveBits != 0) {
                e = max4(rpm_, Lanes4{} + 300.0f);
                if (n == designAt) {
                    for (int v = 0; v < kEngineVoices; ++v) {
                        if (nextDesign[v] != n) continue;
                        nextDesign[v] += 32;
                        if (!(liveBits >> v & 1)) continue;
                        EngineDesign& d = block[v].designs[block[v].designCount++];
                        d.sample = n, d.throttle = throttle_[v], d.revs = e[v], d.muffle = muffle_[v];
                    }
                    designAt = std::min({nextDesign[0], nextDesign[1], nextDesign[2]});
                }
                prev = phase_;
                phase_ += e * 1.8896448e-7f * pitch_;
                phase_ = select(phase_ >= 1, phase_ - 1, phase_);
                jitterTimer_ -= 1 / kSampleRate;
                if (liveBits & laneBits(~(jitterTimer_ > 0) | (phase_ < prev) | (phase_ >= nextFiring))) {
                    special = true;  // finished below, voice by voice
                    break;
                }
                energy_ *= 0.9975f;
                flash_ *= 0.985f;
                tick_ *= 0.995f;
                pop_ *= 0.9984f;
                burst_ *= 0.965f;
                // lo > 0.6 of drawVoice: the clamp to 0 .. 1 changes no answer.
                const int ticking = liveBits & laneBits(((1 - (e - 1000) * 0.0004f) > 0.6f) & (throttle_ < 0.15f));
                const int popping = liveBits & laneBits(pop_ > 0.05f);
                if (liveBits == 7 && ticking == 0 && popping == 0) {  // the plain case: two values each
                    const Lanes4 x = load4(values + head), z = load4(values + head + 4);
                    store4(in.ua[n], __builtin_shufflevector(x, z, 0, 2, 4, 6));
                    store4(in.ub[n], __builtin_shufflevector(x, z, 1, 3, 5, 7));
                    head += 6;
                } else {
                    int ticks = 0, bursts = 0;
                    for (int v = 0; v < kEngineVoices; ++v) {
                        if (!(liveBits >> v & 1)) continue;
                        in.ua[n][v] = values[head++];
                        in.ub[n][v] = values[head++];
                        if ((ticking >> v & 1) && values[head++] > 0.9993f) ticks |= 1 << v;
                        if ((popping >> v & 1) && values[head++] > 0.995f) bursts |= 1 << v;
                    }
                    if (ticks) tick_ = select(laneMask(ticks), Lanes4{} + 0.6f, tick_);
                    if (bursts) burst_ = select(laneMask(bursts), pop_, burst_);
                }
                storeLevels(n, e);
            }
            store4(others + n * kOtherRow, load4(values + head));  // a whole row: the values past perSample are unused
            store4(others + n * kOtherRow + 4, load4(values + head + 4));
            head += perSample;
        }
        if (!special) continue;
        // A firing or a new jitter in sample n: voice by voice in full, as the draws come.
        rpm = rpm_, throttle = throttle_, phase = phase_, jitterTimer = jitterTimer_;
        pop = pop_, burst = burst_, energy = energy_, flash = flash_, tick = tick_;
        noise.head = head;
        for (int v = 0; v < kEngineVoices; ++v) {
            if (!(liveBits >> v & 1)) continue;
            drawVoice(v, n, prev[v]);
            if (phase[v] < prev[v] || phase[v] >= nextFiring[v])
                nextFiring[v] = nextFiringAbove(kLayouts[block[v].layout], phase[v]);
        }
        noise.reserve(kOtherRow);
        head = noise.head;
        jitterTimer_ = jitterTimer, pop_ = pop, burst_ = burst, energy_ = energy, flash_ = flash, tick_ = tick;
        storeLevels(n, e);
        store4(others + n * kOtherRow, load4(values + head));
        store4(others + n * kOtherRow + 4, load4(values + head + 4));
        head += perSample;
        ++n;
    }
    noise.head = head;
    rpm = rpm_, throttle = throttle_, gain = gain_, pitch = pitch_, muffle = muffle_, phase = phase_;
    jitterTimer = jitterTimer_, pop = pop_, burst = burst_, energy = energy_, flash = flash_, tick = tick_;
    for (int v = 0; v < kEngineVoices; ++v) {
        if (liveBits >> v & 1) block[v].active = count;
        if (holdingBits >> v & 1) {
            const float* w = held[v];
            phase[v] = w[0], jitterTimer[v] = w[1], pop[v] = w[2], burst[v] = w[3], energy[v] = w[4], flash[v] = w[5];
            tick[v] = w[6];
        }
        voices[v].sampleCounter = (voices[v].sampleCounter + block[v].active) & 0x7fffffff;  // wraps on a multiple of 32
        for (int k = 0; k < block[v].designCount; ++k) design(v, block[v].designs[k]);
    }
}

void EngineVoices::design(int v, EngineDesign& d) {
    const EngineVoiceParams& p = block[v].p;
    const EngineLayout& L = kLayouts[block[v].layout];
    static_assert(std::size(EngineDesignMemo{}.lowPass) == EngineLanes::kLowPassCount &&
                  std::size(EngineDesignMemo{}.bandPass) == EngineLanes::kBandPassCount);
    EngineDesignMemo& memo = voices[v].lastDesign;
    const uint32_t inputs[5] = {std::bit_cast<uint32_t>(d.throttle), std::bit_cast<uint32_t>(d.revs),
                                std::bit_cast<uint32_t>(d.muffle), std::bit_cast<uint32_t>(p.redline),
                                uint32_t(block[v].layout)};
    if (memo.made && std::equal(inputs, inputs + 5, memo.inputs)) {
        std::copy(std::begin(memo.lowPass), std::end(memo.lowPass), d.lowPass);
        std::copy(std::begin(memo.bandPass), std::end(memo.bandPass), d.bandPass);
        return;
    }
    const float th = d.throttle;
    const float g = clamp(d.revs / p.redline, 0, 1.1f);
    const float m = std::pow(g, 0.6f);
    d.lowPass[EngineLanes::kBodyLow1].design((th * 3640 + 1560.0001f) * m + 520, 0.75f, false);
    d.lowPass[EngineLanes::kBodyLow2].design((th * 4900 + 2100) * m + 800, 0.6f, false);
    d.bandPass[EngineLanes::kResonanceA].design((g * 0.4f + 0.9f) * L.resonanceA, 1.3f, true);
    d.bandPass[EngineLanes::kBark].design(g * 2600 + 1500, 0.8f, true);
    d.bandPass[EngineLanes::kResonanceB].design((g * 0.9f + 0.8f) * L.resonanceB, 3, true);
    d.bandPass[EngineLanes::kIntake].design(g * 1700 + 800, 0.9f, true);
    d.lowPass[EngineLanes::kMuffle].design(17000 - d.muffle * 15000, 0.7f, false);
    // The fixed filters: the same design every time.
    static const Biquad hiss = designed(6200, 2, true), popNoise = designed(2400, 0.7f, false),
                        tickFilter = designed(3100, 3, true);
    d.bandPass[EngineLanes::kHiss] = hiss;
    d.lowPass[EngineLanes::kPopNoise] = popNoise;
    d.bandPass[EngineLanes::kTick] = tickFilter;
    memo.made = true;
    std::copy(inputs, inputs + 5, memo.inputs);
    std::copy(std::begin(d.lowPass), std::end(d.lowPass), memo.lowPass);
    std::copy(std::begin(d.bandPass), std::end(d.bandPass), memo.bandPass);
}

// One voice's draws and levels for sample n in full, its phase already stepped from prev.
void EngineVoices::drawVoice(int v, int n, float prev) {
    const float th = throttle[v];
    const float e = std::max(rpm[v], 300.0f);
    const float lo = clamp(1 - (e - 1000) * 0.0004f, 0, 1);
    if (!(jitterTimer[v] > 0)) {
        jitterTimer[v] = 0.1f + 0.05f * audioNoiseValue();
        voices[v].jitter = 1 + (1 - th) * lo * 0.25f * audioNoiseValue();
    }
    fire(v, n, prev, e, th, lo);
    in.ua[n][v] = audioNoiseValue();
    in.ub[n][v] = audioNoiseValue();
    energy[v] *= 0.9975f;
    flash[v] *= 0.985f;
    tick[v] *= 0.995f;
    if (lo > 0.6f && th < 0.15f && audioNoiseValue() > 0.9993f) tick[v] = 0.6f;
    pop[v] *= 0.9984f;
    burst[v] *= 0.965f;
    if (pop[v] > 0.05f && audioNoiseValue() > 0.995f) burst[v] = pop[v];
}

void EngineVoices::fire(int v, int n, float prev, float e, float th, float lo) {
    EngineVoice& s = voices[v];
    Block& b = block[v];
    const EngineVoiceParams& p = b.p;
    const EngineLayout& L = kLayouts[b.layout];
    const float g = clamp(e / p.redline, 0, 1.1f);
    const float now = phase[v];
    const bool wrapped = now < prev;
    for (int i = 0; i < 4 && L.firing[i] <= 1; ++i) {
        float f = L.firing[i];
        bool fired = wrapped ? (f > prev || f <= now) : (prev < f && f <= now);
        if (!fired) continue;
        flash[v] = 1;
        bool misfire = false;
        if (e > p.redline * 0.985f && th > 0.4f) misfire = audioNoiseValue() > 0;
        if (p.cut || misfire) {
            if (audioNoiseValue() > 0.55f) pop[v] = std::max(pop[v], 0.8f);
            continue;
        }
        float spread = lo * L.randomness * (1.2f - th) + 0.03f;
        float r = audioNoiseValue();
        r += audioNoiseValue();
        float gainIn = L.pulseGain[i], h = s.jitter;
        float w = spread * h * (0.39f * th + 0.11f) * (r * gainIn) + (0.78f * th + 0.22f) * gainIn * h;
        if (lo > 0.5f && th < 0.1f && audioNoiseValue() > 0.992f) w *= 0.25f;
        if (th < 0.12f && g > 0.3f) {
            w *= 0.3f + 0.15f * audioNoiseValue();
            if (audioNoiseValue() > 0.9f) pop[v] = std::max(pop[v], 0.45f + 0.5f * std::fabs(audioNoiseValue()));
        }
        // The pulse takes the next of the eight slots (pulseCounter mod 8) from this sample on.
        b.firings[b.firingCount++] = {n, clamp(20.4f / e, 0.0012f, 0.03f) * kSampleRate, w};
        s.pulseCounter = (s.pulseCounter + 1) & 0x7fffffff;  // wraps on a multiple of 8
        energy[v] += w * th;
    }
}

void EngineVoices::addPulses(int v) {
    EngineVoice& s = voices[v];
    Block& b = block[v];
    std::fill(b.sum, b.sum + b.active, 0.0f);
    // Slot by slot, so every sample adds its pulses in slot order, as one sample at a time does.
    for (int slot = 0; slot < 8; ++slot) {
        EnginePulse& pulse = s.pulses[slot];
        int from = 0;
        for (int k = (slot - (b.firstPulse & 7) + 8) % 8; k < b.firingCount; k += 8) {
            const EngineFiring& f = b.firings[k];
            addPulse(pulse, from, f.sample, b.sum);
            pulse = {0, f.length, f.amplitude};
            from = f.sample;
        }
        addPulse(pulse, from, b.active, b.sum);
    }
}


void EngineVoices::runCombs(int v) {
    EngineVoice& s = voices[v];
    Block& b = block[v];
    const EngineLayout& L = kLayouts[b.layout];
    // The excitation, then the first comb on it (y1 into y2 for now), then the second.
    for (int n = 0; n < b.active; ++n) b.c[n] = (0.9f * in.ua[n][v] + 1) * b.sum[n];
    runComb(s.comb1.data(), s.comb1Index, combDelay(L.comb1Seconds), -0.52f, b.c, b.y2, b.active);
    runComb(s.comb2.data(), s.comb2Index, combDelay(L.comb2Seconds), 0.3f, b.y2, b.y2, b.active);
}

void EngineVoices::runLanes(int count, float* out) {
    bool any = false;
    for (const Block& b : block) any = any || b.active > 0;
    if (!any) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // A voice that falls silent keeps its lanes' state from that sample: its lanes run on with
    // the others (their results unused) and get their state back at the end.
    float held[kEngineVoices][EngineLanes::kStateWords];
    bool holding[kEngineVoices] = {};
    int nextDesign[kEngineVoices] = {};
    Mask4 live = {};
    int n = 0;
    while (n < count) {
        int next = count;
        for (int v = 0; v < kEngineVoices; ++v) {
            const Block& b = block[v];
            while (nextDesign[v] < b.designCount && b.designs[nextDesign[v]].sample == n) {
                const EngineDesign& d = b.designs[nextDesign[v]++];
                for (int i = 0; i < EngineLanes::kLowPassCount; ++i) lanes.lowPass[i].set(v, d.lowPass[i]);
                for (int i = 0; i < EngineLanes::kBandPassCount; ++i) lanes.bandPass[i].set(v, d.bandPass[i]);
            }
            if (b.active > n) {
                live[v] = -1;
                next = std::min(next, b.active);
            } else if (!holding[v]) {
                lanes.saveLane(v, held[v]);
                holding[v] = true;
                live[v] = 0;
            }
            if (nextDesign[v] < b.designCount) next = std::min(next, int(b.designs[nextDesign[v]].sample));
        }
        runSamples(n, next, live, out);
        n = next;
    }
    for (int v = 0; v < kEngineVoices; ++v)
        if (holding[v]) lanes.restoreLane(v, held[v]);
}

void EngineVoices::runSamples(int from, int to, Mask4 live, float* out) {
    // In three passes of at most 32 samples, each with short chains within a sample, so that
    // consecutive samples overlap: the filters of the inputs, the voices' mix, then the DC
    // blocker and the distance filter.
    constexpr int kPiece = 32;
    using L = EngineLanes;
    L& l = lanes;
    const Lanes4 redline = {block[0].p.redline, block[1].p.redline, block[2].p.redline, 1};
    alignas(16) float a[kPiece][4], b[kPiece][4], cb[kPiece][4], k[kPiece][4];
    alignas(16) float j[kPiece][4], r[kPiece][4], h[kPiece][4], pn[kPiece][4], v[kPiece][4];
    for (int start = from; start < to; start += kPiece) {
        const int count = std::min(kPiece, to - start);
        const int end = start + count;
        // Each filter two samples at a time, so its coefficients and state words are read and
        // written once for both.
        auto filters = [&](auto samples, int n, int i) {
            constexpr int S = decltype(samples)::value;
            stepFilters<S>(l.bandPass[L::kResonanceA], &BiquadLanes::bandPass, in.y2 + n, a + i);
            stepFilters<S>(l.lowPass[L::kBodyLow1], &BiquadLanes::lowPass, in.y2 + n, b + i);
            stepFilters<S>(l.lowPass[L::kBodyLow2], &BiquadLanes::lowPass, b + i, b + i);
            stepFilters<S>(l.bandPass[L::kBark], &BiquadLanes::bandPass, in.c + n, cb + i);
            stepFilters<S>(l.bandPass[L::kResonanceB], &BiquadLanes::bandPass, in.sum + n, k + i);
            stepFilters<S>(l.bandPass[L::kIntake], &BiquadLanes::bandPass, in.ub + n, j + i);
            stepFilters<S>(l.bandPass[L::kTick], &BiquadLanes::bandPass, in.ub + n, r + i);
            stepFilters<S>(l.bandPass[L::kHiss], &BiquadLanes::bandPass, in.ua + n, h + i);
            stepFilters<S>(l.lowPass[L::kPopNoise], &BiquadLanes::lowPass, in.ua + n, pn + i);
        };
        {
            int n = start, i = 0;
            for (; n + 2 <= end; n += 2, i += 2) filters(std::integral_constant<int, 2>{}, n, i);
            if (n < end) filters(std::integral_constant<int, 1>{}, n, i);
        }
        // The body's tone: its drive, then its tanh, in passes of their own (the tanh is a long
        // chain in a sample, and short passes let samples overlap).
        for (int n = start, i = 0; n < end; ++n, ++i) {
            const Lanes4 e = load4(in.revs[n]), th = load4(in.throttle[n]);
            const Lanes4 g = clamp4(e / redline, 0, 1.1f);
            const Lanes4 lo = clamp4(1 - (e - 1000) * 0.0004f, 0, 1);
            store4(v[i], ((0.5f * th + 0.18f) * load4(cb[i]) * (g + 0.4f) + ((0.35f * lo + 0.22f) * load4(a[i]) + load4(b[i]))) *
                             (1.2f * th + 1.3f + 0.6f * g));
            store4(a[i], g);
        }
        for (int i = 0; i < count; ++i) store4(cb[i], 0.85f * tanhVoice4(load4(v[i])));
        Lanes4 whinePhase1 = l.whinePhase1, whinePhase2 = l.whinePhase2;
        for (int n = start, i = 0; n < end; ++n, ++i) {
            const Lanes4 e = load4(in.revs[n]), th = load4(in.throttle[n]), ua = load4(in.ua[n]);
            const Lanes4 g = load4(a[i]), bodyTone = load4(cb[i]);
            const Lanes4 rumble = sqrt4(th) * th * ((0.9f * g + 0.27f) * load4(k[i]));
            const Lanes4 intake = load4(j[i]) * load4(in.energy[n]) * (0.35f * th);
            // The phases never go negative, so truncation takes off the whole turns (floor, without a call).
            whinePhase1 += e * 9.43310624e-6f;
            whinePhase1 -= truncate4(whinePhase1);
            whinePhase2 += e * 1.3983371e-5f;
            whinePhase2 -= truncate4(whinePhase2);
            const Lanes4 whine = (0.004f * sinTurns4(whinePhase2) + 0.006f * sinTurns4(whinePhase1)) * (th + 0.3f);
            const Lanes4 flashHiss = load4(h[i]) * load4(in.flash[n]) * 0.05f;
            const Lanes4 tickNoise = load4(r[i]) * load4(in.tick[n]) * 0.08f;
            const Lanes4 popLevel = load4(in.pop[n]), burstLevel = load4(in.burst[n]);
            store4(v[i], ((ua * burstLevel * 0.5f + rumble) + load4(pn[i]) * popLevel * 1.3f) +
                             (((whine + intake) * g + flashHiss) + (tickNoise + bodyTone)));
        }
        l.whinePhase1 = whinePhase1, l.whinePhase2 = whinePhase2;
        Lanes4 dcY = l.dcY, dcX = l.dcX;
        BiquadLanes muffleFilter = l.lowPass[L::kMuffle];
        for (int n = start, i = 0; n < end; ++n, ++i) {
            const Lanes4 x = load4(v[i]);
            const Lanes4 dc = (x + dcY - dcX) * 0.995f;
            dcX = x;
            dcY = dc;
            store4(v[i], keepWhere(live, muffleFilter.lowPass(dc) * load4(in.gain[n]) * 0.9f));
        }
        l.dcY = dcY, l.dcX = dcX;
        l.lowPass[L::kMuffle] = muffleFilter;
        // The voices' sum, four samples at a time across the lanes.
        int q = 0;
        for (; q + 4 <= count; q += 4) {
            __m128 y0 = _mm_load_ps(v[q]), y1 = _mm_load_ps(v[q + 1]), y2 = _mm_load_ps(v[q + 2]), y3 = _mm_load_ps(v[q + 3]);
            _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
            store4(out + start + q, ((0.0f + (Lanes4)y0) + (Lanes4)y1) + (Lanes4)y2);
        }
        for (; q < count; ++q) out[start + q] = ((0.0f + v[q][0]) + v[q][1]) + v[q][2];
    }
}
