#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

TEST(NewFile, WritesOnceAndNeverReplaces) {
    char tmpl[] = "/tmp/kv_newfile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string folder = tmpl, path = folder + "/a.kv1", err, bytes;
    EXPECT_EQ(plat::writeNewFile(path, "first", err), plat::NewFile::Written) << err;
    EXPECT_EQ(plat::writeNewFile(path, "second", err), plat::NewFile::AlreadyExists);
    ASSERT_TRUE(plat::readFile(path, bytes));
    EXPECT_EQ(bytes, "first");
    EXPECT_EQ(plat::writeNewFile(folder + "/empty", "", err), plat::NewFile::Written) << err;
    EXPECT_TRUE(plat::fileExists(folder + "/empty"));
    EXPECT_EQ(plat::writeNewFile(folder + "/no/such/folder", "x", err), plat::NewFile::NotCreated);
    // Nothing but the two files is left behind: no temporary.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) count += e.is_regular_file();
    EXPECT_EQ(count, 2);
    std::filesystem::remove_all(folder);
}

// A new file held in use is no leftover to anyone who clears a folder, from the moment it has
// its name until it is let go, whichever way the file was made.
TEST(NewFile, AFileHeldInUseIsLeftAloneUntilItIsLetGo) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        plat::setUnnamedTemporaryFiles(unnamed);
        char tmpl[] = "/tmp/kv_newfile_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        std::string folder = tmpl, path = folder + "/staged", err;
        auto everything = [](std::string_view) { return true; };
        int held = -1;
        ASSERT_EQ(plat::writeNewFile(path, "new build", err, 0700, &held), plat::NewFile::Written) << err;
        ASSERT_GE(held, 0);
        EXPECT_EQ(::fcntl(held, F_GETFL) & O_ACCMODE, O_RDONLY);  // it can still be started as a program
        EXPECT_TRUE(plat::removeOwnFiles(folder, everything).empty());
        EXPECT_TRUE(plat::fileExists(path));

        int again = -1;
        EXPECT_EQ(plat::writeNewFile(path, "other", err, 0700, &again), plat::NewFile::AlreadyExists);
        EXPECT_EQ(again, -1);

        ::close(held);
        EXPECT_EQ(plat::removeOwnFiles(folder, everything), std::vector<std::string>{"staged"});
        EXPECT_FALSE(plat::fileExists(path));
        std::filesystem::remove_all(folder);
    }
    plat::setUnnamedTemporaryFiles(true);
}
