#include "race/track_select.h"

#include <string>

#include "race/race.h"
#include "race/track_build.h"
#include "race/track_validate.h"

int32_t builtTrackId = -1;

void buildTrack(int id) {
    if (id == 2) {
        std::string message;
        if (!validateTrack(message)) id = 0;
    }
    if (id == builtTrackId) return;
    // The renderer's level reset, the scenery and the minimap join here with world building
    // and the screens.
    buildTrackLayout(id);
    placeTrackObjects();
    builtTrackId = id;
}

void applySky(const RaceSetup& setup) {
    // The sky rows light the renderer only; a race without one has nothing to set.
    (void)setup;
}
