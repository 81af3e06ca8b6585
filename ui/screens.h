// The screens the frame loop draws, and the screen state it reads. Each screen lays itself
// out, draws through the renderer's 2-D primitives, reads `input` and changes screens by
// writing `menuScreen`. The menus are not built yet: every screen draws nothing for now.
#pragma once
#include <cstdint>

// The screen choice, `menuScreen`, and its values are in race/menu_screen.h.
#include "race/menu_screen.h"

// The settings screen's tabs, and the one shown.
enum SettingsTab : int32_t { kTabGraphics, kTabGameplay, kTabAudio, kTabDisplay, kTabEffects, kTabControls };
extern int32_t settingsTab;
// The action whose key is being rebound (-1 none) and which of its two keys.
extern int32_t rebindAction;
extern int32_t rebindSlot;

void screenAccount();
void screenMain();
void screenGarage();
void screenSettings();
void screenQuick();
void screenCareer();
void screenEditor();
void screenReplay();
void screenPhoto();
void drawHud();
void drawFlash();
void screenPause();
void screenFinish();
void screenResults();
void drawPerfOverlay();
