// A headless race for tests: the default track, a synthetic node-only bike model, a fresh
// random engine, a race started from a set-up and stepped at 1/30 s with scripted input.
#pragma once
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/ai_ride.h"
#include "race/models.h"
#include "race/race.h"
#include "race/track_query.h"
#include "race/track_select.h"

namespace harness {

inline constexpr float kStep = 1.0f / 30.0f;

// The nodes the rig needs and the body nodes the crash and the camera read; no meshes.
inline GModel syntheticBike() {
    GModel m;
    auto add = [&](const char* name, int parent, Vec3 t) {
        GNode n;
        n.name = name;
        n.parent = parent;
        n.translation = t;
        m.nodes.push_back(n);
        int i = static_cast<int>(m.nodes.size()) - 1;
        if (parent >= 0) m.nodes[parent].children.push_back(i);
        return i;
    };
    int bike = add("Bike", -1, {0, 0.5f, 0});
    int steer = add("Steer", bike, {0, 0.5f, -0.6f});
    add("DazoTFT", steer, {0, 0.2f, 0});
    add("WheelF", steer, {0, -0.6f, -0.3f});
    add("WheelR", bike, {0, -0.2f, 0.8f});
    int rider = add("Rider", bike, {0, 0.3f, 0.1f});
    int hips = add("Hips", rider, {0, 0.2f, 0});
    int spine = add("Spine2", hips, {0, 0.3f, 0});
    add("Head", spine, {0, 0.35f, -0.1f});
    add("UpperArmR", spine, {0.2f, 0.2f, 0});
    add("UpperArmL", spine, {-0.2f, 0.2f, 0});
    int thighR = add("ThighR", hips, {0.12f, 0, 0});
    int thighL = add("ThighL", hips, {-0.12f, 0, 0});
    add("ShinR", thighR, {0, -0.4f, 0});
    add("ShinL", thighL, {0, -0.4f, 0});
    m.roots = {bike};
    m.materials.resize(1);
    return m;
}

struct HeardSound {
    int id;
    float now;        // real time when it was queued
    float raceClock;  // race time then
};

struct Harness {
    AudioEngine audio;
    std::vector<HeardSound> sounds;
    struct Banner {
        std::string title, text;
        float now;
    };
    std::vector<Banner> banners;  // every banner as it appeared
    // The renderer's share of a track build; empty here, so a race gets no scenery unless a
    // caller fills in buildScenery (the scenery results are then the game's).
    TrackSceneServices scene;

    // A fresh race: new random sequence, track rebuilt, riders made, countdown started.
    void start(RaceSetup setup, int careerEvent = -1, const Settings& settings = Settings{}) {
        gameRng().seed(kGameRngSeed);
        builtTrackId = -1;
        trackScene = scene;
        bikeModel = syntheticBike();
        race.settings = settings;
        race.now = 0;
        race.autopilot = false;
        race.onlineRace = false;
        race.paused = false;
        race.photoMode = false;
        race.cameraShake = 0;
        race.rumbleLow = race.rumbleHigh = 0;
        race.camera = RaceCamera{};
        race.input = RaceInput{};
        race.settingsDirty = false;
        std::string err;
        if (!race.init(nullptr, &audio, err)) throw std::runtime_error(err);
        sounds.clear();
        banners.clear();
        lastBannerTime = -100;
        startRace(setup, careerEvent);
        noteBanner();
        drain();
    }

    float lastBannerTime = -100;
    void noteBanner() {
        if (race.bannerTime == lastBannerTime) return;
        lastBannerTime = race.bannerTime;
        banners.push_back({race.bannerTitle, race.bannerText, race.bannerTime});
    }
    const Banner* findBanner(const std::string& title) const {
        for (const Banner& b : banners)
            if (b.title == title) return &b;
        return nullptr;
    }

    void drain() {
        std::lock_guard<std::mutex> lock(audio.queueMutex);
        for (const SampleVoice& v : audio.pendingSounds) sounds.push_back({v.id, race.now, race.raceClock});
        audio.pendingSounds.clear();
        audio.pendingEvents.clear();
    }

    // Throttle held; the steering keeps the player near the middle of the road, and in the
    // left lane ahead of a loop.
    void steerToCentre() {
        const Rider& p = *race.player;
        race.input.throttle = 1;
        if (p.speed < 1) {
            race.input.steerAxis = 0;
            return;
        }
        // Feed the curve forward, then lean the yaw towards the middle of the road.
        float k = trackAt(raceToCentre(p.s)).curvature;
        float grip = ((1 - std::min(p.speed * 0.0125f, 1.0f)) * 0.7f + 1.15f) * p.bike->handling *
                     std::min(p.speed / 6, 1.0f);
        // The middle of the road, or the left lane that rides the loop ahead.
        float lane = 0;
        autopilotLoopLane(p, lane);
        float yawTarget = clamp(0.03f * (p.d - lane), -0.15f, 0.15f);
        float steer = (p.speed * k + 1.6f * yawTarget) / grip + 4 * (yawTarget - p.yaw);
        race.input.steerAxis = clamp(steer, -1, 1) * 0.5f;
    }

    void step(bool drive = true) {
        if (drive) steerToCentre();
        race.update(kStep);
        noteBanner();
        drain();
    }

    int countSound(int id) const {
        int n = 0;
        for (const HeardSound& s : sounds) n += s.id == id;
        return n;
    }

    // Steps until the race is over or the frame limit is reached; returns the frames taken.
    // Steps until the countdown is over and the race runs.
    void toGo() {
        while (race.phase == kPhaseCountdown) step();
    }

    // A long race with seven rivals, already past "Go!".
    void startRunning(bool items = true) {
        RaceSetup s;
        s.laps = 9;
        s.items = items;
        start(s);
        toGo();
    }

    int runToEnd(int maxFrames) {
        int frames = 0;
        while (!race.raceOver && frames < maxFrames) {
            step();
            ++frames;
        }
        return frames;
    }
};

// How many draws the shared engine has made since it was seeded with kGameRngSeed.
inline long drawsSinceSeed() {
    std::mt19937 fresh(kGameRngSeed);
    long n = 0;
    while (!(fresh == gameRng()) && n < 50000000) {
        fresh();
        ++n;
    }
    return n;
}

}  // namespace harness
