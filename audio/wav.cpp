/*
 * Builds a whole WAV image in memory, header first and then the samples, and hands it to the file
 * writer in one piece. Multi-byte values are written byte by byte, so the result is little-endian
 * on any machine.
 */
#include "audio/wav.h"

#include <cmath>

#include "platform/files.h"

namespace {
void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& b, uint16_t v) {
    b.push_back(char(v & 0xff));
    b.push_back(char(v >> 8));
}
}  // namespace

std::string wavHeader(uint32_t sampleCount) {
    uint32_t dataBytes = 2 * sampleCount;
    std::string h;
    h.reserve(kWavHeaderBytes);
    h += "RIFF";
    // Counts what follows this field: the other 36 header bytes and the samples.
    put32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1);
    put16(h, 1);
    put32(h, 44100);
    // Bytes per second: 44100 samples of two bytes each.
    put32(h, 88200);
    put16(h, 2);
    put16(h, 16);
    h += "data";
    put32(h, dataBytes);
    return h;
}

int16_t toPcm16(float v, float factor) {
    float x = v * factor;
    if (!(x > -32767.0f)) x = x != x ? 0.0f : -32767.0f;  // NaN becomes silence, not a wild value
    if (x > 32767.0f) x = 32767.0f;
    return int16_t(std::trunc(x));
}

void appendPcm16(std::string& bytes, int16_t v) { put16(bytes, uint16_t(v)); }

bool writeWav16(const std::string& folder, const std::string& name, const std::vector<int16_t>& samples) {
    std::string bytes = wavHeader(uint32_t(samples.size()));
    bytes.reserve(kWavHeaderBytes + 2 * samples.size());
    for (int16_t s : samples) appendPcm16(bytes, s);
    std::string err;
    // The error text is dropped; callers learn only success or failure.
    return plat::writeFileAtomic(folder + name, bytes, err);
}
