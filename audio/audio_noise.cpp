#include "audio/audio_noise.h"

std::mt19937 audioNoise(99);
