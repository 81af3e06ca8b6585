// The self-update's state as the entry function holds it. Until the download site is
// reachable from this build, the check always finds no newer build and start-up goes on.
#pragma once
#include <cstdint>
#include <string>

struct Updater {
    int state = 1;  // 0 checking, 1 no update
    uint64_t bytesReceived = 0, bytesExpected = 0;
    std::string stagedFile;
    std::string failureText = "Could not download the update.";
    void startCheck();
};

// True when a new build was started and the program must end; false to continue start-up.
bool runUpdateFlow(Updater& updater);
