/*
 * Holds the one definition of each model the header declares.
 */
#include "race/models.h"

GModel bikeModel;
GModel summitModel;
GModel winterModel;
