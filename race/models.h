// The three models start-up loads once; they live until the process ends.
#pragma once
#include "gfx/records/glb_model.h"

extern GModel bikeModel;    // the bike with its rider
extern GModel summitModel;  // the mountain scenery
extern GModel winterModel;  // the winter props
