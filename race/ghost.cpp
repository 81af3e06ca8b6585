// The Time Attack ghost: sampling, the best-lap rule, playback and its files. The ghost
// proper replaces these bodies; for now Time Attack runs without one.
#include "race/race.h"

void Race::sampleGhost(float dt) { (void)dt; }
void Race::ghostLapDone(float lapTime) { (void)lapTime; }
void Race::playGhost(float dt) { (void)dt; }
void Race::loadGhost() {
    ghostBest.clear();
    ghostBestTime = 0;
}
void Race::saveGhost() {}
