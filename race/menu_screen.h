// The menu screen the screens show; 8 while a race runs.
#pragma once
#include <cstdint>

extern int32_t menuScreen;
