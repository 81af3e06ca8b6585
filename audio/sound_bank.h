// The 36 sound effects, synthesised once per mixer thread (and once per sound export).
#pragma once
#include <vector>

using SoundBank = std::vector<std::vector<float>>;

// One finished sound (normalised, trimmed, faded) from its own freshly seeded Rng.
std::vector<float> buildSound(int id);
// Fills the bank with every sound in its slot by id. The sounds are built on up to eight
// threads; the result does not depend on how many.
void buildSoundBank(SoundBank& bank);
