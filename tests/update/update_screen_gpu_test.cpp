// The update screen drawn by the renderer, headless: each state, and a frame of a real
// download in progress. The frames are kept in KV_FRAME_DIR when that is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/input.h"
#include "app/run_state.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"
#include "race/race.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/update/program_fixture.h"
#include "tests/update/update_site.h"
#include "update/update_screen.h"

namespace {
constexpr int kW = 640, kH = 360;

std::string framePath(const std::string& name) {
    const char* dir = std::getenv("KV_FRAME_DIR");
    return (dir && *dir ? std::string(dir) + "/" : ::testing::TempDir()) + name + ".bmp";
}

struct Frame {
    std::vector<uint8_t> rgba;
    // Red, green, blue of pixel (x, y), y down.
    std::array<int, 3> at(float x, float y) const {
        size_t i = (size_t(y) * kW + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Frame readFrame(const Gfx& g) {
    Frame f;
    f.rgba.resize(size_t(kW) * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(f.rgba.size()), f.rgba.data());
    return f;
}

Gfx& screenGfx() {
    Gfx& g = sharedGfx();
    g.onClientResize(kW, kH);
    race.gfx = &g;
    return g;
}

// The middle of progress segment i, just above the bar's foot.
float segmentX(int i) {
    const float u = float(kH) / 1080, step = (kW - 185 * u) / 80;
    return 86 * u + (float(i) + 0.25f) * step;
}
float barY() { return kH - 108 * float(kH) / 1080; }

bool lit(const Frame& f, int segment) { return f.at(segmentX(segment), barY())[1] > 200; }
}  // namespace

TEST(UpdateScreenGpu, EachStateShowsItsProgress) {
    Gfx& g = screenGfx();
    struct Case {
        const char* name;
        int state;
        float fraction;
        uint32_t received, expected;
        int lastLit;  // -1: none
    } cases[] = {
        {"update_preparing", 3, 0, 0, 0, -1},
        {"update_downloading", 3, 0.68f, 1292000, 1900000, 54},  // 54 partly
        {"update_verifying", 4, 1, 1900000, 1900000, 79},
        {"update_restarting", 5, 1, 1900000, 1900000, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenUpdate(c.state, 1.1f, 11, c.fraction, c.received, c.expected, 4800000);
        g.present(framePath(c.name));
        Frame f = readFrame(g);
        if (c.lastLit >= 0) {
            EXPECT_TRUE(lit(f, c.lastLit));
        }
        if (c.lastLit < 79) {
            EXPECT_FALSE(lit(f, c.lastLit + 1));
        }
        // The backdrop shows in the top right, the panel on the left, the bottom band below.
        auto corner = f.at(kW - 4, 30);
        EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 80);
    }
}

TEST(UpdateScreenGpu, ARealDownloadShowsItsProgress) {
    static Updater* watched = nullptr;
    static double shownFraction = -1;
    screenGfx();
    ProgramFolder f(3000000);
    UpdateSite site;
    site.files[kManifestPath] = f.manifest();
    site.files[kProgramPath] = f.newBuild;
    site.bytesPerSecond = 2000000;
    site.start();
    running = true;
    input = Input{};
    {
        Updater u;
        site.aim(u);
        f.aim(u);
        u.runningAssets = {};  // the whole file comes down
        watched = &u;
        u.startCheck();
        // Saves the frame presented last, once the download is about half way.
        auto keepAFrame = [] {
            double r = watched->bytesReceived.load(), t = watched->bytesExpected.load();
            if (shownFraction < 0 && t > 0 && r / t > 0.45 && watched->state.load() == 3) {
                race.gfx->present(framePath("update_download_progress"));
                shownFraction = r / t;
            }
        };
        EXPECT_TRUE(runUpdateFlow(u, {nullptr, keepAFrame}));
    }
    ASSERT_GT(shownFraction, 0.45);
    ASSERT_LT(shownFraction, 0.9);
    std::string bmp;
    ASSERT_TRUE(plat::readFile(framePath("update_download_progress"), bmp));
    EXPECT_GT(bmp.size(), size_t(kW) * kH * 3);
    EXPECT_EQ(readBytes(f.program), f.newBuild);
}
