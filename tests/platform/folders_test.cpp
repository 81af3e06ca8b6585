/*
 * Checks which folder is chosen for pictures: the one named in user-dirs.dirs, or Pictures under
 * the home folder when that file is absent or damaged. The tests point the environment at a
 * temporary folder and write the file there themselves, so the user's own settings play no part.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "tests/platform/damaged_file.h"

namespace {

// Points HOME and XDG_CONFIG_HOME at a folder for one test and puts them back afterwards.
struct HomeAt {
    // The flags keep a variable that was unset apart from one set to nothing; both would leave an
    // empty string here.
    std::string oldHome, oldConfig;
    bool hadHome, hadConfig;
    explicit HomeAt(const std::string& folder) {
        const char* h = std::getenv("HOME");
        const char* c = std::getenv("XDG_CONFIG_HOME");
        hadHome = h, hadConfig = c;
        // Copied before the setenv calls, which may invalidate the pointers getenv returned.
        oldHome = h ? h : "", oldConfig = c ? c : "";
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    }
    ~HomeAt() {
        hadHome ? ::setenv("HOME", oldHome.c_str(), 1) : ::unsetenv("HOME");
        hadConfig ? ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    }
};

}  // namespace

TEST(Folders, PicturesFromUserDirsElseUnderHome) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    HomeAt home(dir.path);
    EXPECT_EQ(plat::picturesFolder(), dir.path + "/Pictures");  // no user-dirs.dirs
    std::string err;
    ASSERT_TRUE(plat::makeFolder(dir.path + "/config", err)) << err;
    ASSERT_TRUE(plat::writeFileAtomic(dir.path + "/config/user-dirs.dirs",
                                      "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n", err));
    EXPECT_EQ(plat::picturesFolder(), dir.path + "/Photos");
}

// A user-dirs.dirs no reader can trust is passed over at once and left alone.
TEST(Folders, DamagedUserDirsFallBackToThePicturesUnderHome) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    HomeAt home(dir.path);
    std::string err;
    ASSERT_TRUE(plat::makeFolder(dir.path + "/config", err)) << err;
    std::string path = dir.path + "/config/user-dirs.dirs";
    for (damaged::Form form : damaged::kForms) {
        // The limit is 16 GiB, but the file is sparse and takes almost no disk space. Its start is
        // a valid line naming Photos, so a reader that used even the first bytes would answer
        // Photos and fail the comparison.
        ASSERT_TRUE(damaged::make(form, path, size_t(1) << 34, "XDG_PICTURES_DIR=\"$HOME/Photos\"\n"))
            << damaged::formName(form);
        std::string before = damaged::contents(path);
        // The forked child inherits the changed HOME and XDG_CONFIG_HOME.
        auto outcome = damaged::inChild([] { return plat::picturesFolder(); }, form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        EXPECT_EQ(*outcome, dir.path + "/Pictures") << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
}
