// Starts the game itself, headless: offscreen video, dummy audio, a fresh home folder, and a
// copy of the program in a folder of its own, since startup.log and the captures go beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "tests/online/fixture_service.h"
#include "tests/platform/png_maker.h"
#include "tests/text_file.h"

namespace fs = std::filesystem;

namespace {

// The runs check start-up, logs and captures, not the picture: self-starting races draw at one
// sample and half scale, with the scenery's least detail, a small shadow map and few cloud
// steps, since software GL in a sanitizer build beside other tests can take seconds a frame.
// The time limit only ends a run that hangs.
constexpr const char* kSmallFrames = "KV_MSAA=1 KV_RS=0.5 KV_DET=0 KV_SHRES=1024 KV_CLOUD=8 ";
constexpr const char* kRunSeconds = "900";

struct ProgramRun {
    int exitCode = -1;
    std::string stderrText;
    std::string log;
};

struct ProgramTest : ::testing::Test {
    fs::path dir;
    std::string configHome;  // XDG_CONFIG_HOME of the run; empty: home/.config
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kv_program_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "build");
    }
    void TearDown() override { fs::remove_all(dir); }

    // closeOnceLooping: a second after the loop presented its first frame, SIGTERM, which SDL turns into
    // the window's close event; otherwise the run must end by itself.
    // env: more variables for the run, after (and so over) the headless ones.
    ProgramRun start(const char* program, const std::string& args, bool closeOnceLooping = false,
                     const std::string& env = "") {
        fs::copy_file(program, dir / "kestrelvox");
        std::string home = (dir / "home").string();
        std::string config = configHome.empty() ? home + "/.config" : configHome;
        std::string run = "env HOME='" + home + "' XDG_CONFIG_HOME='" + config +
                          "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 " +
                          kSmallFrames + env + " timeout --preserve-status -k 30 " + kRunSeconds + " ./kestrelvox " +
                          args + " 2> stderr.txt";
        std::string cmd = "cd '" + dir.string() + "' || exit 9; ";
        if (closeOnceLooping)
            cmd += run + " & pid=$!; for i in $(seq 4500); do grep -q presented startup.log 2>/dev/null && break; "
                         "sleep 0.2; done; sleep 1; kill -TERM $pid; wait $pid";
        else
            cmd += run;
        ProgramRun r;
        int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.stderrText = readText(dir / "stderr.txt");
        r.log = readText(dir / "startup.log");
        return r;
    }
};

bool assetsBuiltIn() { return fs::exists(fs::path(KV_ASSET_DIR) / "alps_field_4k.hdr"); }
}  // namespace

