// The engine of one bike as the audio engine hears it.
#pragma once
#include "audio/audio_engine.h"
#include "race/rider.h"

// Engine speed, gear and load of the rider's bike into one voice record.
void engineModel(Rider& r, float dt, EngineVoiceParams& voice);
