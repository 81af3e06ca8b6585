// The pieces of the start-up flow that the update screen shows: the speed figure and the
// texts that name the download site.
#pragma once
#include <cstdint>

// The download speed, sampled at most every 0.2 s so the MB/s figure does not flicker, and
// at once when the first bytes are in. A count that falls (the ranged download falling back
// to one whole request) gives one sample of 0.
struct DownloadSpeed {
    float bytesPerSecond = 0;
    uint32_t lastCount = 0;
    double lastTime = 0;  // seconds, on the clock of `now`
    void start(double now) { *this = DownloadSpeed{0, 0, now}; }
    void sample(uint32_t received, double now, double downloadStart);
};

inline constexpr const char* kUpdateCaption = "Kestrelvox - Update paused";
// "Could not restart. Close other copies or download the latest game from " and the site.
const char* restartText();
