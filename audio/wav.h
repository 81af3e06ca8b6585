// 16-bit mono PCM WAV at 44100 Hz: the one format of the sound exports and the mix capture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kWavHeaderBytes = 44;

// The 44-byte header for sampleCount samples.
std::string wavHeader(uint32_t sampleCount);
// Multiply, clamp to -32767..32767, truncate toward zero.
int16_t toPcm16(float v, float factor);
// Appends one sample little-endian.
void appendPcm16(std::string& bytes, int16_t v);
// Writes folder + name crash-safely; a file that cannot be written is skipped, false.
bool writeWav16(const std::string& folder, const std::string& name, const std::vector<int16_t>& samples);