TEST_F(ProgramTest, InstrumentCheckRunsToItsEndAndLogsStartUpInOrder) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    ProgramRun r = start(KV_PROGRAM, "--dashcheck");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    const std::vector<std::string> milestones = {
        "window", "gfx ok (paced swap chain)", "settings ok", "audio ok", "sky ok", "clouds ok",
        "track ok", "game ok", "frame update", "updated", "submitted", "rendered", "presented"};
    std::vector<std::string> log = lines(r.log);
    size_t at = 0;
    for (const std::string& m : milestones) {
        while (at < log.size() && log[at] != m) ++at;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << m << "\n" << r.log;
    }
    EXPECT_EQ(r.log.find("\r\n"), r.log.find('\n') - 1);  // CR LF line ends
    int instrumentLines = 0;
    for (const std::string& l : log) instrumentLines += l.rfind("instruments: ", 0) == 0;
    EXPECT_EQ(instrumentLines, 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(fs::exists(dir / "build" / ("dash" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_FALSE(fs::exists(dir / "build" / "dash5.bmp"));
    // A check run saves nothing into the profiles folder.
    EXPECT_FALSE(fs::exists(dir / "home" / ".config" / "Kestrelvox" / "settings_device.txt"));
}

TEST_F(ProgramTest, UiCheckWritesItsTwentySixFramesAndTheUpdateScreen) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    fs::remove_all(dir / "build");  // the captures make their folder
    ProgramRun r = start(KV_PROGRAM, "--uicheck");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    EXPECT_TRUE(fs::exists(dir / "build" / "update.bmp"));
    for (int i = 1; i <= 26; ++i) EXPECT_TRUE(fs::exists(dir / "build" / ("ui" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_FALSE(fs::exists(dir / "build" / "ui27.bmp"));
}

TEST_F(ProgramTest, TheTrackScoutLogsBothTracksLoopsAndRampsAndEnds) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    ProgramRun r = start(KV_PROGRAM, "--trailer 3 --trscout");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    std::vector<std::string> heads, samples;
    for (const std::string& l : lines(r.log)) {
        if (l.rfind("scout track ", 0) == 0) heads.push_back(l);
        if (l.rfind("d ", 0) == 0) samples.push_back(l);
    }
    // Neon City is laid out as Frostbite Circuit: both report track kind 0.
    ASSERT_EQ(heads.size(), 2u) << r.log;
    EXPECT_EQ(heads[0].rfind("scout track 0 LT ", 0), 0u) << heads[0];
    EXPECT_EQ(heads[0], heads[1]);
    EXPECT_NE(r.log.find("\nloop t0 "), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("\nramp t "), std::string::npos) << r.log;
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0].rfind("d 0 k ", 0), 0u) << samples[0];
    EXPECT_FALSE(fs::exists(dir / "trailer")) << "scouting captures nothing";
}

TEST_F(ProgramTest, InteractiveRunHoldsOnReadyAndClosingTheWindowShutsDown) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    ProgramRun r = start(KV_PROGRAM, "--loadshots --windowed", true);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    std::vector<std::string> log = lines(r.log);
    size_t gameOk = 0, presented = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "game ok") gameOk = i;
        if (log[i] == "presented") presented = i;
    }
    EXPECT_GT(gameOk, 0u) << r.log;
    EXPECT_GT(presented, gameOk) << "the frame loop never ran\n" << r.log;
    // Every loading-card frame is saved: at least the six start-up steps (a slow start may have
    // used up the 2 s before "Ready" is reached).
    for (int i = 0; i <= 5; ++i) EXPECT_TRUE(fs::exists(dir / "build" / ("load" + std::to_string(i) + ".bmp"))) << i;
    // display.txt is only written by a toggle, never at start-up.
    EXPECT_FALSE(fs::exists(dir / "home" / ".config" / "Kestrelvox" / "display.txt"));
    // The first start on software GL keeps lighter graphics as this computer's own.
    Settings device;
    ASSERT_TRUE(device.load((dir / "home" / ".config" / "Kestrelvox" / "settings_device.txt").string())) << r.log;
    EXPECT_EQ(device.preset, 0);
    EXPECT_EQ(device.msaa, 1);
    EXPECT_FLOAT_EQ(device.scale, 0.5f);
    EXPECT_EQ(device.dynfps, 60);
}

TEST_F(ProgramTest, SfxTestWritesEverySoundAndTheBuildTimeThenEnds) {
    ProgramRun r = start(KV_PROGRAM, "--sfxtest");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    for (const char* name : {"nitro_orb", "crash", "quack", "count", "go", "win", "ui_click", "decoy_boom"})
        EXPECT_GT(fs::file_size(dir / "sfx" / (std::string(name) + ".wav")), 44u + 2 * 64) << name;
    EXPECT_TRUE(fs::exists(dir / "sfx" / "_build_ms.txt"));
    EXPECT_EQ(r.log.find("audio ok"), std::string::npos);  // ends before the audio engine starts
}

TEST_F(ProgramTest, ASoundDeviceThatCannotOpenIsLoggedOnceAndTheGameGoesOn) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    ProgramRun r = start(KV_PROGRAM, "--dashcheck", false, "SDL_AUDIODRIVER=no_such_driver");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    int silentLines = 0;
    for (const std::string& l : lines(r.log)) silentLines += l.rfind("no sound, the game runs silent (", 0) == 0;
    EXPECT_EQ(silentLines, 1) << r.log;
    EXPECT_NE(r.log.find("audio ok"), std::string::npos);
    EXPECT_NE(r.log.find("game ok"), std::string::npos);
}

