/*
 * Turns the command line and the settings keys' environment variables into changes of the
 * settings, the race set-up and the first screen. The functions write straight over what they
 * find, so the later line wins: where a preset is applied it comes before the single values that
 * must hold against it.
 */
#include "app/shell/options.h"

#include <algorithm>

#include "app/command_line.h"
#include "app/settings_keys.h"
#include "race/menu_screen.h"
#include "race/race_tables.h"

void applySetupOptions(RaceSetup& setup) {
    // The current value is the default, so without the option it stays, though still clamped;
    // "--mode 99" gives the last mode.
    setup.mode = std::clamp(argInt("--mode ", setup.mode), 0, kModeCount - 1);
    setup.track = std::clamp(argInt("--track ", setup.track), 0, kTrackCount - 1);
    setup.timeOfDay = std::clamp(argInt("--tod ", setup.timeOfDay), 0, kTimeOfDayCount - 1);
    if (hasOption("--rain")) setup.weather = true;
    if (hasOption("--dry")) setup.weather = false;
}

void applyCheckRunSettings(Settings& s, bool loopCheck) {
    s.applyPreset(2);
    s.dynfps = 0;
    s.bike = 0;
    s.cam = loopCheck ? kCameraChase : kCameraHelmet;
    s.slowmo = true;
    s.rumble = false;
    s.mph = false;
    s.vol = 0;
}

// Each value is kept to what a settings file may hold: a shadow map of 16384 fails to allocate
// and silently loses the shadows, a detail of 99999 puts the scenery out of sight.
void applyEnvOverrides(Settings& s) {
    for (const SettingKey& k : settingKeys()) {
        if (!k.env) continue;
        // The current value goes in as the default, so an unset variable changes nothing: a switch
        // that is on enters as 1 and stays on.
        if (k.b) k.b.in(s) = envFloat(k.env, k.b.in(s) ? 1.0f : 0.0f) > 0.5f;
        else if (k.f) k.f.in(s) = k.allowed(envFloat(k.env, k.f.in(s)));
        else if (k.i) k.i.in(s) = k.allowed(envInt(k.env, k.i.in(s)));
    }
}

void applyTrailerSettings(Settings& s) {
    s.applyPreset(4);
    s.vsync = false;
    s.dynfps = 0;
    s.msaa = hasOption("--msaa1") ? 1 : 4;
    // hwrt is set either way, while rt is only ever switched off here and otherwise stays as the
    // preset left it.
    s.hwrt = !hasOption("--nohwrt");
    if (hasOption("--nort")) s.rt = false;
    s.names = false;
    s.flames = true;
    s.quack = true;
    s.slowmo = false;
    s.shake = false;
    s.vol = 0;
    s.fps = false;
    s.comms = false;
}

StartOptions applyStartOptions(Settings& s, bool autoStart) {
    StartOptions o;
    if (hasOption("--screen quick")) o.menuScreen = kMenuQuick;
    if (hasOption("--screen career")) o.menuScreen = kMenuCareer;
    if (hasOption("--screen editor")) {
        o.menuScreen = kMenuEditor;
        o.editorReset = true;
    }
    if (autoStart) {
        o.replayAt = argInt("--replayat ", 0);
        o.photoAt = argInt("--photoat ", 0);
    }
    // The order matters: a preset applied later could overwrite the variables' values, and the
    // switches further down must win over both.
    if (hasOption("--ultraplus")) s.applyPreset(4);
    if (autoStart) applyEnvOverrides(s);
    o.dxrDebug = hasOption("--dxrdebug");
    if (hasOption("--nohwrt")) s.hwrt = false;
    if (hasOption("--nort")) s.rt = false;
    if (hasOption("--wet")) s.wet = true;
    o.fullscreen = hasOption("--fullscreen");
    if (hasOption("--novsync")) s.vsync = false;
    // Tested after "--screen", so "--screen quick --garage" opens the garage, and "--settings"
    // wins over both.
    if (hasOption("--garage")) o.menuScreen = kMenuGarage;
    if (hasOption("--settings")) o.menuScreen = kMenuSettings;
    return o;
}
