/*
 * Tests reading, replacing and creating files, and making folders, on a real file system. Every
 * test works in a temporary folder of its own. Reads that could block run in a forked child, which
 * reports back as text. The kill tests fork a writer, end it with SIGKILL after a short delay, and
 * let the parent look at what is left. They also switch how temporary files are made, a setting
 * the whole process shares, and put it back at their end.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "tests/platform/damaged_file.h"

namespace {

// Lists hidden names too, since the iterator skips only the entries for the folder itself and its
// parent; a leftover temporary therefore shows up whatever it is called.
std::set<std::string> names(const damaged::Folder& dir) {
    std::set<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) out.insert(e.path().filename().string());
    return out;
}

}  // namespace

TEST(Files, ReadFileRefusesMoreThanTheBound) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string path = dir.path + "/f.txt", err;
    ASSERT_TRUE(plat::writeFileAtomic(path, "0123456789", err)) << err;
    std::string bytes = "left over";
    EXPECT_TRUE(plat::readFile(path, bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
    // A bound one below the ten bytes present refuses the file and empties the output, so neither
    // old text nor a part of the file is taken for its contents.
    EXPECT_FALSE(plat::readFile(path, bytes, 9));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(plat::readFile(path, bytes));  // no bound
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_FALSE(plat::readFile(dir.path, bytes, 100));  // not a regular file
}

// Every damaged form is refused at once, without blocking and without reading a byte; only a
// file that is not there at all counts as missing.
TEST(Files, StoredFileReadsRefuseEveryDamagedFormAtOnce) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string path = dir.path + "/stored.txt";
    for (damaged::Form form : damaged::kForms) {
        ASSERT_TRUE(damaged::make(form, path, 1000)) << damaged::formName(form);
        // Taken before the read, so that the comparison below shows a change of kind, size or mode
        // as well as of the first bytes.
        std::string before = damaged::contents(path);
        // Root can open a file of mode 0, so for the unreadable form the child gives up root
        // first.
        auto outcome = damaged::inChild(
            [&] {
                // Both outputs start out filled, so a reported size of 0 proves that the refusal
                // cleared them.
                std::string bytes = "left over";
                plat::FileRead r = plat::readStoredFile(path, bytes, 1000);
                std::string start = "x";
                bool startRead = plat::readFileStart(path, start, 31);
                // The child has its own copy of memory, so its results travel back as one line:
                // the outcome's number, the size of bytes, then what the start read gave.
                return std::to_string(static_cast<int>(r)) + " " + std::to_string(bytes.size()) + " " +
                       (startRead ? "start " + start : "no start " + std::to_string(start.size()));
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        // Reading the start has no limit on the whole file, so the oversized form passes here: 7
        // bytes of "gfxv 4\n" and 24 of the zeros behind them make the 31 asked for.
        std::string startPart = form == damaged::Form::Oversized ? "start gfxv 4\n" + std::string(24, '\0')
                                                                   : std::string("no start 0");
        EXPECT_EQ(*outcome, std::to_string(static_cast<int>(plat::FileRead::Refused)) + " 0 " + startPart)
            << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
    std::string bytes = "left over";
    EXPECT_EQ(plat::readStoredFile(path, bytes, 1000), plat::FileRead::Missing);
    // A missing parent folder counts as a missing file too, not as a refusal.
    EXPECT_EQ(plat::readStoredFile(dir.path + "/no/such/folder/f", bytes, 1000), plat::FileRead::Missing);
    EXPECT_TRUE(bytes.empty());
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(path, "exactly ten", err)) << err;
    // The text is 11 bytes long, so a limit of 11 still reads it and a limit of 10 refuses it.
    EXPECT_EQ(plat::readStoredFile(path, bytes, 11), plat::FileRead::Read);
    EXPECT_EQ(bytes, "exactly ten");
    EXPECT_EQ(plat::readStoredFile(path, bytes, 10), plat::FileRead::Refused);
    EXPECT_TRUE(plat::readFileStart(path, bytes, 7));
    EXPECT_EQ(bytes, "exactly");
}

// A writer killed at any moment leaves the old file or the new one, whole, and nothing that
// piles up: at most one temporary, which the next write takes over. Both ways of writing are
// run: the unnamed temporary file, and the named one of file systems that lack it.
TEST(Files, AKilledWriteLeavesTheOldOrTheNewFileAndNoTemporaries) {
    // Different lengths and a single repeated letter each make a cut or mixed file differ from
    // both.
    const std::string oldBytes(200000, 'o'), newBytes(300000, 'n');
    // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
    // scheduling.
    std::mt19937 rng(7);
    for (bool unnamed : {true, false}) {
        damaged::Folder dir;
        ASSERT_FALSE(dir.path.empty());
        std::string path = dir.path + "/settings.txt", err;
        plat::setUnnamedTemporaryFiles(unnamed);
        ASSERT_TRUE(plat::writeFileAtomic(path, oldBytes, err)) << err;
        // The folder is kept between kills, so temporaries that were not taken over would add up
        // and break the bound of two names.
        for (int kill = 0; kill < 30; ++kill) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::string e;
                // Starts with the new bytes and then alternates. The loop has no end, so the child
                // never returns into the test and never runs the destructor that would delete the
                // folder.
                for (int i = 0;; ++i) plat::writeFileAtomic(path, i % 2 ? oldBytes : newBytes, e);
            }
            ::usleep(std::uniform_int_distribution<useconds_t>(200, 20000)(rng));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            std::string bytes;
            ASSERT_TRUE(plat::readFile(path, bytes)) << "kill " << kill;
            EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "kill " << kill << ": " << bytes.size() << " bytes";
            // Two names are settings.txt and at most one temporary.
            EXPECT_LE(names(dir).size(), 2u) << "kill " << kill << (unnamed ? " unnamed" : " named");
        }
        // A write that runs to its end must also clear away what the last kill left.
        ASSERT_TRUE(plat::writeFileAtomic(path, "last", err)) << err;
        EXPECT_EQ(names(dir), std::set<std::string>{"settings.txt"}) << (unnamed ? "unnamed" : "named");
    }
    plat::setUnnamedTemporaryFiles(true);
}

// A new file killed while being made is either not there or whole; it never replaces one that
// is there, and leaves no temporaries behind.
TEST(Files, AKilledNewFileIsWholeOrAbsentAndNeverReplacesOne) {
    const std::string bytes(150000, 'k');
    for (bool unnamed : {true, false}) {
        damaged::Folder dir;
        ASSERT_FALSE(dir.path.empty());
        plat::setUnnamedTemporaryFiles(unnamed);
        // Kill number k waits k * 400 microseconds, from 0 to 7600, to try different moments of
        // the write.
        for (int kill = 0; kill < 20; ++kill) {
            // A fresh name for each round, because the call under test creates a file only where
            // there is none.
            std::string path = dir.path + "/rider_" + std::to_string(kill) + ".kv1";
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::string e;
                plat::writeNewFile(path, bytes, e);
                // A child that has finished waits here for the kill instead of running on into the
                // parent's loop.
                for (;;) ::pause();
            }
            ::usleep(static_cast<useconds_t>(kill * 400));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            std::string got;
            // Absence is a valid result of the kill. It leaves got empty, which is how the check
            // after the second create knows which case it has.
            if (plat::fileExists(path)) {
                ASSERT_TRUE(plat::readFile(path, got));
                EXPECT_EQ(got.size(), bytes.size()) << "kill " << kill;
            }
            std::string err;
            plat::NewFile second = plat::writeNewFile(path, "other", err);
            if (!got.empty()) {
                EXPECT_EQ(second, plat::NewFile::AlreadyExists) << "kill " << kill;
            }
            ASSERT_TRUE(plat::readFile(path, got));
            EXPECT_TRUE(got == bytes || got == "other") << "kill " << kill;
        }
        // One rider file per attempt; each second create took over what its killed one left.
        size_t riders = 0, others = 0;
        for (const std::string& n : names(dir)) (n.ends_with(".kv1") ? riders : others)++;
        EXPECT_EQ(riders, 20u);
        EXPECT_EQ(others, 0u);
    }
    plat::setUnnamedTemporaryFiles(true);
}

TEST(Files, MakeFoldersCreatesMissingParentsAndSaysWhyItCannot) {
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string err;
    EXPECT_TRUE(plat::makeFolders(dir.path + "/a/b/c", err)) << err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/a/b/c"));
    EXPECT_TRUE(plat::makeFolders(dir.path + "/a/b/c/", err)) << err;  // there already
    ASSERT_TRUE(plat::writeFileAtomic(dir.path + "/file", "x", err)) << err;
    // A plain file stands where a folder is needed, so the error must contain its path and the
    // system's reason.
    EXPECT_FALSE(plat::makeFolders(dir.path + "/file/sub", err));
    EXPECT_NE(err.find(dir.path + "/file"), std::string::npos) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}
