// The multiplayer and tournaments menu screens and the matchmaking and garage-invite
// overlays. Not built yet: they draw nothing.
#include "online/multiplayer_screens.h"

void drawGarageInvite() {}
void drawMatchSearch() {}
void screenMultiplayer() {}
void screenTournaments() {}
