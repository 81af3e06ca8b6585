// The start-up's models and track, made ahead on a worker while the renderer starts, the sky
// is read and the clouds grow: the three models read, the set-up's track laid out and dressed
// on a renderer without a device behind stand-ins for the renderer's base meshes (the rig's
// and the tyre tracks'). The main thread takes the models at their loading step and uploads
// the level at the track step, so the loading steps, the log lines and the shared random
// sequence come in the same order as when everything is made there. Without a worker, or
// when the renderer's base differs from the stand-ins, the track step builds as before.
#pragma once
#include <string>

#include "gfx/records/glb_model.h"

// Begins the worker for the track buildTrack(trackId) builds.
void startEarlyTrack(int trackId);
// The model read for this file name, waited for and moved into `model`: true when it was
// read ahead (then `read` and `error` tell how it went); false when nothing was begun.
bool takeEarlyModel(const char* file, GModel& model, bool& read, std::string& error);
// buildTrack's take of a track built ahead: true when the level of track `id` is now the
// renderer's (the layout and the scenery results already in place); otherwise the shared
// random sequence is put back as it was before the worker drew, for the build that follows.
// Only the first call can take it.
bool takeEarlyTrack(int id);
// Waits for a worker whose work was not taken and drops it (the shutdown's first steps).
void dropEarlyTrack();
// Whether the worker is still at work; never waits.
bool earlyTrackBusy();
