// The renderer, the one major record the shell itself defines. The others are defined by
// their own libraries (the race, the track, the models, the audio engine, the input, the
// online client, the presence worker), so that each library's tests link without the shell.
#pragma once
#include "gfx/gfx.h"

extern Gfx gfx;
