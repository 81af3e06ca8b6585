// The screens the frame loop draws, and the screen state it reads. Each screen lays itself
// out, draws through the renderer's 2-D primitives, reads `input` and changes screens by
// writing `menuScreen`. The race's screens each have a file of their own (the HUD, the pause
// menu, the finish card, the results, the replay and photo overlays, the performance
// overlay) and so has each menu screen.
#pragma once
#include <cstdint>

// The screen choice, `menuScreen`, and its values are in race/menu_screen.h.
#include "platform/events.h"
#include "race/menu_screen.h"

// The settings screen's tabs, and the one shown.
enum SettingsTab : int32_t { kTabGraphics, kTabGameplay, kTabAudio, kTabDisplay, kTabEffects, kTabControls };
extern int32_t settingsTab;
// The action whose key is being rebound (-1 none) and which of its two keys.
extern int32_t rebindAction;
extern int32_t rebindSlot;

// The menu screen of a MenuScreenId, drawn; false for a value that names none of ui's. The
// multiplayer and tournaments screens are the online client's (drawOnlineScreen, which the
// frame loop asks first).
bool drawMenuScreen(int32_t screen);

void screenAccount();
// One window event while the account screen is shown, as it arrives, so that typing and the
// field keys of a slow frame act in their order: characters and Backspace edit the focused
// field, Tab, Shift+Tab and Enter move the focus, and Enter on the last field sets
// `submitAsked` for the screen. True when the event was the form's alone.
bool accountFormEvent(const plat::Event& e);
void screenMain();
void screenGarage();
void screenSettings();
void screenQuick();
void screenCareer();
void screenEditor();
// While the instant replay plays: letterbox, shot name, progress and the way back.
void screenReplay();
// Photo mode's help panel with the field of view and exposure.
void screenPhoto();
// The in-race HUD (hud.cpp), then the impact flash over everything.
void drawHud();
void drawFlash();
// Over a paused offline race.
void screenPause();
// After an offline win, until the results; its clock is the race's winTime.
void screenFinish();
// Once an offline race is over.
void screenResults();
// Frame rate, ping and frame times in the top right corner, while the fps option is on.
void drawPerfOverlay();
