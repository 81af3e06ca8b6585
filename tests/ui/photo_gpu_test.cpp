// A photo as the frame loop takes it: the path from photo mode, then the renderer's present
// writes the frame there as a whole BMP file (through the crash-safe writer: no temporary
// file is left beside it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "race/race.h"
#include "tests/gfx/gpu_fixture.h"
#include "ui/replay_photo.h"
#include "ui/ui_shared.h"

namespace fs = std::filesystem;

TEST(PhotoGpu, TakingAPhotoWritesTheFrameIntoTheKestrelvoxPicturesFolder) {
    Gfx& g = sharedGfx();
    g.onClientResize(96, 64);
    fs::path home = fs::temp_directory_path() / ("kv_photo_gpu_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    race.gfx = &g;

    race.camera.eye = Vec3{0, 2, 0};
    race.camera.target = Vec3{0, 2, -1};
    enterPhotoMode();
    std::string path = takePhoto();
    g.drawRect(0, 0, 96, 64, {0.2f, 0.4f, 0.6f, 1});  // the frame
    g.present(path);

    std::string bytes;
    ASSERT_TRUE(plat::readFile(path, bytes)) << path;
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes.size(), 54u + 96u * 3u * 64u);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "only the photo, no temporary file";

    race.photoMode = false;
    race.gfx = nullptr;
    showToast("", -10);
    if (savedHome.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", savedHome.c_str(), 1);
    fs::remove_all(home);
}
