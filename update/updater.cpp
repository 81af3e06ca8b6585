#include "update/updater.h"

void Updater::startCheck() {
    // No download site is configured yet: the check ends at once with no newer build.
    state = 1;
}

bool runUpdateFlow(Updater& updater) {
    (void)updater;
    return false;
}
