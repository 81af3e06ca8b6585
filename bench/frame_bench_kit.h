// What the frame benchmarks share: a graphics preset put on the renderer as the settings
// record holds it, without the swap wait; one finished frame; the calling thread's processor
// time (the rasteriser's own threads are not in it).
#pragma once
#include <ctime>

#include "app/settings.h"
#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

// msaa 0 keeps the preset's own sample count.
inline void applyBenchPreset(Gfx& g, int preset, int msaa = 0) {
    Settings s;
    s.applyPreset(preset);
    if (msaa > 0) s.msaa = msaa;
    GraphicsSettings gs;
    copyGraphicsBlock(gs, s);
    gs.vsync = 0;
    g.applySettings(gs);
}

inline void finishedFrame(Gfx& g) {
    g.render();
    g.present();
    glFinish();
}

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
