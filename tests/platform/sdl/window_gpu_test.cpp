/*
 * Exercises the plat window calls against a real SDL video driver: size at creation, the
 * fullscreen switch and the file that records it, the message box, and occlusion. Each test
 * creates and destroys its own window. State that SDL reports through events is checked only after
 * the queue has been drained.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/sdl/window.h"

TEST(Window, OpensHiddenAtFourFifthsOfTheScreenAndRecordsFullscreen) {
    std::string err;
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    ASSERT_NE(w, nullptr) << err;
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    int cw = 0, ch = 0;
    plat::clientSize(w, cw, ch);
    // Multiplying before dividing keeps the integer result exact to the pixel: a 1280 x 720 screen
    // gives 1024 x 576.
    EXPECT_EQ(cw, 4 * screen.w / 5);
    EXPECT_EQ(ch, 4 * screen.h / 5);
    EXPECT_FALSE(plat::isFullscreen(w));
    EXPECT_FALSE(plat::windowMinimised(w));

    // Named for this process: test runs of other builds share the temporary folder.
    std::string path = testing::TempDir() + "/display_window_test_" + std::to_string(::getpid()) + ".txt";
    // A leftover file from an earlier process with the same id would make the refused branch fail.
    plat::removeFile(path);
    plat::toggleFullscreen(w, path);
    std::string text;
    // The driver may refuse the switch, so the window's own answer decides which outcome is
    // checked.
    if (plat::isFullscreen(w)) {
        ASSERT_TRUE(plat::readFile(path, text));
        EXPECT_EQ(text, "fullscreen\r\n");
        plat::toggleFullscreen(w, path);
        EXPECT_FALSE(plat::isFullscreen(w));
        ASSERT_TRUE(plat::readFile(path, text));
        EXPECT_EQ(text, "windowed\r\n");
    } else {
        // A refused switch changes nothing and records nothing.
        EXPECT_FALSE(plat::fileExists(path));
    }
    plat::toggleFullscreen(w, "");  // no file: only the switch
    plat::removeFile(path);
    plat::destroyWindow(w);
}

TEST(Window, NoMessageBoxWithoutAScreen) {
    // The tests run on the offscreen driver: the box must refuse rather than wait for a click.
    std::string err;
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    ASSERT_NE(w, nullptr) << err;
    EXPECT_FALSE(plat::sdlMessageBox("Kestrelvox", "test", plat::BoxIcon::Warning));
    plat::destroyWindow(w);
}

TEST(Window, HiddenAfterItWasShownCountsAsOccludedNeverShownDoesNot) {
    std::string err;
    plat::Window* w = plat::createWindow("Kestrelvox", err);
    ASSERT_NE(w, nullptr) << err;
    auto drain = [] {
        plat::Event e;
        while (plat::pollEvent(e)) {
        }
    };
    drain();
    EXPECT_FALSE(plat::windowOccluded(w)) << "the automatic runs never show their window";
    plat::showWindow(w);
    drain();
    EXPECT_FALSE(plat::windowOccluded(w));
    // The SDL handle is looked up by id, taking the first shown window from 1 to 63. Id 1 may
    // already be gone, since earlier tests in the same process used up ids.
    SDL_Window* sdl = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; id < 64 && !(sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN)); ++id) sdl = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl, nullptr);
    // Hiding through SDL directly leaves plat to learn of it from the events drained next.
    SDL_HideWindow(sdl);
    drain();
    EXPECT_TRUE(plat::windowOccluded(w));
    SDL_ShowWindow(sdl);
    drain();
    EXPECT_FALSE(plat::windowOccluded(w));
    plat::destroyWindow(w);
}
