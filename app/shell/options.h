// The command-line options and environment variables that change the run's settings, race
// set-up and first screen, each applied at its own start-up step.
#pragma once
#include "app/settings.h"

// "--mode ", "--track ", "--tod ", "--rain" and "--dry" (which wins over "--rain").
void applySetupOptions(RaceSetup& setup);
// What check runs ride with: the start-up graphics, bike 0, the chase camera in a loop check
// and the helmet camera otherwise, slow motion on, no rumble, km/h, silence.
void applyCheckRunSettings(Settings& s, bool loopCheck);
// The settings keys' environment variables (settings_keys.cpp: "KV_MSAA", "KV_RS" ...), each
// number taken as a settings file takes it; text that is not a number leaves the value as it is.
// A switch is on above 0.5.
void applyEnvOverrides(Settings& s);
// The trailer capture's look and sound ("--msaa1", "--nohwrt", "--nort" count here).
void applyTrailerSettings(Settings& s);

// The options of the last start-up step that pick a screen or change graphics, in the order
// they are tested. The settings changes are made on s; the rest is reported.
struct StartOptions {
    int menuScreen = -1;      // -1: unchanged
    bool editorReset = false;  // "--screen editor": a custom track under 4 points is replaced
    bool fullscreen = false;   // "--fullscreen": switch once
    bool dxrDebug = false;
    int replayAt = 0, photoAt = 0;  // seconds, autoStart runs only
};
StartOptions applyStartOptions(Settings& s, bool autoStart);
