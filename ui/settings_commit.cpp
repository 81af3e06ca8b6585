/*
 * Applies and stores race.settings: commitSettings passes them to the renderer and audio engine,
 * then ends in saveLiveSettings, which can also be called alone.
 */
#include "ui/settings_commit.h"

#include <string>

#include "app/paths.h"
#include "app/settings_file.h"
#include "app/startup_log.h"
#include "audio/audio_engine.h"
#include "gfx/gfx.h"
#include "race/race.h"

GraphicsSettings graphicsOf(const Settings& s) {
    GraphicsSettings g;
    copyGraphicsBlock(g, s);
    return g;
}

void saveLiveSettings() {
    std::string err;
    if (!saveSettings(race.settings, Paths::profileSettingsFile, Paths::deviceSettingsFile, err))
        startupLog(err.c_str());
}

void commitSettings() {
    const Settings& s = race.settings;
    // Renderer and audio engine may be absent; that step is then skipped and the save still runs.
    if (race.gfx) race.gfx->applySettings(graphicsOf(s));
    if (race.audio) {
        race.audio->masterVolume.exchange(s.vol);
        race.audio->sfxVolume.exchange(s.sfx);
        race.audio->engineVolume.exchange(s.eng);
    }
    saveLiveSettings();
}
