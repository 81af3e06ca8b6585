#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/sdl/window.h"

TEST(DisplayFile, OnlyALeadingLowerCaseWindowedKeepsTheWindow) {
    struct Case {
        const char* text;
        bool windowed;
    };
    const Case cases[] = {
        {"windowed\r\n", true}, {"windowed", true},   {"windowedXYZ", true}, {"Windowed\r\n", false},
        {"fullscreen\r\n", false}, {"", false},        {" windowed", false},  {"window", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::displayTextSaysWindowed(c.text), c.windowed) << c.text;
}

TEST(DisplayFile, AMissingFileMeansFullscreenAndOnlyTheFirst31BytesCount) {
    std::string dir = testing::TempDir();
    EXPECT_FALSE(plat::displayFileSaysWindowed(dir + "/no_such_display.txt"));
    std::string path = dir + "/display_test.txt";
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(path, std::string(40, ' ') + "windowed", err)) << err;
    EXPECT_FALSE(plat::displayFileSaysWindowed(path));
    ASSERT_TRUE(plat::writeFileAtomic(path, "windowed\r\n", err)) << err;
    EXPECT_TRUE(plat::displayFileSaysWindowed(path));
    plat::removeFile(path);
}
