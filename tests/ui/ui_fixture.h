// A renderer with no device for the toolkit's tests: the 2-D calls only append vertices,
// so what a widget drew can be counted and read back. Input and the widget state are reset.
#pragma once
#include <memory>

#include "app/input.h"
#include "app/run_state.h"
#include "audio/audio_engine.h"
#include "gfx/gfx.h"
#include "race/race.h"
#include "ui/widget_anim.h"
#include "ui/widget_draw.h"

struct HeadlessUi {
    std::unique_ptr<Gfx> g = std::make_unique<Gfx>();
    Gfx* saved = race.gfx;
    HeadlessUi(int w = 1920, int h = 1080) {
        g->clientW = w;
        g->clientH = h;
        for (auto& slot : g->glyphs)
            for (auto& glyph : slot) glyph.advance = 10;  // every glyph 10 px at the 28 px font
        race.gfx = g.get();
        input = Input{};
        uiAnim.clear();
        uiHold.clear();
        uiSoundAnchorX = uiSoundAnchorY = -1;
        uiAlpha = 1;
        uiNoAnimation = 0;
        frameStep = 1.0f / 60.0f;
        clearSounds();
    }
    ~HeadlessUi() {
        race.gfx = saved;
        input = Input{};
        uiNoAnimation = 0;
        clearSounds();
    }
    static void clearSounds() {
        std::lock_guard<std::mutex> lock(audioEngine.queueMutex);
        audioEngine.pendingSounds.clear();
    }
    static std::vector<int> sounds() {
        std::lock_guard<std::mutex> lock(audioEngine.queueMutex);
        std::vector<int> ids;
        for (auto& s : audioEngine.pendingSounds) ids.push_back(s.id);
        return ids;
    }
    size_t quads() const { return g->uiVerts.size() / 6; }
    // Moves the mouse and starts the next frame (clears the one-frame fields).
    void frame(float mx, float my, bool down, bool clicked) {
        ++frameCounter;
        input.mouseX = mx;
        input.mouseY = my;
        input.mouseDown = down;
        input.clicked = clicked;
        g->uiVerts.clear();
    }
};
