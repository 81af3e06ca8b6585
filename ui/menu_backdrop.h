// The larger drawings several screens share: the menus' backdrop with the logo, the logo
// itself (declared with the shared UI state) and the picture area of a tournament card.
// None of them applies uiAlpha or reads input.
#pragma once
#include "ui/ui_shared.h"

struct Tournament;

// The full-window menu background over the live scene: tint, darkened bottom, the slanted
// left panel with its lime edge, the top bar and the logo. u is the layout unit.
void menuBackdrop(float u);
// The tournament's art filling the box, or its theme colours and initial until the art is there.
void drawEventCard(const Tournament& t, float x, float y, float w, float h);
