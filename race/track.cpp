/*
 * Holds the single track shared by its builder and queries.
 */
#include "race/track.h"

Track track;
