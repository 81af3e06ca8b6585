// The instant replay: recording and playback. The replay proper replaces these bodies; for
// now nothing is recorded and a replay ends at once.
#include "race/race.h"

void Race::playReplay(float dt) {
    (void)dt;
    replayPlaying = false;
}
void Race::recordReplay(float dt) { (void)dt; }
