#include "app/paths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Paths, ProfilesFolderUnderTheConfigHome) {
    char tmpl[] = "/tmp/kv_paths_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    ::setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
    std::string err;
    ASSERT_TRUE(setProfilePaths(err)) << err;
    EXPECT_EQ(Paths::profilesFolder, root + "/cfg/Kestrelvox");
    EXPECT_EQ(Paths::legacySettingsFile, root + "/cfg/GravelTumult/settings.txt");
    struct stat st {};
    EXPECT_EQ(::stat(Paths::profilesFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A second run finds the folder there already.
    EXPECT_TRUE(setProfilePaths(err)) << err;
    ::rmdir(Paths::profilesFolder.c_str());
    ::rmdir((root + "/cfg").c_str());
    ::rmdir(root.c_str());
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Paths, FolderOf) {
    EXPECT_EQ(folderOf("/a/b/settings.txt"), "/a/b/");
    EXPECT_EQ(folderOf("settings.txt"), "");
    EXPECT_EQ(folderOf("/x/"), "/x/");
}

}  // namespace
