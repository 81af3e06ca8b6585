// The 36 sound effects, synthesised once per mixer thread (and once per sound export).
#pragma once
#include <vector>

using SoundBank = std::vector<std::vector<float>>;

struct Rng;

// The generator of sound id run on the given Rng: the buffer before it is finished.
std::vector<float> synthesiseSound(int id, Rng& rng);
// One finished sound (normalised, trimmed, faded) from its own freshly seeded Rng.
std::vector<float> buildSound(int id);
// Fills the bank with every sound in its slot by id. The sounds are built on up to eight
// threads; the result does not depend on how many.
void buildSoundBank(SoundBank& bank);
