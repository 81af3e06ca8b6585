// The multiplayer screen (menu screen 6), the tournaments screen (menu screen 7), and the
// garage-invite and match-search overlays the frame loop draws after every menu screen.
#pragma once

void screenMultiplayer();
void screenTournaments();
void drawGarageInvite();
void drawMatchSearch();
