// The full-screen update screen shown while a new build downloads, verifies and restarts. It
// reads nothing but its arguments (and the build's download site), so the UI check can draw
// it with sample values.
#pragma once
#include <cstdint>
#include <string>

// The texts that depend on the state: the status label, the byte counter (empty while the
// size is unknown), the percentage and the left of the bottom line.
struct UpdateScreenTexts {
    std::string status, counter, percent, bottomLeft;
};

// state as the Updater's (3 downloading, 4 verifying, 5 staged); fraction 0..1; bytes and
// speed as received, expected and bytes per second.
UpdateScreenTexts updateScreenTexts(int state, float fraction, uint32_t received, uint32_t expected, float speed);

// "BUILD 10    TO    " and the offered build.
std::string updateBuildLine(int newBuild);

// Adds the screen to the renderer's 2-D lists (nothing without a renderer); the caller
// presents. elapsed: seconds since the download began, which drives the slide-in, the snow,
// the glint and the chevrons. Loads the night key art into the shared key-art image when
// nothing has loaded it yet.
void screenUpdate(int state, float elapsed, int newBuild, float fraction, uint32_t received, uint32_t expected,
                  float speed);
