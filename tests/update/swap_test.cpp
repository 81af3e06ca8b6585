/*
 * Exercises the step that puts a staged build in the program's place, keeps the old build as a
 * backup and starts the new one. Most tests stage a signed build in a fresh program folder, which
 * leaves the Updater in state 5, then disturb one thing and call applyAndRestart. Results are read
 * from the folder itself: the bytes at each path and the log a started build appends to. Two tests
 * check the verified opening and the recognition of our programs on their own, and the last one
 * kills the swap at random moments.
 */
#include "update/swap.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "platform/program_file.h"
#include "tests/update/program_fixture.h"

namespace {
UpdateManifest decoded(const std::vector<uint8_t>& m) { return decodeManifest(m.data()); }
}  // namespace

TEST(Swap, NewBuildReplacesTheRunningOneAndIsStarted) {
    ProgramFolder f;
    Updater u;
    f.stage(u, f.newBuild, f.manifest());
    const std::string staged = u.stagedPath;
    ASSERT_TRUE(u.applyAndRestart());
    EXPECT_EQ(readBytes(f.program), f.newBuild);
    EXPECT_EQ(readBytes(f.previous()), f.oldBuild);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(u.stagedPath.empty());
    // The started build runs on its own and may log after applyAndRestart returns, so this polls
    // for its line. It has to come before the listing below, since started.txt exists only once
    // the build has run.
    EXPECT_TRUE(f.startedBuild(f.newBuild.size()));  // started with no arguments
    EXPECT_EQ(f.fileNames(), (std::vector<std::string>{"kestrelvox", "kestrelvox.previous", "started.txt"}));
}

TEST(Swap, AnEarlierBuildOfOursAtTheBackupIsReplaced) {
    ProgramFolder f;
    auto earlier = f.oldBuild;
    // The extra byte makes this backup differ from the build about to be replaced; without it the
    // check on the backup would pass even if nothing had been written there.
    earlier.push_back(0x55);
    writeBytes(f.previous(), earlier);
    Updater u;
    f.stage(u, f.newBuild, f.manifest());
    ASSERT_TRUE(u.applyAndRestart());
    EXPECT_EQ(readBytes(f.previous()), f.oldBuild);
    EXPECT_EQ(readBytes(f.program), f.newBuild);
}

