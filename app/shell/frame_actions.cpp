/*
 * Turns one frame's key, pad and mouse input into changes of the game's state, then draws the
 * screen that state calls for. oneFrameActions serves the replay, photo mode or the race,
 * whichever applies first; generalKeys follows it and stores the mouse position for the next
 * frame's photo drag. drawScreens comes after the update and the 3-D frame. Presses last one
 * frame: the frame loop clears them and copies loop.pad to loop.prevPad after presenting.
 */
#include "app/shell/frame_actions.h"

#include <algorithm>
#include <cmath>

#include "app/input.h"
#include "app/shell/controls.h"
#include "app/shell/globals.h"
#include "app/shell/shell.h"
#include "app/shell/subsystem_calls.h"
#include "online/online_screens.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "ui/replay_photo.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"

namespace {

bool keyPressed(int vk) { return input.pressed[vk] != 0; }
bool keyHeld(int vk) { return input.held[vk] != 0; }
bool padNew(uint16_t mask) { return padPressed(loop.pad, loop.prevPad, mask); }
bool actionNow(Action a) { return actionPressed(race.settings.keys, a); }
bool racing() { return race.phase == kPhaseCountdown || race.phase == kPhaseRacing; }
// The free camera of photo mode, moved by keys, pad sticks and a mouse drag.
void photoCamera(float dt) {
    PhotoCamera& c = race.photoCamera;
    float s = (keyHeld(kKeyShift) ? 25.0f : 7.0f) * dt;
    // Both directions are level, so pitch does not affect movement. Yaw 0 looks along -z with +x
    // to the right.
    Vec3 forward{-std::sin(c.yaw), 0, -std::cos(c.yaw)}, right{std::cos(c.yaw), 0, -std::sin(c.yaw)};
    if (keyHeld('W')) c.position = c.position + forward * s;
    if (keyHeld('S')) c.position = c.position - forward * s;
    if (keyHeld('D')) c.position = c.position + right * s;
    if (keyHeld('A')) c.position = c.position - right * s;
    if (keyHeld('E')) c.position.y += s;
    if (keyHeld('Q')) c.position.y = std::max(c.position.y - s, 0.2f);
    if (loop.pad.connected) {
        // Deflections under 0.2 count as zero; larger ones are not rescaled. 6000 is about 0.18
        // and gives 0, 8000 gives about 0.24.
        auto stick = [](int16_t v) {
            float f = float(v) / 32767.0f;
            return std::fabs(f) < 0.2f ? 0.0f : f;
        };
        c.position = c.position + right * (stick(loop.pad.leftX) * s) + forward * (stick(loop.pad.leftY) * s);
        c.yaw += stick(loop.pad.rightX) * dt * -1.5f;
        c.pitch += stick(loop.pad.rightY) * dt * 1.2f;
    }
    if (keyHeld(kKeyLeft)) c.yaw += 1.2f * dt;
    if (keyHeld(kKeyRight)) c.yaw -= 1.2f * dt;
    if (keyHeld(kKeyUp)) c.pitch += dt;
    if (keyHeld(kKeyDown)) c.pitch -= dt;
    // The frame of the click itself is left out, so the pointer's movement up to the press does
    // not turn the camera.
    if (input.mouseDown && !input.clicked) {
        c.yaw += (input.mouseX - loop.prevMouseX) * -0.004f;
        c.pitch += (input.mouseY - loop.prevMouseY) * -0.004f;
    }
    // Just short of straight up or down, which is about 1.571.
    c.pitch = clamp(c.pitch, -1.5f, 1.5f);
    if (keyHeld('Z')) c.fov = std::max(c.fov - 25 * dt, 15.0f);
    if (keyHeld('X')) c.fov = std::min(c.fov + 25 * dt, 100.0f);
    // Exposure changes by a factor, not a fixed amount, so the speed looks alike at dark and
    // bright settings.
    if (keyHeld(kKeyOpenBracket)) gfx.exposure = std::max(gfx.exposure * (1 - dt), 0.1f);
    if (keyHeld(kKeyCloseBracket)) gfx.exposure = std::min(gfx.exposure * (1 + dt), 8.0f);
    if (keyPressed('H')) ui.photo.hideHelp = !ui.photo.hideHelp;
    // The frame loop reads the request later in this same frame, so the photo shows the camera as
    // just moved.
    if (keyPressed(kKeyEnter) || keyPressed(kKeyF12) || padNew(plat::kPadA)) loop.photoRequest = 1;
    if (keyPressed(kKeyEscape) || keyPressed('O') || padNew(plat::kPadB)) {
        race.photoMode = false;
        // Undoes the exposure changes made with the bracket keys.
        gfx.exposure = ui.photo.savedExposure;
    }
}

}  // namespace

