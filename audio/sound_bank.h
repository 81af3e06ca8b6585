// The 36 sound effects, synthesised once per mixer thread (and once per sound export).
#pragma once
#include <vector>

using SoundBank = std::vector<std::vector<float>>;

// Fills the bank with one finished buffer per sound id, each from its own seeded Rng.
void buildSoundBank(SoundBank& bank);
