#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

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
