/*
 * Checks the folder set-up by pointing XDG_CONFIG_HOME at throwaway folders, then looking at the
 * path strings, the disk and the error text. The variable belongs to the whole process, so both
 * tests that set it unset it again at their end.
 */
#include "app/paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Paths, ProfilesFolderUnderTheConfigHome) {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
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

// A config home whose parents are missing is made whole; one that cannot be made says why.
TEST(Paths, MissingParentsOfTheConfigHomeAreCreated) {
    char tmpl[] = "/tmp/kv_paths_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    ::setenv("XDG_CONFIG_HOME", (root + "/new/user/config").c_str(), 1);
    std::string err;
    EXPECT_TRUE(setProfilePaths(err)) << err;
    struct stat st {};
    EXPECT_EQ(::stat((root + "/new/user/config/Kestrelvox").c_str(), &st), 0);

    // A plain file standing where a parent folder is needed makes the failure certain, even for
    // root.
    ASSERT_EQ(::close(::open((root + "/file").c_str(), O_WRONLY | O_CREAT, 0644)), 0);
    ::setenv("XDG_CONFIG_HOME", (root + "/file/config").c_str(), 1);
    err.clear();
    EXPECT_FALSE(setProfilePaths(err));
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(root);
}

// The slash stays on the result, so a file name can be appended directly; a bare name gives an
// empty string, which works as a prefix too.
TEST(Paths, FolderOf) {
    EXPECT_EQ(folderOf("/a/b/settings.txt"), "/a/b/");
    EXPECT_EQ(folderOf("settings.txt"), "");
    EXPECT_EQ(folderOf("/x/"), "/x/");
}

}  // namespace
