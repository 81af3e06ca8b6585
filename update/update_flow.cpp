#include "update/update_flow.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/input.h"
#include "app/run_state.h"
#include "gfx/gfx.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "update/update_screen.h"
#include "update/updater.h"

void DownloadSpeed::sample(uint32_t received, double now, double downloadStart) {
    bool due = now - lastTime > 0.2 ||
               (bytesPerSecond == 0 && received != 0 && now - downloadStart > 0.02);
    if (!due) return;
    bytesPerSecond = float(double(received - std::min(lastCount, received)) / (now - lastTime));
    lastCount = received;
    lastTime = now;
}

const char* restartText() {
    static const std::string text =
        "Could not restart. Close other copies or download the latest game from " + downloadHost() + ".";
    return text.c_str();
}

namespace {
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pause8ms() { std::this_thread::sleep_for(std::chrono::milliseconds(8)); }

void showPaused(const char* text) { plat::showMessageBox(kUpdateCaption, text, plat::BoxIcon::Warning); }
}  // namespace

bool runUpdateFlow(Updater& u, const UpdateShell& shell) {
    if (!running) return true;

    // The check had the renderer's start to answer; it gets at most 2.5 s more.
    const double waitStart = secondsNow();
    while (u.state.load() == 0) {
        if (secondsNow() - waitStart >= 2.5) break;
        if (shell.loadingStep) shell.loadingStep("Checking for updates");
        pause8ms();
        if (!running) return true;
    }
    if (!running) return true;
    if (u.state.load() != 2) {
        u.cancel.exchange(true);  // a late answer is discarded
        return false;
    }

    u.startDownload();
    const double start = secondsNow();
    DownloadSpeed speed;
    speed.start(start);
    double stagedAt = 0;
    const int build = int(u.offered().build);
    for (;;) {
        if (shell.pumpWindow) shell.pumpWindow();
        if (!running || input.pressed[kKeyEscape]) {
            u.cancel.exchange(true);
            return true;
        }
        const uint32_t state = u.state.load();
        const uint32_t received = u.bytesReceived.load(), expected = u.bytesExpected.load();
        const double now = secondsNow();
        speed.sample(received, now, start);
        float fraction = expected ? std::clamp(float(received) / float(expected), 0.0f, 1.0f) : 0.0f;
        if (state == 5 && stagedAt == 0) stagedAt = now;

        screenUpdate(int(state), float(now - start), build, fraction, received, expected, speed.bytesPerSecond);
        if (race.gfx) race.gfx->present();

        if (state == 6) {
            showPaused(u.message);
            return false;
        }
        // Even a very fast download shows the screen, and the verified state, for a moment.
        if (stagedAt != 0 && now - start > 1.4 && now - stagedAt > 0.38) break;
        pause8ms();
        if (!running) return true;
    }

    u.message = restartText();
    if (u.applyAndRestart()) return true;
    showPaused(u.message);
    return false;
}
