/*
 * Answers -1, meaning no picture, for any tournament and kind.
 */
#include "online/tournament.h"

int tournamentArt(const Tournament&, const std::string&) { return -1; }
