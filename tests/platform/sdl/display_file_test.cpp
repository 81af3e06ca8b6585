#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/sdl/window.h"
#include "tests/platform/damaged_file.h"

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
    damaged::Folder dir;  // a folder of its own: other test runs use the same temporary folder
    ASSERT_FALSE(dir.path.empty());
    EXPECT_FALSE(plat::displayFileSaysWindowed(dir.path + "/no_such_display.txt"));
    std::string path = dir.path + "/display.txt";
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(path, std::string(40, ' ') + "windowed", err)) << err;
    EXPECT_FALSE(plat::displayFileSaysWindowed(path));
    ASSERT_TRUE(plat::writeFileAtomic(path, "windowed\r\n", err)) << err;
    EXPECT_TRUE(plat::displayFileSaysWindowed(path));
}

// Only the start of display.txt counts, so a huge file starting with the word still means
// windowed; every other form means fullscreen, at once, and is left as it is.
TEST(DisplayFile, DamagedFormsNeverBlockAndOnlyTheStartIsRead) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string path = dir.path + "/display.txt";
    for (damaged::Form form : damaged::kForms) {
        ASSERT_TRUE(damaged::make(form, path, size_t(1) << 34, "windowed\r\n")) << damaged::formName(form);
        std::string before = damaged::contents(path);
        auto outcome = damaged::inChild([&] { return std::string(plat::displayFileSaysWindowed(path) ? "windowed" : "fullscreen"); },
                                        form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        EXPECT_EQ(*outcome, form == damaged::Form::Oversized ? "windowed" : "fullscreen") << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
}
