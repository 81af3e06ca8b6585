#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TEST(Files, ReadFileRefusesMoreThanTheBound) {
    char tmpl[] = "/tmp/kv_files_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string folder = tmpl, path = folder + "/f.txt", err;
    ASSERT_TRUE(plat::writeFileAtomic(path, "0123456789", err)) << err;
    std::string bytes = "left over";
    EXPECT_TRUE(plat::readFile(path, bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(plat::readFile(path, bytes, 9));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(plat::readFile(path, bytes));  // no bound
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_FALSE(plat::readFile(folder, bytes, 100));  // not a regular file
    plat::removeFile(path);
    ::rmdir(folder.c_str());
}
