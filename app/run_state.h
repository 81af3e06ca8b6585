// State of the run that every subsystem may read: whether the frame loop goes on, what kind
// of run this is, the window, and this frame's step and number. Set by start-up and the frame
// loop; the screens, the online client and the test scripts read them, and clear `running`
// to end the run.
#pragma once
#include <cstdint>

namespace plat {
struct Window;
}

extern bool running;         // the frame loop runs while it is set
extern bool interactiveRun;  // a player sits in front of it (no check, capture or autopilot run)
extern bool loadShots;       // "--loadshots": every loading-card frame is saved
extern int trailerShot;      // -1 when this is no trailer run
extern plat::Window* mainWindow;  // null until the window exists
extern float frameStep;      // seconds the game advances this frame
extern uint32_t frameCounter;
extern uint8_t uiNoAnimation;  // widget animations and hold timers jump to their end

// 2-D images shared by the loading card, the update screen and the menus' logo: -2 before
// the first attempt, -1 when the picture could not be loaded, else the renderer's image.
extern int keyArtImage;
extern int logoImage;