void oneFrameActions(float dt) {
    using namespace plat;
    // Replay and photo mode return early, so the Escape that leaves one of them does not also
    // pause the race.
    if (race.replayPlaying) {
        if (keyPressed(kKeyEscape) || keyPressed(kKeyEnter) || keyPressed(kKeyBackspace) || padNew(kPadB) || padNew(kPadStart))
            race.stopReplay();
        return;
    }
    if (race.photoMode) {
        photoCamera(dt);
        return;
    }
    if (racing() && !race.paused) {
        if (actionNow(kActionShoveLeft) || padNew(kPadLeftShoulder)) race.startShove(-1);
        if (actionNow(kActionShoveRight) || padNew(kPadRightShoulder)) race.startShove(1);
        if (actionNow(kActionShove) || padNew(kPadB)) race.startShove(0);
        if (actionNow(kActionCamera) || padNew(kPadBack)) race.cycleCamera();
        // Shoves and the camera also work in the countdown; items wait for the race phase.
        if ((actionNow(kActionUseItem) || padNew(kPadDpadUp)) && race.phase == kPhaseRacing && race.player)
            race.useItem(race.player);
        if (actionNow(kActionPoleWhack) || padNew(kPadDpadDown)) race.startWhack(race.player);
    }
    bool pausePressed = actionNow(kActionPause) || keyPressed(kKeyEscape) || padNew(kPadStart);
    bool settingsOpen = menuScreen == kMenuSettings;
    // In an online race the pause key toggles a menu and leaves race.paused alone. Offline, photo
    // mode wins when both are pressed in one frame.
    if (race.onlineRace) {
        if (racing() && !settingsOpen && pausePressed) onlineRace.menuOpen = !onlineRace.menuOpen;
    } else if (race.phase >= kPhaseCountdown && race.phase <= kPhaseFinished && !settingsOpen && actionNow(kActionPhotoMode)) {
        enterPhotoMode();
    } else if (racing() && !settingsOpen && pausePressed) {
        race.paused = !race.paused;
    }
}

void generalKeys() {
    // Stored before the early return below, so the position stays current while the account form
    // is shown.
    loop.prevMouseX = input.mouseX;
    loop.prevMouseY = input.mouseY;
    if (accountForm.shown) return;
    // While a text field has the focus or a binding waits for its key, M belongs to that.
    if (!input.textTarget && rebindAction < 0 && keyPressed('M')) audioToggleMute();
    if (rebindAction < 0 && keyPressed(kKeyF1)) race.settings.fps = !race.settings.fps;
    if (race.phase == kPhaseMenus && (menuScreen == kMenuMain || menuScreen == kMenuQuick) && padNew(plat::kPadStart)) {
        RaceSetup s = race.settings.quick;
        // Laps and rivals come from the general settings and replace those in the quick set-up.
        s.laps = race.settings.laps;
        s.rivals = race.settings.rivals;
        startRace(s, -1);
    }
}

void drawScreens(bool photoNow) {
    if (accountForm.shown) {
        screenAccount();
        return;
    }
    if (loop.kind.loopCheck) return;
    if (race.phase == kPhaseMenus) {
        // A screen number neither function knows falls back to the main menu, which is drawn from
        // the next frame.
        if (!drawOnlineScreen(menuScreen) && !drawMenuScreen(menuScreen)) menuScreen = kMenuMain;
        drawGarageInvite();
        drawMatchSearch();
        return;
    }
    if (race.replayPlaying) {
        screenReplay();
        return;
    }
    if (race.photoMode) {
        // The help is left out of the frame that is saved as the photo.
        if (!ui.photo.hideHelp && !photoNow) screenPhoto();
        return;
    }
    // A negative winTime means the player has not finished; from 0 on the HUD gives way to the
    // finish card.
    if (!race.paused && race.winTime < 0) {
        drawHud();
        drawFlash();
    }
    if (race.paused) {
        if (menuScreen == kMenuSettings) screenSettings();
        else screenPause();
    }
    if (race.onlineRace) {
        if (race.raceOver) screenOnlineFinish();
        else if (onlineRace.menuOpen) screenOnlineRaceMenu();
    } else if (race.raceOver) {
        screenResults();
    } else if (race.winTime >= 0) {
        screenFinish();
        // Presses count once winTime passes 0.9, so a key hit while crossing the line does not
        // skip the card.
        if (race.winTime > 0.9f &&
            (keyPressed(kKeyEnter) || keyPressed(kKeySpace) || input.clicked || padNew(plat::kPadA)))
            race.endTimer = 0.001f;
    }
}

