// The update from start to end against a download site on loopback HTTPS: the check, the
// download, the swap and the start of the new build, and every way it can stop.
#include "update/update_flow.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>

#include <csignal>

#include "app/input.h"
#include "app/run_state.h"
#include "platform/message_box.h"
#include "tests/update/program_fixture.h"
#include "tests/update/update_site.h"

namespace {
// Shared by every test in the process and filled through the message box hook, so it holds only
// the current test's boxes because SetUp empties it. FailuresKeepTheRunningBuildAndSayWhy empties
// it again before each case.
std::vector<std::string> boxes;  // "caption|text|icon" of each message box shown
// Folds every icon but Warning into "other", so a box with the right words and the wrong icon
// still fails the comparison with pausedBox().
bool recordBox(const char* caption, const char* text, plat::BoxIcon icon) {
    boxes.push_back(std::string(caption) + "|" + text + (icon == plat::BoxIcon::Warning ? "|warning" : "|other"));
    return true;
}

std::vector<std::string> loadingTexts;
void recordLoading(const std::string& status) { loadingTexts.push_back(status); }

// The flow reads the globals running and input and shows its boxes through a global hook. They are
// reset on both sides of a test: one that closes the window or presses Esc would otherwise end the
// flow of the next test early.
struct UpdateFlow : ::testing::Test {
    void SetUp() override {
        boxes.clear();
        loadingTexts.clear();
        running = true;
        input = Input{};
        plat::setMessageBoxHook(recordBox);
        plat::setAutomaticRun(false);
    }
    void TearDown() override {
        plat::setMessageBoxHook(nullptr);
        running = true;
        input = Input{};
    }
};

// Builds the record recordBox() makes for a warning under the update caption. The two must keep
// the same format, or every comparison of boxes fails.
std::string pausedBox(const std::string& text) { return std::string(kUpdateCaption) + "|" + text + "|warning"; }

// A site offering the folder's new build.
void offer(UpdateSite& site, const ProgramFolder& f) {
    site.files[kManifestPath] = f.manifest();
    site.files[kProgramPath] = f.newBuild;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

TEST_F(UpdateFlow, OldBuildIsReplacedByTheNewOneWhichIsStarted) {
    ProgramFolder f;
    UpdateSite site;
    offer(site, f);
    site.start();
    auto t0 = std::chrono::steady_clock::now();
    {
        // The Updater lives only inside this block, so the checks after it see the folder as it
        // stands once the Updater is gone.
        Updater u;
        site.aim(u);
        f.aim(u);
        u.startCheck();
        EXPECT_TRUE(runUpdateFlow(u, {recordLoading, nullptr}));
        // Even a download this fast shows the screen for a moment before the restart.
        EXPECT_GT(secondsSince(t0), 1.4);
        // The asset block taken from the running program does not count as download. The total is
        // the new file less that block, and the received count has to reach it exactly.
        EXPECT_EQ(u.bytesExpected.load(), f.newBuild.size() - f.assets.size());
        EXPECT_EQ(u.bytesReceived.load(), u.bytesExpected.load());
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readBytes(f.program), f.newBuild);
    EXPECT_EQ(readBytes(f.previous()), f.oldBuild);
    EXPECT_TRUE(f.stagedFiles().empty());
    EXPECT_TRUE(f.startedBuild(f.newBuild.size()));
    // The running asset block was reused: only the stretches around it were asked for.
    auto reqs = site.requests();
    // An assertion rather than an expectation, because the lines below index all three requests:
    // the manifest, the stretch before the asset block and the stretch after it.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].path, kManifestPath);
    EXPECT_EQ(reqs[0].range, "");
    // Both ends of a byte range are included, hence the - 1. A block of 1000 bytes at offset 4096
    // would give "bytes=0-4095" and then a second range starting at 5096.
    EXPECT_EQ(reqs[1].range, "bytes=0-" + std::to_string(f.assetOffset - 1));
    EXPECT_EQ(reqs[2].range, "bytes=" + std::to_string(f.assetOffset + f.assets.size()) + "-" +
                                 std::to_string(f.newBuild.size() - 1));
}

TEST_F(UpdateFlow, RangesAreOnlyUsedWhereTheSiteAndTheRunningBlockAllow) {
    struct Case {
        const char* what;
        bool ignoreRanges, ownBlock;
        std::vector<std::string> ranges;  // of the program requests
    };
    ProgramFolder f;
    const std::string head = "bytes=0-" + std::to_string(f.assetOffset - 1);
    const Case cases[] = {
        {"site ignores ranges: one whole request after the first", true, true, {head, ""}},
        {"running block differs: one whole request", false, false, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is shared by the cases, and a successful update leaves the new build at the
        // program path and the old one beside it. Both are undone here so that each case starts
        // from the old build alone.
        writeBytes(f.program, f.oldBuild);
        fs::remove(f.previous());
        UpdateSite site;
        site.ignoreRanges = c.ignoreRanges;
        offer(site, f);
        site.start();
        // Has the size of the real block but other content, so reuse has to be refused on the
        // bytes and not on the length. It is declared outside the Updater's block because
        // runningAssets only points into it.
        std::vector<uint8_t> otherBlock(f.assets.size(), 0);
        {
            Updater u;
            site.aim(u);
            f.aim(u);
            if (!c.ownBlock) u.runningAssets = {otherBlock.data(), uint32_t(otherBlock.size())};
            u.startCheck();
            EXPECT_TRUE(runUpdateFlow(u, {}));
            // The whole file counts in both cases. Where the site ignores ranges, the first
            // request was made for the head alone, so the total has to grow to the full size and
            // the received count must not include that first attempt twice.
            EXPECT_EQ(u.bytesExpected.load(), f.newBuild.size());
            EXPECT_EQ(u.bytesReceived.load(), f.newBuild.size());
        }
        EXPECT_EQ(readBytes(f.program), f.newBuild);
        auto reqs = site.requests();
        std::vector<std::string> ranges;
        // Starts at 1 because request 0 is the manifest, which is fetched without a range.
        for (size_t i = 1; i < reqs.size(); ++i) ranges.push_back(reqs[i].range);
        EXPECT_EQ(ranges, c.ranges);
    }
}

// Each failure keeps the running build at the program path, runnable, and says why once.
TEST_F(UpdateFlow, FailuresKeepTheRunningBuildAndSayWhy) {
    struct Case {
        const char* what;
        std::function<void(UpdateSite&, const ProgramFolder&)> setUp;
        std::string box;  // empty: start-up goes on silently
    };
    // No system can start these bytes, yet a manifest can describe them correctly. That lets the
    // download and the verification succeed and leaves the start as the only step to fail.
    std::vector<uint8_t> notAProgram(8192, 0x20);
    TestSigner stranger;
    const Case cases[] = {
        {"connection cut during the download",
         [](UpdateSite& s, const ProgramFolder& f) {
             offer(s, f);
             // The site counts this from the start of the whole file, so the connection drops in
             // the stretch before the asset block, after the manifest has been accepted.
             s.cutAfter = 5000;
         },
         pausedBox("Could not download the update.")},
        {"program file missing on the site",
         [](UpdateSite& s, const ProgramFolder& f) {
             offer(s, f);
             s.files.erase(kProgramPath);
         },
         pausedBox("Could not download the update.")},
        {"tampered program file",
         [](UpdateSite& s, const ProgramFolder& f) {
             offer(s, f);
             // Flips one bit in the stretch after the asset block, which is downloaded. A change
             // inside the block would go unnoticed here, since those bytes come from the running
             // program and are never requested.
             s.files[kProgramPath][f.assetOffset + f.assets.size() + 100] ^= 1;
         },
         pausedBox("Update verification failed. Your game is unchanged.")},
        {"new build that cannot start",
         [&](UpdateSite& s, const ProgramFolder&) {
             // The manifest is made from the very bytes served. Its asset block starts at 4096 and
             // is 4096 long, so it ends exactly at the file's 8192 bytes.
             s.files[kManifestPath] = manifestFor(notAProgram, 4096, 4096);
             s.files[kProgramPath] = notAProgram;
         },
         pausedBox(restartText())},
        {"manifest signed by another key",
         [&](UpdateSite& s, const ProgramFolder& f) {
             offer(s, f);
             // Every field is right and only the signing key differs, so the refusal can come from
             // nothing but the signature. It happens during the check, before an update is
             // offered, which is why no box is expected.
             s.files[kManifestPath] = manifestFor(f.newBuild, f.assetOffset, uint32_t(f.assets.size()), "KVLNX64",
                                                  stranger);
         },
         ""},
        {"a build for Windows",
         [](UpdateSite& s, const ProgramFolder& f) {
             offer(s, f);
             // Signed with the default key like a good manifest, so only the platform tag can turn
             // it down.
             s.files[kManifestPath] = manifestFor(f.newBuild, f.assetOffset, uint32_t(f.assets.size()), "KVWIN64");
         },
         ""},
        {"no manifest", [](UpdateSite&, const ProgramFolder&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        ProgramFolder f;
        UpdateSite site;
        c.setUp(site, f);
        site.start();
        {
            Updater u;
            site.aim(u);
            f.aim(u);
            u.startCheck();
            EXPECT_FALSE(runUpdateFlow(u, {}));
        }
        if (c.box.empty())
            EXPECT_TRUE(boxes.empty());
        else
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(readBytes(f.program), f.oldBuild);
        EXPECT_TRUE(f.programRuns());
        // This also covers the build that could not start: the old build is back at the program
        // path and no second copy of it stays behind.
        EXPECT_FALSE(fs::exists(f.previous()));
        EXPECT_TRUE(f.stagedFiles().empty());
        // Only the probe above started anything.
        EXPECT_EQ(f.starts(), std::vector<std::string>{std::to_string(f.oldBuild.size()) + " 2"});
    }
}

// A full disk and a folder the program may not write, each in a process of its own that is
// limited so: the download arrives and cannot be saved.
TEST_F(UpdateFlow, ASaveThatFailsKeepsTheRunningBuild) {
    struct Case {
        const char* what;
        bool readOnlyFolder;
    };
    const Case cases[] = {{"disk full", false}, {"folder not writable", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder f;
        const auto expected = pausedBox("Could not save the update. Check folder access and disk space.");
        // The file size limit and the change of user cannot simply be taken back, so they must not
        // touch the test process. The child reports through its exit code: 10 and 11 mean the
        // limits could not be set, 12 and 13 that the flow gave the wrong result or the wrong box.
        int code = inChild([&] {
            if (c.readOnlyFolder) {
                // The mode is changed first, while the process still owns the folder. Below, the
                // groups go before the user id, because a process that has given up root may no
                // longer change its groups.
                fs::permissions(f.dir, fs::perms(0555));
                // Root writes anywhere: take the rights of nobody.
                if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    return 10;
            } else {
                // Without this the signal would kill the process at the limit. Ignored, it lets
                // the write fail with an error the update can report.
                std::signal(SIGXFSZ, SIG_IGN);
                // The limit applies to each file written, so saving the new build fails half way
                // through it.
                rlimit limit{f.newBuild.size() / 2, f.newBuild.size() / 2};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
            }
            // Built inside the child because a thread started before a fork does not exist in the
            // forked process, and the site answers from its own thread.
            UpdateSite site;
            offer(site, f);
            site.start();
            Updater u;
            site.aim(u);
            f.aim(u);
            u.startCheck();
            if (runUpdateFlow(u, {})) return 12;
            if (boxes != std::vector<std::string>{expected}) return 13;
            return 0;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(readBytes(f.program), f.oldBuild);
        EXPECT_TRUE(f.programRuns());
        // started.txt comes from the programRuns() probe just above. Any other extra name would be
        // a leftover of the failed save.
        EXPECT_EQ(f.fileNames(), (std::vector<std::string>{"kestrelvox", "started.txt"}));
    }
}

TEST_F(UpdateFlow, EscDuringTheDownloadEndsTheRunWithoutAMessageOrAStagedFile) {
    // The callback below captures nothing, so it reaches the Updater through this static.
    static Updater* watched = nullptr;
    ProgramFolder f;
    UpdateSite site;
    offer(site, f);
    // The site sends 400 bytes and then sleeps 20 ms, so the key press lands well inside the
    // transfer.
    site.bytesPerSecond = 20000;  // about 5 s for the head of the file
    site.start();
    auto t0 = std::chrono::steady_clock::now();
    {
        Updater u;
        site.aim(u);
        f.aim(u);
        watched = &u;
        u.startCheck();
        auto pressEscOnceBytesArrive = [] {
            // Waits for the first bytes so that the cancel meets a running transfer and not the
            // check or the connection.
            if (watched->bytesReceived.load() > 0) input.pressed[0x1B] = 1;
        };
        // True means the program should end now, as it also does after a successful update. The
        // cancel flag and the untouched folder show that this run was given up.
        EXPECT_TRUE(runUpdateFlow(u, {nullptr, pressEscOnceBytesArrive}));
        EXPECT_TRUE(u.cancel.load());
    }
    EXPECT_LT(secondsSince(t0), 4.0);  // the destructor does not wait for the download
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.fileNames(), std::vector<std::string>{"kestrelvox"});
    EXPECT_EQ(readBytes(f.program), f.oldBuild);
}

TEST_F(UpdateFlow, ClosingTheWindowEndsTheRunAtAnyPoint) {
    ProgramFolder f;
    UpdateSite site;
    offer(site, f);
    site.bytesPerSecond = 20000;
    site.start();
    {
        Updater u;  // while the check is answered
        site.aim(u);
        f.aim(u);
        // Sets the waiting state by hand without startCheck(), so no answer can arrive and closing
        // the window is what ends the wait. The first loading text closes it.
        u.state = 0;
        EXPECT_TRUE(runUpdateFlow(u, {[](const std::string&) { running = false; }, nullptr}));
    }
    // Without this the second flow would return at once, before any download, and the block would
    // prove nothing.
    running = true;
    {
        Updater u;  // during the download
        site.aim(u);
        f.aim(u);
        u.startCheck();
        EXPECT_TRUE(runUpdateFlow(u, {nullptr, [] { running = false; }}));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.fileNames(), std::vector<std::string>{"kestrelvox"});
}

// A check still out after 2.5 s is abandoned: start-up goes on, and its late answer (a valid
// newer build) starts nothing.
TEST_F(UpdateFlow, ALateCheckIsAbandonedAfterTwoAndAHalfSeconds) {
    ProgramFolder f;
    const auto manifest = f.manifest();
    // Atomic because the fetch below runs on the Updater's worker thread.
    std::atomic<int> programRequests{0};
    auto t0 = std::chrono::steady_clock::now();
    double waited = 0;
    {
        Updater u;
        f.aim(u);
        // A check without a host sends no request, so a name is needed even though nothing is
        // resolved.
        u.host = "updates.test";
        u.fetch = [&](Updater&, const std::string&, const char* path, uint32_t, uint32_t n, bool, uint8_t* dest) {
            // Counts and refuses any attempt at the program file, so a download started by the
            // late answer would show in the count.
            if (std::strcmp(path, kProgramPath) == 0) {
                ++programRequests;
                return false;
            }
            // The answer comes 0.1 s after the flow's limit of 2.5 s. That gap is all the time
            // there is to see state 0 below.
            std::this_thread::sleep_for(std::chrono::milliseconds(2600));
            if (n != manifest.size()) return false;
            std::memcpy(dest, manifest.data(), n);
            return true;
        };
        u.startCheck();
        EXPECT_FALSE(runUpdateFlow(u, {recordLoading, nullptr}));
        waited = secondsSince(t0);
        EXPECT_EQ(u.state.load(), 0u);  // gone on before the answer came
        // Waits until the late answer has been handled. The state then goes to 1 and not to 2,
        // because the flow had raised cancel when it gave up.
        u.worker.join();
        EXPECT_EQ(u.state.load(), 1u);
    }
    EXPECT_GE(waited, 2.5);
    EXPECT_EQ(programRequests.load(), 0);
    ASSERT_FALSE(loadingTexts.empty());
    for (const std::string& t : loadingTexts) EXPECT_EQ(t, "Checking for updates");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateFlow, NoOfferMeansStartUpGoesOnAtOnce) {
    Updater u;  // never checked: state 1
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(runUpdateFlow(u, {recordLoading, nullptr}));
    EXPECT_LT(secondsSince(t0), 0.5);
    EXPECT_TRUE(u.cancel.load());
    EXPECT_TRUE(loadingTexts.empty());
    // v has nothing to offer either, yet the result is now true: a closed window is tested ahead
    // of the missing offer.
    running = false;
    Updater v;
    EXPECT_TRUE(runUpdateFlow(v, {}));  // the window closed before the flow began
}

TEST(DownloadSpeed, SamplesAtMostEveryFifthOfASecond) {
    DownloadSpeed s;
    s.start(10.0);
    s.sample(0, 10.01, 10.0);
    EXPECT_EQ(s.bytesPerSecond, 0);  // nothing in yet
    s.sample(5000, 10.01, 10.0);
    EXPECT_EQ(s.bytesPerSecond, 0);  // too early for the first sample
    // 5000 bytes in the 0.05 s since the start make 100000 bytes per second.
    s.sample(5000, 10.05, 10.0);
    EXPECT_FLOAT_EQ(s.bytesPerSecond, 100000);  // the first bytes are sampled at once
    s.sample(9000, 10.1, 10.0);
    EXPECT_FLOAT_EQ(s.bytesPerSecond, 100000);  // held: the figure does not flicker
    // Measured from the last sample taken, not the last call: 45000 - 5000 bytes over 10.3 - 10.05
    // s is 40000 / 0.25 = 160000.
    s.sample(45000, 10.3, 10.0);
    EXPECT_FLOAT_EQ(s.bytesPerSecond, 160000);
    s.sample(1000, 10.6, 10.0);  // the fall-back to one whole request starts the count again
    EXPECT_FLOAT_EQ(s.bytesPerSecond, 0);
    // Counts from the restart at 10.6 s: 30000 bytes in 0.3 s.
    s.sample(31000, 10.9, 10.0);
    EXPECT_FLOAT_EQ(s.bytesPerSecond, 100000);
}
