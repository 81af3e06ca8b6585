/*
 * Defines the run's shared globals with the values they hold until start-up.
 */
#include "app/run_state.h"

bool running = true;
bool interactiveRun = false;
bool loadShots = false;
int trailerShot = -1;
plat::Window* mainWindow = nullptr;
float frameStep = 1.0f / 60.0f;
uint32_t frameCounter = 0;
uint8_t uiNoAnimation = 0;
int keyArtImage = -2;
int logoImage = -2;
