// The engine model and the three engine voices. For now one plain voice for the player: the
// gearbox, the engine table and the voices of nearby rivals replace this body.
#include "race/engine_sound.h"

#include <algorithm>

#include "race/race.h"

void engineModel(Rider& r, float dt, EngineVoiceParams& voice) {
    (void)dt;
    float top = r.bike ? r.bike->topSpeed : 77.0f;
    voice.redline = 14000;
    voice.layout = 0;
    voice.rpm = 1300 + std::clamp(r.speed / (top + 32), 0.0f, 1.0f) * (voice.redline - 1300);
    voice.throttle = r.throttleSmooth;
    r.rpm = voice.rpm;
}

void Race::updateEngineSound(float dt) {
    if (!player) return;
    EngineVoiceParams voice;
    engineModel(*player, dt, voice);
    voice.gain = player->crashed ? 0.0f : 0.22f;
    hudRevs = voice.rpm;
    hudGear = player->gear;
    if (audio) audio->setEngineVoice(0, voice);
}
