/*
 * Creates the single race record that the header declares for everyone.
 */
#include "race/race.h"

Race race;
