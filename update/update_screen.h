// The screen shown while a new build downloads. The download itself is not built yet, so
// start-up only ever draws it in the UI check's sample frame.
#pragma once
#include <cstdint>

// state 0 checking, 1 no update, 2 found, 3 downloading, 4 verifying, 5 failed; seconds since
// the screen began; the new build's number; progress 0..1; bytes received and expected; the
// rate in bytes per second.
void screenUpdate(int state, float seconds, int newBuild, float progress, uint64_t received, uint64_t expected,
                  float rate);
