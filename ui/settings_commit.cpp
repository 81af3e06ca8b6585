#include "ui/settings_commit.h"

#include <string>

#include "app/paths.h"
#include "app/settings_file.h"
#include "app/startup_log.h"
#include "audio/audio_engine.h"
#include "gfx/gfx.h"
#include "race/race.h"

namespace {
GraphicsSettings graphicsBlock(const Settings& s) {
    GraphicsSettings g;
    g.msaa = s.msaa;
    g.scale = s.scale;
    g.shadowRes = s.shadowRes;
    g.shadows = s.shadows;
    g.cloudSteps = s.cloudSteps;
    g.clouds = s.clouds;
    g.bloom = s.bloom;
    g.vsync = s.vsync;
    g.rt = s.rt;
    g.soft = s.soft;
    g.wet = s.wet;
    g.hwrt = s.hwrt;
    g.fxaa = s.fxaa;
    g.mblur = s.mblur;
    g.dynfps = s.dynfps;
    return g;
}
}  // namespace

void saveLiveSettings() {
    std::string err;
    if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
        startupLog(err.c_str());
}

void commitSettings() {
    const Settings& s = race.settings;
    if (race.gfx) race.gfx->applySettings(graphicsBlock(s));
    if (race.audio) {
        race.audio->masterVolume.exchange(s.vol);
        race.audio->sfxVolume.exchange(s.sfx);
        race.audio->engineVolume.exchange(s.eng);
    }
    saveLiveSettings();
}
