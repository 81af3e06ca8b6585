// A whole trailer shot captured on the real renderer at a small size (the riders without the
// track's dressing, which software GL draws slowly): one file per saved frame, numbered from f00000, each a whole BMP of the client size with a picture in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/paths.h"
#include "app/run_state.h"
#include "app/startup_log.h"
#include "platform/files.h"
#include "tests/gfx/gpu_fixture.h"
#include "tests/tools/capture_scene.h"
#include "tools/capture_tools.h"
#include "tools/trailer_shots.h"

namespace fs = std::filesystem;

TEST(CaptureGpu, AShortTrailerShotWritesEveryFrameAsAPicture) {
    constexpr int kW = 96, kH = 54;
    Gfx& g = sharedGfx();
    std::string err;
    ASSERT_TRUE(capture_scene::filmSet(g, kW, kH, false, err)) << err;
    fs::path folder = fs::temp_directory_path() / ("kv_capture_gpu_" + std::to_string(::getpid()));
    fs::remove_all(folder);  // and no "trailer" folder inside: the capture makes it
    fs::create_directories(folder);
    std::string saved = Paths::programFolder;
    Paths::programFolder = folder.string() + "/";
    running = true;

    ASSERT_TRUE(captureTrailer(7));  // "helmet city": 1.8 s

    fs::path shot = folder / "trailer" / "shot7";
    int frames = 0;
    for (const auto& e : fs::directory_iterator(shot)) frames += e.path().extension() == ".bmp";
    EXPECT_EQ(frames, 108);
    EXPECT_FALSE(fs::exists(shot / "f00108.bmp"));
    std::set<std::string> distinct;
    for (int i : {0, 53, 107}) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.bmp", i);
        std::string bytes;
        ASSERT_TRUE(plat::readFile((shot / name).string(), bytes)) << name;
        ASSERT_EQ(bytes.size(), 54u + size_t(kW) * 3 * kH) << name;
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        std::set<std::string> colours;
        for (size_t p = 54; p + 3 <= bytes.size(); p += 3) colours.insert(bytes.substr(p, 3));
        EXPECT_GT(colours.size(), 20u) << name << ": a flat frame";
        distinct.insert(bytes);
    }
    EXPECT_EQ(distinct.size(), 3u) << "the shot moves";
    EXPECT_TRUE(fs::exists(shot / "events.txt"));
    // Progress every 30 frames, from frame 0 with the time already advanced. (The drawing tests
    // run alone, so this process's log is its own.)
    std::string log;
    ASSERT_TRUE(plat::readFile(startupLogPath(), log));
    for (const char* line : {"trailer shot 7 frame 0/108 t 0.02 P d ", "trailer shot 7 frame 30/108 t 0.52 P d ",
                             "trailer shot 7 frame 90/108 t 1.52 P d "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("frame 120/108"), std::string::npos);

    Paths::programFolder = saved;
    race.gfx = nullptr;
    fs::remove_all(folder);
}