TEST_F(ProgramTest, MissingSkyIsFatalWithExitCodeOne) {
    ProgramRun r = start(KV_PROGRAM_NOASSETS, "--loopcheck");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.stderrText.find("Sky image missing from assets"), std::string::npos) << r.stderrText;
    std::vector<std::string> log = lines(r.log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Sky image missing from assets");
    EXPECT_EQ(r.log.find("sky ok"), std::string::npos);
}

// A config home several folders deep that does not exist yet is made; one that cannot be made
// ends start-up with the fatal message, after the system's reason in the log.
TEST_F(ProgramTest, TheProfilesFolderIsMadeWithItsParentsOrTheReasonIsLogged) {
    configHome = (dir / "home" / "new" / "user" / "config").string();
    ProgramRun made = start(KV_PROGRAM_NOASSETS, "--loopcheck");
    EXPECT_TRUE(fs::is_directory(fs::path(configHome) / "Kestrelvox")) << made.log;
    EXPECT_NE(made.log.find("Sky image missing from assets"), std::string::npos) << made.log;  // got past the folders

    fs::remove(dir / "kestrelvox");
    { std::ofstream(dir / "home" / "file") << "x"; }
    configHome = (dir / "home" / "file" / "config").string();
    ProgramRun r = start(KV_PROGRAM_NOASSETS, "--loopcheck");
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> log = lines(r.log);
    ASSERT_GE(log.size(), 2u) << r.log;
    EXPECT_EQ(log.back(), "Game profiles folder unavailable");
    EXPECT_NE(log[log.size() - 2].find("Not a directory"), std::string::npos) << r.log;
    EXPECT_NE(log[log.size() - 2].find(dir.string() + "/home/file"), std::string::npos) << r.log;
}

// What writes cut short left behind, in the profiles folder and beside the program, is gone
// once the program has started, each with its log line; nothing else is touched.
TEST_F(ProgramTest, StartUpRemovesTheLeftoversOfCutShortWritesAndNothingElse) {
    fs::path profiles = dir / "home" / ".config" / "Kestrelvox";
    fs::create_directories(profiles / "online_nova");
    const std::string guid = "{0123ABCD-4567-49AB-8CDE-F0123456789A}";
    std::vector<fs::path> leftovers = {profiles / "settings_device.txt.tmp", profiles / "custom_track.txt.tmp",
                                       profiles / "rider_Nova.kv1.new", profiles / "online_nova" / "ghost0.txt.tmp",
                                       dir / ("Kestrelvox-update-" + guid), dir / "kestrelvox.previous.part"};
    std::vector<fs::path> others = {profiles / "custom_track.txt", profiles / "rider_Nova.kv1",
                                    profiles / "notes.txt.tmp", dir / "kestrelvox.previous",
                                    dir / "Kestrelvox-update-notes"};
    for (const fs::path& p : leftovers) std::ofstream(p) << "part of a write";
    for (const fs::path& p : others) std::ofstream(p) << "whole";
    // The update another running copy has just staged, which it holds in use until its swap.
    const fs::path staged = dir / "Kestrelvox-update-{89ABCDEF-0123-4567-89AB-CDEF01234567}";
    int held = -1;
    std::string err;
    ASSERT_EQ(plat::writeNewFile(staged.string(), "whole", err, 0700, &held), plat::NewFile::Written) << err;
    others.push_back(staged);
    ProgramRun r = start(KV_PROGRAM_NOASSETS, "--loopcheck");
    ::close(held);
    EXPECT_NE(r.log.find("Sky image missing from assets"), std::string::npos) << r.log;  // got past the folders
    for (const fs::path& p : leftovers) {
        EXPECT_FALSE(fs::exists(p)) << p;
        EXPECT_NE(r.log.find("removed " + p.string() + ", left by a write cut short\r\n"), std::string::npos)
            << p << "\n" << r.log;
    }
    for (const fs::path& p : others) EXPECT_EQ(readText(p), "whole") << p;
    size_t removedLines = 0;
    for (const std::string& l : lines(r.log)) removedLines += l.rfind("removed ", 0) == 0;
    EXPECT_EQ(removedLines, leftovers.size()) << r.log;
}

