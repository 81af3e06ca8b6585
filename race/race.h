// The one race record. It runs one race at a time and, between races, poses the player's
// bike behind the menus; every race start reuses it in place. Holds no window, renderer or
// audio device of its own: the handles are plain pointers filled at start-up, so the record
// builds and runs in tests without any of them.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/kit.h"
#include "app/math.h"
#include "app/settings.h"
#include "race/camera.h"
#include "race/effects/particles.h"
#include "race/effects/tyre_marks.h"
#include "race/poles.h"
#include "race/race_records.h"
#include "race/race_types.h"
#include "race/rider.h"
#include "race/rig/rig.h"

struct Gfx;
struct AudioEngine;

// The free camera of photo mode.
struct PhotoCamera {
    Vec3 position;
    float yaw = 0, pitch = 0;
    float fov = 55;  // degrees
};

struct Race {
    // Handles, riders and settings.
    Gfx* gfx = nullptr;
    AudioEngine* audio = nullptr;
    RigTemplate rig;
    Settings settings;
    std::deque<Rider> riderStore;  // owns every rider; riders never move
    std::vector<Rider*> riders;     // taking part, in grid order, the player in the middle
    Rider* player = nullptr;

    // Phase, clocks and player state.
    int32_t phase = kPhaseStartup;
    bool paused = false;
    float raceClock = 0;
    float countdown = 0;
    float menuTime = 0;
    float slowMoTimer = 0;
    float timeScale = 1;
    float cameraShake = 0;
    int32_t cameraMode = kCameraChase;  // a CameraMode (app/settings.h)
    bool crashCamera = false;
    float playerSteer = 0;
    float nitro = 1;  // the player's tank, 0 to 1

    // The player's shove.
    float shoveCooldown = 0;
    bool shoveActive = false;
    float shoveSide = 0;
    float shoveTime = 0;
    Rider* shoveTarget = nullptr;
    bool shoveResolved = false;

    // Laps, nitro orbs and results.
    int32_t lapsDone = -1;
    float orbChainTime = -9;
    int32_t orbChain = 0;
    float lapStart = 0;
    float bestLap = 1e9f;
    float endTimer = -1;
    float winTime = -1;
    bool raceOver = false;

    // Effects lists.
    ParticlePool particles;  // at most 3200 from the capped emitters
    std::vector<Debris> debris;
    std::vector<FeedEntry> feed;  // newest first, at most 4

    // Texts shown by the HUD.
    std::string bannerTitle;
    std::string bannerText;
    float bannerTime = -10;
    uint8_t bannerKind = 0;  // 0 normal, 1 warning
    std::string scoreLine;
    int32_t scorePoints = 0;
    float scoreTime = -10;
    float flash = 0;
    Vec3 flashColor;  // linear

    // Input, camera and HUD values.
    RaceInput input;
    RaceCamera camera;
    float hudRevs = 0;
    int32_t hudGear = 1;
    int32_t displayGear = 1;  // the gear the instrument cluster shows
    float lastBackfireSound = -9;  // race clock of the last backfire sound of any rider
    float now = 0;  // real seconds since start-up
    bool autopilot = false;
    float showcaseLift = 0;

    // The race being run.
    RaceSetup setup;
    int32_t careerEvent = -1;
    BikeSpec playerBike;
    int32_t careerPrize = 0;
    bool careerSuccess = false;
    float stuntTimer = 0;
    float eliminationTimer = 0;
    int32_t eliminatedCount = 0;

    // Items, hazards and track objects.
    std::vector<Slick> slicks;
    std::deque<TyreMark> tyreMarks;
    int32_t tyreMarkCount = 0;  // ruts started since the program began: the last strip number
    std::vector<Vertex> tyreMeshVertices;
    std::vector<uint32_t> tyreMeshIndices;
    std::vector<GoldenDuck> ducks;
    std::vector<DuckBlock> duckBlocks;
    std::vector<DecoyBox> decoys;
    std::vector<PoleStand> poleStands;

    // Stunts, commentary, rumble and engine sound.
    int32_t combo = 0;
    float comboTimer = 0;
    float dramaTimer = 0;
    std::string popupText;
    float popupTime = -10;
    float popupTimer = 0;
    Rider* leader = nullptr;
    bool finalLapShown = false;
    float rumbleLow = 0;
    float rumbleHigh = 0;
    Vec3 listenerVel, listenerPrev;
    Rider* engineVoiceRiders[2] = {nullptr, nullptr};

