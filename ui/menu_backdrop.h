// The larger drawings several screens share: the menus' backdrop with the logo and the logo
// itself (declared with the shared UI state). Neither applies uiAlpha or reads input.
#pragma once
#include "ui/ui_shared.h"

// The full-window menu background over the live scene: tint, darkened bottom, the slanted
// left panel with its lime edge, the top bar and the logo. u is the layout unit.
void menuBackdrop(float u);
// Where the backdrop's left panel ends at height y: its slanted right edge runs from P + 64u
// at the top of the window to P - 62u at the bottom, P = min(0.51 x client width, 650u).
float menuPanelEdge(float u, float y);