TEST_F(ProgramTest, AWindowThatCannotOpenIsFatalAndSaysWhatFailed) {
    ProgramRun r = start(KV_PROGRAM_NOASSETS, "--loopcheck", false, "SDL_VIDEODRIVER=no_such_driver");
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> log = lines(r.log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("The window could not be created: ", 0), 0u) << r.log;
    EXPECT_GT(log.back().size(), std::string("The window could not be created: ").size()) << "no cause given";
}

// The online test run against the loopback service playing the test bot: it signs up from the
// environment, befriends the bot, races it in the tournament from a garage, shows the results
// and the leaderboard, and ends with "done", with a screenshot of each stage and the password
// nowhere in the log.
TEST_F(ProgramTest, TheOnlineTestRunPlaysItsScriptAgainstTheServiceAndEnds) {
    if (!assetsBuiltIn()) GTEST_SKIP() << "the generated assets are not in " KV_ASSET_DIR;
    FixtureService service;  // names itself in KV_ONLINE_HOST and its authority in SSL_CERT_FILE
    service.eventsJson =
        "[{\"id\":\"wk1\",\"name\":\"Winter Week\",\"format\":\"race\",\"region\":\"weur\","
        "\"start\":\"2020-01-01T00:00:00Z\",\"end\":\"2099-01-01T00:00:00Z\",\"laps\":1,\"hit\":5,"
        "\"placement\":[25,18,15],\"art\":true,\"v\":1}]";
    service.art["/art/wk1/art"] = {200, testpng::solidPng(64, 36, 0x1E90FF)};
    service.raceEvent = "wk1";
    service.botName = "zz_bot_rook";
    service.friendBot = true;
    // A race of 200 m: the service finishes the riders at its own lap length.
    service.playerStart = service.lapLength - 200;
    service.botStart = service.lapLength - 210;
    // The test account's saved settings draw small frames, as the self-starting runs' do.
    fs::create_directories(dir / "build" / "mptest");
    std::ofstream(dir / "build" / "mptest" / "online_nova.txt")
        << "gfxv 4\npreset 0\nmsaa 1\nscale 0.5\ndetail 0\nshadowRes 1024\ncloudSteps 8\n";
    ProgramRun r = start(KV_PROGRAM, "--mptest", false, "KV_TEST_USER=Nova KV_TEST_PASS=sesame42");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.log;
    const std::vector<std::string> milestones = {
        "mptest shot mp0_account", "mptest signed in", "mptest friend request shown", "mptest accepted",
        "mptest invited", "mptest garage ready", "mptest calendar was not empty", "mptest calendar with art",
        "mptest details shown", "mptest entered tournament", "mptest ready for tournament race", "mptest racing",
        "mptest results in", "mptest results shown", "mptest leaderboard shown", "mptest done"};
    std::vector<std::string> log = lines(r.log);
    size_t at = 0;
    for (const std::string& m : milestones) {
        while (at < log.size() && log[at] != m) ++at;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << m << "\n" << r.log;
    }
    for (const char* shot : {"mp0_account", "mp1_request", "mp2_garage", "mp4_calendar", "mp5_details",
                             "mp6_garage_event", "mp9_results", "mp10_board"})
        EXPECT_TRUE(fs::exists(dir / "build" / (std::string(shot) + ".bmp"))) << shot;
    EXPECT_FALSE(fs::exists(dir / "build" / "mp3_empty.bmp"));
    EXPECT_TRUE(fs::is_directory(dir / "build" / "mptest"));
    EXPECT_EQ(r.log.find("sesame42"), std::string::npos);
    ASSERT_FALSE(service.receivedOf("register").empty());
    EXPECT_EQ(service.receivedOf("enter")[0].text, "{\"type\":\"enter\",\"id\":\"wk1\"}");
}
