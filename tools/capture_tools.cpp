/*
 * Keeps the test-shot request, and two test steps that clear running.
 */
#include "tools/capture_tools.h"

#include "app/run_state.h"

uint8_t testShotRequest = 0;
std::string testShotName;

void mqTestStep(float dt) {
    (void)dt;
    running = false;
}

void mpTestStep(float dt) {
    (void)dt;
    running = false;
}
