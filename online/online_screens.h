// The online screens and overlays the frame loop draws. Not built yet: they draw nothing,
// and the online race menu never opens.
#pragma once
#include <cstdint>

struct OnlineRace {
    uint8_t menuOpen = 0;  // the pause action toggles it in an online race
};
extern OnlineRace onlineRace;

void screenOnlineRaceMenu();
void screenOnlineFinish();
void drawGarageInvite();
void drawMatchSearch();
void screenMultiplayer();
void screenTournaments();
