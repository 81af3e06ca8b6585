/*
 * Storage for the scenery build's shared results, with mesh indices starting at -1.
 */
#include "race/scenery_results.h"

std::vector<JumpRing> jumpRings;
std::vector<Vec3> crowdPoints;
int32_t unitBoxMesh = -1;
int32_t ringMesh = -1;
int32_t slickMesh = -1;
Material iceRingMaterial;
Material slickMaterial;