    // Ghost.
    Rider ghost;
    std::vector<GhostSample> ghostLap;
    std::vector<GhostSample> ghostBest;
    float ghostBestTime = 0;  // 0: no ghost
    float ghostAccumulator = 0;
    bool ghostEnabled = false;
    std::string ghostFolder;

    // Replay, photo mode and flags.
    std::deque<ReplayFrame> replay;  // at most 360 frames, oldest first
    float replayAccumulator = 0;
    bool replayPlaying = false;
    float replayTime = 0;
    float replayStart = 0;
    int32_t replayShot = -1;
    Vec3 replayCamPos;
    bool photoMode = false;
    PhotoCamera photoCamera;
    std::vector<Part> replayParticles;
    bool settingsDirty = false;  // set by the career payout; the frame loop saves and clears it
    bool onlineRace = false;
    std::function<void(Rider*, int)> onShove;  // installed by the online race
    float kerbBuzzTimer = 0;

    // Start-up and the starting grid (race_setup.cpp).
    bool init(Gfx* gfx, AudioEngine* audio, std::string& error);
    void spawnRiders();
    void refreshRivals();
    void applyPlayerKit();
    void buildGrid();
    void reset();
    void startCountdown();

    // The step (race_step.cpp), and its phases in the order it runs them: the clocks, the
    // time scale, the particles and pick-ups; then behind the menus the showcase alone, else
    // the countdown, the racing (riders, items, poles, the mode, the finish line, the ghost,
    // the laps), the riders' poses, exhaust, ghost and replay, the camera and the ride's sounds.
    void update(float dt);
    void runClocks(float dt);
    float stepTimeScale(float dt);  // the new time scale
    void moveParticlesAndPickups(float dt, float sdt);
    void showcaseStep(float dt);
    void countdownStep(float dt);
    void racingStep(float dt, float sdt);
    void moveRiders(float sdt);
    void finishLine();
    void countLaps(bool lapsTimed);
    void poseRiders(float dt, float sdt);
    void cameraStep(float dt);
    void rideSounds(float dt);

    // Standings, texts, contact and the end (standings.cpp, race_texts.cpp, race_finish.cpp).
    std::vector<Rider*> standings() const;
    void awardScore(Rider* r, int32_t points, const std::string& text);
    void announce(const std::string& title, const std::string& subtitle, uint8_t kind);
    void showScoreLine(const std::string& text, int32_t points);
    void pushFeed(const std::string& prefix, const std::string& who, const std::string& suffix);
    void rumble(float low, float high);
    void separateRiders();
    void finish();
    bool forceCrash(Rider* r, float side);
    void crashTest();
    void shoveLanded(const std::string& name);
    void cycleCamera();
    int32_t ridersRacing() const;

    // Modes, commentary and the career payout (race_modes.cpp, popup.cpp, career_payout.cpp).
    void updateMode(float dt);
    void eliminate(Rider* r, const std::string& reason);
    void popup(const std::string& text, float intensity);
    void markRevenge(Rider* r);
    void payCareer();

    // Crashes (crash.cpp, wreck_tumble.cpp).
    bool crash(Rider* r, float side);
    void endRagdoll(Rider* r);
    void respawn(Rider* r);
    void updateCrashed(Rider* r, float dt);

    // The player's riding (player_ride.cpp).
    void updatePlayer(float dt);

