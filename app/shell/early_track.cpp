#include "app/shell/early_track.h"

#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "app/random.h"
#include "app/shell/early_work.h"
#include "app/shell/globals.h"
#include "app/shell/summit_nodes.h"
#include "app/startup_log.h"
#include "gfx/glb_loader.h"
#include "race/rig/rig.h"
#include "race/track.h"
#include "race/track_build.h"
#include "race/track_select.h"
#include "world/scenery/scenery_build.h"

namespace {

constexpr const char* kModelFiles[3] = {"dazo-summit.glb", "summit.glb", "winter.glb"};

struct EarlyTrackWork {
    bool begun = false;
    int track = -1;
    std::future<void> done;
    GModel models[3];
    bool read[3] = {};
    bool taken[3] = {};
    std::string errors[3];
    std::unique_ptr<Gfx> level;  // the dressed track; none when start-up will stop before it
    std::mt19937 before;         // the shared random sequence before the worker's draws
    std::vector<std::string> logLines;  // what the build logged, for the track step
};
EarlyTrackWork early;

void makeAhead(EarlyTrackWork& w) {
    holdStartupLog(&w.logLines);
    for (int k = 0; k < 3; ++k) w.read[k] = loadGlb(exeFolder() + "assets/" + kModelFiles[k], w.models[k], w.errors[k]);
    // Start-up ends at a model that cannot load, a summit without its nodes or a rig that
    // cannot be built: no track then.
    RigTemplate rig;
    std::string err;
    if (!w.read[0] || !w.read[1] || !w.read[2] || firstMissingSummitNode(w.models[1]) || !rig.build(w.models[0], err)) {
        holdStartupLog(nullptr);
        return;
    }
    // The renderer's base when the track is built: one mesh per rig batch, then the tyre
    // tracks' dynamic mesh; no textures.
    auto level = std::make_unique<Gfx>();
    const size_t baseMeshes = rig.batches.size() + 1;
    level->meshes.resize(baseMeshes);
    level->cpuVertices.resize(baseMeshes);
    level->cpuIndices.resize(baseMeshes);
    level->baseMeshCount = baseMeshes;
    level->baseTextureCount = 0;
    w.before = gameRng();
    buildTrackLayout(w.track);
    level->winter = track.sceneryKind == 2;
    buildScenery(*level, w.models[1], w.models[2]);
    w.level = std::move(level);
    holdStartupLog(nullptr);
}

void waitForWorker() {
    if (early.done.valid()) early.done.get();
}

}  // namespace

void startEarlyTrack(int trackId) {
    early.track = trackToBuild(trackId);
    try {
        early.done = std::async(std::launch::async, makeAhead, std::ref(early));
        early.begun = true;
    } catch (const std::system_error&) {
        early = {};  // no thread to spare: the steps make everything themselves
    }
}

bool takeEarlyModel(const char* file, GModel& model, bool& read, std::string& error) {
    if (!early.begun) return false;
    waitForWorker();
    for (int k = 0; k < 3; ++k) {
        if (std::strcmp(file, kModelFiles[k]) != 0 || early.taken[k]) continue;
        early.taken[k] = true;
        read = early.read[k];
        error = early.errors[k];
        model = std::move(early.models[k]);
        return true;
    }
    return false;
}

bool takeEarlyTrack(int id) {
    if (!early.begun) return false;
    waitForWorker();
    EarlyTrackWork work = std::move(early);
    early = {};
    for (const std::string& line : work.logLines) startupLog(line.c_str());
    if (!work.level) return false;  // nothing drawn, nothing built
    if (id == work.track && gfx.adoptLevel(*work.level)) return true;
    gameRng() = work.before;
    return false;
}

bool earlyTrackBusy() { return stillAtWork(early.done); }

void dropEarlyTrack() {
    waitForWorker();
    early = {};
}
