// The two screens of an online race, drawn in place of the offline pause menu and finish
// screens while the race's online flag is set: the end-of-race panel (a waiting list, then
// the results with points) and the small ONLINE RACE menu, which does not pause the race.
#pragma once
#include <string>

// What the frame loop reads and draws beside them.
#include "online/multiplayer_screens.h"
#include "online/online_race.h"

void screenOnlineFinish();
void screenOnlineRaceMenu();

// "YOU WIN" for place 1, else "FINISHED " with the place and its suffix.
std::string finishTitle(int place);
// The player's place: that of the last result row with the player's name; 0 when none.
int onlinePlace();