    // Rival riding, track features, placement, animation, engine sound, shoves, items, poles,
    // ghost and replay: each in its own file.
    void updateAi(Rider* r, float dt);
    void updateFeatures(Rider* r, float dt);
    void iceBurst(const Vec3& centre, float radius);  // shards and glints where a ring was passed
    void placeRider(Rider* r, float dt);
    void animateRider(Rider* r, float dt, bool fullDetail);
    void poseArm(Rider* r, const ArmRig& arm);
    void updateEngineSound(float dt);
    // The player's shove (shove.cpp); the HUD asks the target search every frame with side 0.
    Rider* findShoveTarget(int side) const;
    void startShove(int side);
    void resolveShove();
    // Take-off and landing of a jump, the tricks of the flight (air_tricks.cpp).
    void takeOff(Rider* r);
    void land(Rider* r);
    // The fork and swing arm under the placed bike (rider_placement.cpp).
    void updateSuspension(Rider* r, float dt);
    // Items (items.cpp, item_hazards.cpp): the step's pick-ups, rival use and hazards, and
    // the firing of a held item (the player's "Use item" action, the rivals, the capture tools).
    void updateItems(float dt);
    void useItem(Rider* user);
    void updatePoles(float dt);
    // Pole whacks (poles.cpp): the frame loop starts the player's swing on the "Pole whack"
    // action; rivals start theirs in updatePoles.
    void startWhack(Rider* r);
    void resolveWhack(Rider* whacker, Rider* target, int side);
    PoleSegments poleTransform(const Rider* r) const;
    void sampleGhost(float dt);
    void ghostLapDone(float lapTime);
    void playGhost(float dt);
    void loadGhost();
    void saveGhost();
    void playReplay(float dt);
    void recordReplay(float dt);
    // The replay screen's start and stop (replay.cpp); a start needs 30 stored frames.
    void startReplay();
    void stopReplay();
    void applyReplayFrame(const ReplayFrame& a, const ReplayFrame& b, float t);

    // The effects and the camera (race/effects, camera.cpp): particles, debris, camera, tyre
    // marks, exhaust. They draw from the shared random sequence.
    void emitParticle(const Vec3& position, const Vec3& velocity, float life, float size, const Vec3& colour,
                      float gravity, float growth, float drag, bool additive, float alpha);
    void emitParticleAt(int32_t kind, const Vec3& position, const Vec3& velocity, float life, float size,
                        float growth, const Vec3& colour, float lift, float drag, float alpha);
    void emitDebris(const Vec3& position, const Vec3& velocity, float life, float size, float splitChance);
    void crashBurst(const Vec3& position, float speed, const Vec3& colour, const Vec3& forward);
    void emitSpeedDust(float dt);
    void stepParticles(float dt);
    void pushParticleInstances(std::vector<Part>& parts, size_t maxCount) const;
    void updateCamera(float dt);
    bool placeCamera(float dt, Vec3& eye, Vec3& target);
    void addTyreMarks(Rider* r);
    void updateExhaustFx(float dt);
    // One ice ring's frost mist, glints and sparkles for a step, at the rate of its distance.
    void emitRingFx(const Vec3& centre, float radius, float heading, float dt);
    // World building's drawing side (world/scene_submission.cpp, library kv_world): the frame
    // loop hands the scene to the renderer with it after the step. The race never calls it.
    void submitScene();
    void buildTyreMesh();
    // The item hazards and the poles (world/hazard_drawing.cpp).
    void drawItems();
    void submitRider(Rider* r);
    void addExhaustLight(const Rider& r, const Mat4& M, float flicker, const Vec3& outlet, float pitch, float yaw);

    // Nearest crowd point to the camera eye, 1e9 with none.
    float crowdDistance() const;
};

// The one way to start a race; in Time Attack and Stunt Arena it sets the caller's rivals to 0.
void startRace(RaceSetup& setup, int careerEvent);
// Starts career event i (0 to 7) as its table row has it, with item boxes on.
void startCareerEvent(int i);
// After every track build: world positions of the track objects, a reset and the menus.
void placeTrackObjects();
void placePoleStands();
// World positions and unit directions of a rider's exhaust pipes (one, or two on a 'G' bike).
int exhaustOutlets(const Rider& r, Vec3 positions[2], Vec3 directions[2]);
// The turn of a pipe's axis out of the bike: yaw about y after pitch about x.
Quat exhaustRotation(float pitch, float yaw);
// A race-distance difference wrapped onto the closed track, in [-L/2, L/2).
float trackDelta(float x);
// Linear form of a 0xRRGGBB colour.
Vec3 linearColour(uint32_t rgb);
// A rig's paint from a rider kit's colours and finish.
RigPaint kitPaint(const Kit& kit);
// Normalised linear blend on the shorter arc; a zero-length result gives the identity.
Quat quatNlerp(const Quat& a, const Quat& b, float t);
// For the HUD: the ghost's time at the player's lap distance minus the player's lap time
// (negative while the player is slower); 0 with nothing to compare.
float ghostDelta();

extern Race race;
