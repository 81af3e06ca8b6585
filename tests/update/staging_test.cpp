/*
 * Checks how a new build is written beside the program before any swap. One test covers the random
 * part of the staged names; the others call stage on an Updater and compare the folder's listing,
 * the file's bytes and its permissions. The choice between unnamed and named temporaries is set
 * outside the Updater, so the test that changes it sets it back at its end.
 */
#include "update/staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/files.h"
#include "tests/update/program_fixture.h"

TEST(Staging, GuidsAreRegistryFormRandomAndDistinct) {
    const uint8_t bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    // The bytes are printed in the order given, with no byte swapping in the first three groups.
    EXPECT_EQ(guidText(bytes), "{01234567-89AB-CDEF-FEDC-BA9876543210}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string g;
        ASSERT_TRUE(newGuid(g));
        ASSERT_EQ(g.size(), 38u);
        // Counting from the brace at 0, index 15 is the version digit and index 20 the variant
        // digit, whose top bits 10 allow 8, 9, A or B.
        EXPECT_EQ(g[15], '4');  // a random GUID
        EXPECT_NE(std::string("89AB").find(g[20]), std::string::npos);
        for (char c : g) EXPECT_TRUE(std::string("{}-0123456789ABCDEF").find(c) != std::string::npos) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Staging, WritesTheWholeFileBesideTheProgramReadyToRun) {
    for (bool unnamed : {true, false}) {  // both ways a new file is made
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        plat::setUnnamedTemporaryFiles(unnamed);
        ProgramFolder f;
        // Unlike the fixture's 0755, so the mode check below passes only if the mode is taken from
        // the program.
        fs::permissions(f.program, fs::perms(0750));
        Updater u;
        f.aim(u);
        ASSERT_TRUE(u.stage(f.newBuild));
        ASSERT_EQ(f.stagedFiles(), std::vector<std::string>{u.stagedPath});
        fs::path staged = u.stagedPath;
        EXPECT_EQ(staged.parent_path(), f.dir);
        EXPECT_EQ(staged.filename().string().size(), std::string(kStagedPrefix).size() + 38);
        EXPECT_EQ(readBytes(staged), f.newBuild);
        struct stat st {};
        ASSERT_EQ(::stat(u.stagedPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0750u);  // the old build's permissions
        EXPECT_EQ(f.fileNames().size(), 2u);  // nothing else left beside it
        // Held in use while the Updater lives: another copy's start-up does not remove it.
        auto stagedName = [](std::string_view name) { return name.starts_with(kStagedPrefix); };
        EXPECT_TRUE(plat::removeOwnFiles(f.dir.string(), stagedName).empty());
        EXPECT_EQ(f.stagedFiles(), std::vector<std::string>{u.stagedPath});
    }
    plat::setUnnamedTemporaryFiles(true);
}

TEST(Staging, NothingIsLeftWhenCancelledOrWithoutAProgramPath) {
    ProgramFolder f;
    {
        Updater u;
        f.aim(u);
        u.cancel = true;
        EXPECT_FALSE(u.stage(f.newBuild));
        EXPECT_TRUE(u.stagedPath.empty());
    }
    {
        Updater u;
        u.programPath.clear();
        EXPECT_FALSE(u.stage(f.newBuild));
    }
    EXPECT_EQ(f.fileNames(), std::vector<std::string>{"kestrelvox"});
}
