// The winter dressing of a freshly built track: the two scenery models registered and
// batched, procedural textures, ground, road and kerbs, loops, ramps and rings, signs,
// grandstands, lamps, roadside, forest and props, handed to the renderer's level lists. Runs
// once per track build on the main thread, after the level reset and the track layout;
// cannot fail. Also refills the model registry and the scenery results the race reads.
#pragma once

struct Gfx;
struct GModel;

// Worker threads for the parts of the build that draw no random numbers (the textures);
// 0 means one per hardware thread. The result is the same for every count.
extern int sceneryBuildThreads;

void buildScenery(Gfx& gfx, const GModel& summit, const GModel& winter);
// The game's dressing of the track just built: the renderer's winter look for a winter
// track, then buildScenery with the loaded scenery models.
void dressBuiltTrack(Gfx& gfx);
