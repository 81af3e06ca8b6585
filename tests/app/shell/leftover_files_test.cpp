// The leftovers of cut-short writes, by name and in folders: only our own exact names, only
// regular files of this user, nothing followed through a link.
#include "app/shell/leftover_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// Braces and upper-case hex digits are both part of the accepted form: the table below refuses the
// same digits in lower case, and again without the braces.
const std::string kGuid = "{0123ABCD-4567-49AB-8CDE-F0123456789A}";

// The stream is a temporary, so the file is flushed and closed when the statement ends and is
// complete before the next step. A failed open goes unnoticed here, and the folder must already
// exist.
void put(const fs::path& p, const std::string& bytes = "x") { std::ofstream(p, std::ios::binary) << bytes; }
}  // namespace

// Each name goes through all three checks, so a name that one place accepts must also be refused
// where it does not belong. A ghost's .tmp is the one kind that both the profiles and the account
// check accept.
TEST(LeftoverFiles, OnlyOurOwnExactNames) {
    struct Case {
        std::string name;
        bool profiles, account, program;
    } cases[] = {
        {"settings_device.txt.tmp", true, false, false},
        {"display.txt.tmp", true, false, false},
        {"custom_track.txt.tmp", true, false, false},
        {"online.dat.tmp", true, false, false},
        {"ghost0.txt.tmp", true, true, false},
        {"ghost12.txt.tmp", true, true, false},
        {"rider_Nova.txt.tmp", true, false, false},
        {"online_nova.txt.tmp", true, false, false},
        {"rider_Nova.kv1.new", true, false, false},
        {"rider_Nova-2_x.txt.new", true, false, false},
        {"imported.new", true, false, false},
        {"session.key.new", true, false, false},
        {"Kestrelvox-update-" + kGuid, false, false, true},
        {"Kestrelvox-update-" + kGuid + ".new", false, false, true},
        {"kestrelvox.previous.part", false, false, true},
        {"kestrelvox.previous.part.new", false, false, true},
        // The files themselves, and names that only look like ours.
        {"settings_device.txt", false, false, false},
        {"rider_Nova.kv1", false, false, false},
        {"rider_Nova.kv1.tmp", false, false, false},  // a profile file is never replaced
        {"custom_track.txt.new", false, false, false},
        {"settings_device.txt.TMP", false, false, false},
        {"notes.txt.tmp", false, false, false},
        {".tmp", false, false, false},
        {"online.dat.tmp.tmp", false, false, false},
        {"rider_.kv1.new", false, false, false},
        {"rider_a b.kv1.new", false, false, false},
        {"rider_..kv1.new", false, false, false},
        {"rider_ABCDEFGHIJKLMNOPQ.kv1.new", false, false, false},  // 17 characters: no rider's
        {"ghost.txt.tmp", false, false, false},
        {"ghost1x.txt.tmp", false, false, false},
        {"kestrelvox.previous", false, false, false},
        {"kestrelvox", false, false, false},
        {"other.previous.part", false, false, false},
        {"Kestrelvox-update-{0123abcd-4567-49ab-8cde-f0123456789a}", false, false, false},
        {"Kestrelvox-update-" + kGuid + ".tmp", false, false, false},
        {"Kestrelvox-update-0123ABCD-4567-49AB-8CDE-F0123456789A", false, false, false},
        {"Kestrelvox-update-", false, false, false},
        {"startup.log", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isProfilesLeftover(c.name), c.profiles) << c.name;
        EXPECT_EQ(isAccountLeftover(c.name), c.account) << c.name;
        // The program's own name is an argument, which is why "other.previous.part" is refused
        // here although its ending fits.
        EXPECT_EQ(isProgramLeftover(c.name, "kestrelvox"), c.program) << c.name;
    }
}

TEST(LeftoverFiles, OnlyRegularFilesAreRemovedAndNoLinkIsFollowed) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("kv_leftovers_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path profiles = dir / "profiles", game = dir / "game", outside = dir / "outside";
    for (const fs::path& p : {profiles / "online_nova", game, outside / "online_far"}) fs::create_directories(p);
    put(outside / "kept.txt");
    // This name would be removed from a real account folder, so its survival shows that the
    // online_far link below was not entered.
    put(outside / "online_far" / "ghost1.txt.tmp");
    std::vector<fs::path> gone = {profiles / "settings_device.txt.tmp", profiles / "rider_Nova.kv1.new",
                                  profiles / "imported.new", profiles / "online_nova" / "ghost0.txt.tmp",
                                  game / ("Kestrelvox-update-" + kGuid), game / "kestrelvox.previous.part"};
    std::vector<fs::path> kept = {profiles / "settings_device.txt", profiles / "rider_Nova.kv1",
                                  profiles / "notes.txt.tmp", profiles / "online_nova" / "ghost0.txt",
                                  game / "kestrelvox", game / "kestrelvox.previous", outside / "kept.txt",
                                  outside / "online_far" / "ghost1.txt.tmp"};
    // Leftovers hold 4096 bytes and the kept files a single one, so removal must not depend on a
    // file being empty or tiny.
    for (const fs::path& p : gone) put(p, std::string(4096, 'z'));
    for (const fs::path& p : kept) put(p);
    // Our names on what is not a regular file of ours: a link (to a file and to a folder), a
    // folder, a pipe.
    fs::create_symlink(outside / "kept.txt", profiles / "display.txt.tmp");
    fs::create_directory_symlink(outside / "online_far", profiles / "online_far");
    fs::create_directory(profiles / "online.dat.tmp");
    // Opening a pipe that has no writer for reading normally blocks, so a clean-up that opened it
    // that way would hang here instead of failing.
    ASSERT_EQ(::mkfifo((profiles / "custom_track.txt.tmp").c_str(), 0600), 0);

    // The second argument is the program's path, not its folder: both the folder to search and the
    // name that "kestrelvox.previous.part" starts with have to come from it.
    std::vector<std::string> removed = removeLeftoverFiles(profiles.string(), (game / "kestrelvox").string());
    std::vector<std::string> expected;
    for (const fs::path& p : gone) expected.push_back(p.string());
    // The order in which a folder is listed is unspecified, so both lists are sorted. Comparing
    // them whole also catches a path reported twice or one that should have stayed.
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    // symlink_status looks at the entry itself, so even a dangling link left under one of these
    // names would count as still there.
    for (const fs::path& p : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_TRUE(fs::is_symlink(profiles / "display.txt.tmp"));
    EXPECT_TRUE(fs::is_directory(profiles / "online.dat.tmp"));
    EXPECT_TRUE(fs::is_fifo(profiles / "custom_track.txt.tmp"));
    // remove_all deletes links without following them.
    fs::remove_all(dir);
}