TEST(Swap, ABackupThatIsNotOursStopsTheSwapWithEveryFileKept) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // The link is the subtle case: its target is a program of ours, so it has to be refused for
    // being a link and not for what it leads to.
    const Case cases[] = {
        {"a text file", [](const fs::path& p) { writeBytes(p, {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}); }},
        {"an empty file", [](const fs::path& p) { writeBytes(p, {}); }},
        {"another program", [](const fs::path& p) { fs::copy_file("/bin/true", p); }},
        {"a link to our program", [](const fs::path& p) { fs::create_symlink("kestrelvox", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder f;
        c.make(f.previous());
        // symlink_status does not follow links, so bytes are compared for regular files only. For
        // the link and the folder the test checks just that something is still there.
        auto before = fs::is_regular_file(fs::symlink_status(f.previous())) ? readBytes(f.previous())
                                                                             : std::vector<uint8_t>{};
        Updater u;
        f.stage(u, f.newBuild, f.manifest());
        const std::string staged = u.stagedPath;
        EXPECT_FALSE(u.applyAndRestart());
        EXPECT_EQ(readBytes(f.program), f.oldBuild);
        EXPECT_EQ(readBytes(staged), f.newBuild);
        if (fs::is_regular_file(fs::symlink_status(f.previous()))) {
            EXPECT_EQ(readBytes(f.previous()), before);
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(f.previous())));
        EXPECT_TRUE(f.starts().empty());
    }
}

TEST(Swap, AStagedFileChangedSinceStagingMovesNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    // The flipped byte keeps the size, so the digest has to catch it. The link leads to the right
    // bytes, so a check of the contents alone would let it through.
    const Case cases[] = {
        {"one byte changed",
         [](const std::string& p) {
             auto b = readBytes(p);
             b[b.size() / 2] ^= 1;
             writeBytes(p, b);
         }},
        {"cut short",
         [](const std::string& p) {
             auto b = readBytes(p);
             b.pop_back();
             writeBytes(p, b);
         }},
        {"replaced by a link to the same bytes",
         [](const std::string& p) {
             fs::rename(p, p + ".real");
             fs::create_symlink(p + ".real", p);
         }},
        {"gone", [](const std::string& p) { fs::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder f;
        Updater u;
        f.stage(u, f.newBuild, f.manifest());
        c.change(u.stagedPath);
        EXPECT_FALSE(u.applyAndRestart());
        EXPECT_EQ(readBytes(f.program), f.oldBuild);
        EXPECT_FALSE(fs::exists(f.previous()));
        EXPECT_TRUE(f.starts().empty());
    }
}

TEST(Swap, ProgramPathThatIsALinkIsRefusedBeforeAnythingMoves) {
    ProgramFolder f;
    fs::path link = f.dir / "kestrelvox-link";
    fs::create_symlink("kestrelvox", link);
    Updater u;
    f.stage(u, f.newBuild, f.manifest());
    // Set after staging, because stage points the Updater at the real program. The staged file
    // stays valid, which leaves the link as the only reason to refuse.
    u.programPath = link.string();
    EXPECT_FALSE(u.applyAndRestart());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(f.program), f.oldBuild);
    EXPECT_FALSE(fs::exists(f.dir / "kestrelvox-link.previous"));
}

TEST(Swap, ABuildThatCannotStartPutsTheRunningBuildBack) {
    ProgramFolder f;
    // Verified bytes that the system will not run.
    std::vector<uint8_t> notAProgram(8192, 0x20);
    Updater u;
    // The manifest is made from these very bytes, so size and digests agree and the failure comes
    // when the build is started, with the files already moved.
    f.stage(u, notAProgram, manifestFor(notAProgram, 4096, 1024));
    const std::string staged = u.stagedPath;
    u.message = "restart text";
    EXPECT_FALSE(u.applyAndRestart());
    EXPECT_EQ(readBytes(f.program), f.oldBuild);
    // Equal bytes are not enough: running the file also shows that it is still executable after
    // being put back.
    EXPECT_TRUE(f.programRuns());
    EXPECT_FALSE(fs::exists(f.previous()));
    // A build that failed to start is removed, whereas a swap stopped by a foreign backup keeps
    // its staged file.
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_STREQ(u.message, "restart text");
}

TEST(Swap, OnlyAStagedUpdateThatIsNotCancelledIsApplied) {
    ProgramFolder f;
    Updater u;
    f.stage(u, f.newBuild, f.manifest());
    u.state = 6;
    EXPECT_FALSE(u.applyAndRestart());
    // Back to the state that allows a swap, so that the cancel flag alone decides the next call.
    u.state = 5;
    u.cancel = true;
    EXPECT_FALSE(u.applyAndRestart());
    EXPECT_EQ(readBytes(f.program), f.oldBuild);
    EXPECT_EQ(f.stagedFiles().size(), 1u);
}

TEST(Swap, DestructorLeavesNoStagedFileBehind) {
    ProgramFolder f;
    {
        Updater u;
        f.stage(u, f.newBuild, f.manifest());
        EXPECT_EQ(f.stagedFiles().size(), 1u);
        // Set once staging is complete, so a whole staged file is on disk and the destructor has
        // to remove it.
        u.cancel = true;
    }
    EXPECT_TRUE(f.stagedFiles().empty());
    EXPECT_EQ(f.fileNames(), std::vector<std::string>{"kestrelvox"});
}

TEST(Swap, OpenVerifiedChecksTheFileItHolds) {
    ProgramFolder f;
    const UpdateManifest m = decoded(f.manifest());
    fs::path good = f.dir / "good", link = f.dir / "link", other = f.dir / "other";
    writeBytes(good, f.newBuild);
    fs::create_symlink("good", link);
    auto changed = f.newBuild;
    changed[10] ^= 0x80;
    writeBytes(other, changed);
    // Only the regular file with the exact bytes passes. The link leads to those same bytes, the
    // changed file has the right size but one flipped bit, and the program is the old build,
    // shorter than the manifest says.
    struct Case {
        fs::path path;
        bool ok;
    } cases[] = {{good, true}, {link, false}, {other, false}, {f.program, false}, {f.dir / "missing", false},
                 {f.dir, false}};
    for (const Case& c : cases) {
        int fd = -1;
        EXPECT_EQ(openVerified(fd, c.path.string(), m), c.ok) << c.path;
        if (c.ok) {
            EXPECT_GE(fd, 0);
        }
        plat::closeFile(fd);
    }
}

TEST(Swap, ProductNoteMarksOurPrograms) {
    ProgramFolder f;
    EXPECT_TRUE(isOurProgram(f.program.string()));
    writeBytes(f.dir / "new", f.newBuild);
    EXPECT_TRUE(isOurProgram((f.dir / "new").string()));
    EXPECT_FALSE(isOurProgram("/bin/true"));
    EXPECT_FALSE(isOurProgram((f.dir / "missing").string()));
    // The same note under another product's name.
    auto other = f.oldBuild;
    const char name[] = "Kestrelvox";
    // name + 11 takes in the ten letters and the closing zero, so a longer string that merely
    // begins with the name does not match.
    auto at = std::search(other.begin(), other.end(), name, name + 11);
    ASSERT_NE(at, other.end());
    at = std::search(at + 12, other.end(), name, name + 11);  // the description follows the owner
    ASSERT_NE(at, other.end());
    // Ten letters replace ten and the zero stays, so nothing else in the file moves and the name
    // is the only difference.
    std::memcpy(&*at, "Otherprodu", 10);
    writeBytes(f.dir / "other", other);
    EXPECT_FALSE(isOurProgram((f.dir / "other").string()));
}

// The swap killed at any moment leaves a whole program at the path that runs: the old build
// or the new one, never a missing or partial file.
TEST(Swap, KilledAtAnyMomentLeavesARunnableProgram) {
    ProgramFolder f;
    const auto manifest = f.manifest();
    auto reset = [&] {
        for (const std::string& name : f.fileNames())
            if (name != "kestrelvox") fs::remove(f.dir / name);
        // Written under another name and renamed into place, because a build started in an earlier
        // round may still be running from the old file, and Linux can refuse to open a running
        // program for writing.
        fs::path fresh = f.dir / "fresh";
        writeBytes(fresh, f.oldBuild);
        fs::rename(fresh, f.program);
    };
    // How long one whole swap takes here, to spread the kills over it.
    auto t0 = std::chrono::steady_clock::now();
    {
        Updater u;
        f.stage(u, f.newBuild, manifest);
        ASSERT_EQ(inChild([&] { return u.applyAndRestart() ? 0 : 1; }), 0);
        // The child swapped the files using its own copy of the Updater, so this one still holds
        // the staged path. Clearing it leaves the destructor no file to remove.
        u.stagedPath.clear();
    }
    // The span takes in staging and the fork as well as the swap, so a delay can outlast the
    // child; such a round finds the new build in place.
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::mt19937 rng(12345);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 80; ++round) {
        reset();
        Updater u;
        f.stage(u, f.newBuild, manifest);
        pid_t pid = ::fork();
        // _exit skips the destructors, so the child's copy of the Updater does not clean up files
        // behind the parent's back.
        if (pid == 0) ::_exit(u.applyAndRestart() ? 0 : 1);
        ASSERT_GT(pid, 0);
        // The added 1 lets a delay reach the full span and keeps the divisor above zero.
        auto delay = std::chrono::microseconds(rng() % uint32_t(whole.count() + 1));
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        u.stagedPath.clear();  // the child may have moved it; the next reset clears the folder

        auto now = readBytes(f.program);
        ASSERT_TRUE(now == f.oldBuild || now == f.newBuild) << "round " << round << ", " << now.size() << " bytes";
        (now == f.oldBuild ? sawOld : sawNew)++;
        EXPECT_TRUE(f.programRuns()) << "round " << round;
        // A kill before the backup was made leaves none, which is fine; one that exists must be
        // the complete old build.
        if (fs::exists(f.previous())) {
            EXPECT_EQ(readBytes(f.previous()), f.oldBuild) << "round " << round;
        }
    }
    // The two counts are printed and not asserted, since where the kills land depends on the
    // machine's speed.
    std::printf("swap %lld us; killed before the new build was in place %d times, after %d\n",
                static_cast<long long>(whole.count()), sawOld, sawNew);
}
