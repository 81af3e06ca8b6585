/*
 * Holds the storage of three global models.
 */
#include "world/sim/models.h"

GModel bikeModel;
GModel summitModel;
GModel winterModel;
