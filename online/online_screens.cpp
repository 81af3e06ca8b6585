#include "online/online_screens.h"

OnlineRace onlineRace;

void screenOnlineRaceMenu() {}
void screenOnlineFinish() {}
void drawGarageInvite() {}
void drawMatchSearch() {}
void screenMultiplayer() {}
void screenTournaments() {}
