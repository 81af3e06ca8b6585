// The program's major records that the shell itself owns, defined together in globals.cpp so
// they are built in a fixed order before main and destroyed in the reverse order after it.
#pragma once
#include "gfx/gfx.h"
#include "gfx/glb_model.h"

extern Gfx gfx;
extern GModel bikeModel;    // the bike with its rider
extern GModel summitModel;  // the mountain scenery
extern GModel winterModel;  // the season's winter props
