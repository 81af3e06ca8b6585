/*
 * Holds the storage of three program-wide models, two of them read by dressBuiltTrack.
 */
#include "world/models.h"

GModel bikeModel;
GModel summitModel;
GModel winterModel;
