// The online menu screens: the multiplayer screen (menu screen 6) with its sign-in gate, the
// tournaments screen (menu screen 7: the list, one tournament's details and its
// leaderboard), and the match-search and garage-invite overlays the frame loop draws after
// every menu screen. Each is immediate-mode: drawn every frame from the session, and each
// control sends one lobby message; the service answers with a new "lobby" message.
#pragma once
#include <cstdint>
#include <string>

struct Tournament;

// The online menu screen of a MenuScreenId, drawn; false for one that is not the online
// client's (the frame loop then asks ui's drawMenuScreen).
bool drawOnlineScreen(int32_t screen);

void screenMultiplayer();
// The sign-in gate of the online screens, titled "Multiplayer" or "Tournaments".
void onlineGate(const std::string& title);

// Finds a match for the player's garage (opening one when there is none); an empty id is a
// quick match. Only the host may search.
void findMatch(const std::string& tournamentId);
void drawMatchSearch();
// The search panel's second line after elapsedMs of searching.
std::string matchSearchLine(double elapsedMs);
void drawGarageInvite();

void screenTournaments();
void screenTournamentList();
void screenTournamentDetails(const Tournament& t);
void screenLeaderboard(const Tournament& t);

// The details' scoring line: the first four placement points and the points per shove,
// joined by a middle dot between three blanks each side.
std::string scoringText(const Tournament& t);
// The leaderboard rules' line: the first four placement points, joined by a middle dot
// between two blanks each side.
std::string rulesPlacementText(const Tournament& t);

// The tournament list's chosen day (a local midnight; 0 before the first frame) and scroll.
struct TournamentListView {
    double day = 0;
    float scroll = 0, scrollShown = 0;
};
extern TournamentListView tournamentListView;
// The details' selected reward tab.
extern int32_t rewardTab;

// The dimmed window under the signed-in online screens, with the lime bar along the top;
// false without a renderer.
bool onlineBackdrop(float inkAlpha, float barHeight);

// The player is in a garage, and is its host.
bool inGarage();
bool isGarageHost();
