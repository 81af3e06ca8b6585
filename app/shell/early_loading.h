// Start-up work that needs no renderer, begun on worker threads before the renderer starts,
// so that it runs while the shaders compile: the start-up set-up's sky image, read and
// processed, and the cloud volume. Their steps on the loading card then only upload what is
// ready, in the same order and with the same log lines as before.
#pragma once
#include <string>

#include "gfx/cloud_volume.h"
#include "gfx/sky_image.h"

void startEarlyLoading(const std::string& skyPath, float hdriYaw);

struct EarlySky {
    bool begun = false;  // read early for this path and yaw; otherwise nothing was done
    bool read = false;   // the image was read and processed; otherwise error says why
    SkyImage image;
    std::string error;
};
// The early sky when it was begun for this path and yaw: waited for and handed over once.
EarlySky takeEarlySky(const std::string& path, float hdriYaw);
// The early cloud volume, waited for; grown now when none was begun.
CloudVolume takeEarlyClouds();
// Waits for what was begun and not taken (a run that ended before the sky step) and drops it,
// so no worker outlives the program's globals: the shutdown's first step.
void dropEarlyLoading();
// Whether a worker begun here is still at work; never waits.
bool earlyLoadingBusy();
