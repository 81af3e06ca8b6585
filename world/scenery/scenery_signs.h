// The track's printed signage: the strip of four sponsor banners, the KESTRELVOX board and
// the two warning boards hung over the track before the loops and jumps.
#pragma once
#include "world/kit/texture_kit.h"

Image paintAdBanner();       // 2048 x 128, four panels
Image paintKestrelBoard();   // 1024 x 128, chequered edges
Image paintLoopWarning();    // 1024 x 128
Image paintJumpWarning();    // 1024 x 128
