/*
 * Runs the local account form against real files in a temporary folder. Creating a profile checks
 * the form, then writes a salt and a key derived from the password to the rider's .kv1 file;
 * signing in derives the key again and compares. A separate text file holds the rider's settings,
 * which are imported, loaded and saved around those two steps. The form, the paths, the race
 * settings and the offline flag are all globals, so the fixture points the paths into its own
 * folder and tests put back what else they change.
 */
#include "ui/local_profiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "app/paths.h"
#include "app/settings_file.h"
#include "platform/files.h"
#include "platform/password_hash.h"
#include "race/race.h"
#include "tests/platform/damaged_file.h"
#include "ui/ui_shared.h"

namespace {

// A key only matches when both sides use the same count, so a profile created with this one must
// also be signed in to with it.
constexpr uint32_t kFast = 1000;  // the product always derives with kProfileIterations

// Gives each test an empty profile folder of its own, with a subfolder old in the place of the
// older product's files, and a cleared form that is on show.
struct LocalProfiles : ::testing::Test {
    std::string folder;
    void SetUp() override {
        // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kv_profiles_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        std::string err;
        ASSERT_TRUE(plat::makeFolder(folder + "/old", err)) << err;
        Paths::profilesFolder = folder;
        Paths::legacySettingsFile = folder + "/old/settings.txt";
        // Cleared so that no save can reach a path left over from an earlier test. Tests that need
        // one of these files set the path themselves.
        Paths::profileSettingsFile.clear();
        Paths::deviceSettingsFile.clear();
        accountForm = AccountForm{};
        accountForm.shown = true;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        Paths::profilesFolder.clear();
        Paths::legacySettingsFile.clear();
        Paths::profileSettingsFile.clear();
        accountForm = AccountForm{};
    }
    // Fills the fields as if typed. Focus, message and visibility keep their values, so a test
    // that depends on them sets them itself.
    void fill(const char* name, const char* password, const char* confirm, bool create) {
        accountForm.name = name;
        accountForm.password = password;
        accountForm.confirm = confirm;
        accountForm.createMode = create;
    }
    // Success is judged by the message alone, so any refusal gives false. Afterwards the form is
    // in sign-in mode with the name kept and the passwords empty.
    bool createProfile(const char* name, const char* password) {
        fill(name, password, password, true);
        submitLocalProfile(kFast);
        return accountForm.message == "Account created. Sign in to ride.";
    }
    // The result of readFile is not passed on, so an empty string does not prove that the file
    // exists. Where an empty file is expected, the test also asks fileExists.
    std::string read(const std::string& file) {
        std::string bytes;
        plat::readFile(folder + "/" + file, bytes);
        return bytes;
    }
    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // runs on.
    void put(const std::string& file, const std::string& bytes) {
        std::string err;
        ASSERT_TRUE(plat::writeFileAtomic(folder + "/" + file, bytes, err)) << err;
    }
};

// Each row fails one check, or several to show which comes first: the name, then a missing
// password, then its length and the repeat when creating, and last the stored credentials. A
// password of five characters with a different repeat reports the length. The name of 17 letters
// is refused for its size. When signing in the repeat is ignored, and an unknown rider gets the
// same message as a wrong password. The passwords are wiped only from the mismatch onwards.
TEST_F(LocalProfiles, ChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char *name, *password, *confirm;
        bool create;
        const char* message;
        int32_t focus;
        bool passwordsKept;
    } cases[] = {
        {"", "", "", false, "Use letters, numbers, _ or - in your name.", 0, true},
        {"", "secret1", "", true, "Use letters, numbers, _ or - in your name.", 0, true},
        {"../x", "secret1", "secret1", true, "Use letters, numbers, _ or - in your name.", 0, true},
        {"a/b", "secret1", "secret1", false, "Use letters, numbers, _ or - in your name.", 0, true},
        {"..", "secret1", "secret1", false, "Use letters, numbers, _ or - in your name.", 0, true},
        {"Nova Rider", "secret1", "secret1", true, "Use letters, numbers, _ or - in your name.", 0, true},
        {"abcdefghijklmnopq", "secret1", "secret1", true, "Use letters, numbers, _ or - in your name.", 0, true},
        {"Nova", "", "", false, "Enter your password.", 1, true},
        {"Nova", "", "", true, "Enter your password.", 1, true},
        {"Nova", "12345", "other", true, "Use at least 6 characters.", 1, true},
        {"Nova", "123456", "123457", true, "Passwords do not match.", 1, false},
        {"Nova", "123456", "", false, "Check your username and password.", 1, false},
    };
    for (const Case& c : cases) {
        fill(c.name, c.password, c.confirm, c.create);
        // Starts on the repeat field, which no row expects, so the 0 or 1 found afterwards was set
        // by the submit.
        accountForm.focus = 2;
        submitLocalProfile(kFast);
        EXPECT_EQ(accountForm.message, c.message) << c.name << " / " << c.password;
        EXPECT_EQ(accountForm.focus, c.focus) << c.message;
        EXPECT_EQ(accountForm.password, c.passwordsKept ? c.password : "") << c.message;
        EXPECT_TRUE(accountForm.shown);
        EXPECT_TRUE(accountForm.riderName.empty());
    }
    // None of them left a file behind, and no path outside the folder was touched.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/old"));
    // The single entry is the subfolder old made in SetUp.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(LocalProfiles, CreateThenSignInWithTheRetypedPassword) {
    ASSERT_TRUE(createProfile("Nova_7", "hunter22"));
    EXPECT_FALSE(accountForm.createMode);
    EXPECT_EQ(accountForm.name, "Nova_7");
    EXPECT_EQ(accountForm.focus, 1);
    EXPECT_TRUE(accountForm.password.empty());
    EXPECT_TRUE(accountForm.confirm.empty());
    EXPECT_TRUE(accountForm.shown);

    std::string file = read("rider_Nova_7.kv1");
    ASSERT_EQ(file.size(), kProfileFileBytes);
    uint8_t key[kProfileKeyBytes];
    // Derives the key a second time from the salt at the start of the file. This pins the layout,
    // salt first and key right after it, which profiles already on disk depend on.
    ASSERT_TRUE(plat::pbkdf2Sha256("hunter22", reinterpret_cast<const uint8_t*>(file.data()), kProfileSaltBytes,
                                   kFast, key, sizeof key));
    EXPECT_EQ(std::memcmp(key, file.data() + kProfileSaltBytes, sizeof key), 0);

    // Only the password is typed again: creating left the name in place and switched the form to
    // sign-in.
    accountForm.password = "hunter23";
    submitLocalProfile(kFast);
    EXPECT_EQ(accountForm.message, "Check your username and password.");
    EXPECT_TRUE(accountForm.shown);

    accountForm.password = "hunter22";
    accountForm.focus = 1;
    // Taken before the submit, because the test afterwards looks at the same bytes to see that
    // they were overwritten and not merely cut off by a length of 0.
    const char* storage = accountForm.password.data();
    submitLocalProfile(kFast);
    EXPECT_FALSE(accountForm.shown);
    EXPECT_EQ(accountForm.riderName, "Nova_7");
    EXPECT_TRUE(accountForm.message.empty());
    EXPECT_EQ(accountForm.focus, 1);
    EXPECT_TRUE(accountForm.password.empty());
    EXPECT_EQ(accountForm.password.data(), storage);  // same storage, now zeros
    for (int i = 0; i < 8; ++i) EXPECT_EQ(storage[i], 0) << i;
}

TEST_F(LocalProfiles, ATakenNameKeepsItsFileAndTheForm) {
    ASSERT_TRUE(createProfile("Kay", "abcdef"));
    std::string before = read("rider_Kay.kv1");
    fill("Kay", "zzzzzz", "zzzzzz", true);
    accountForm.focus = 2;
    // This refusal leaves the whole form alone, passwords and focus included, so the rider can
    // change just the name. An overwritten file would show up in the comparison below, as a new
    // profile gets a new salt.
    submitLocalProfile(kFast);
    EXPECT_EQ(accountForm.message, "Name taken. Try signing in.");
    EXPECT_EQ(accountForm.focus, 2);
    EXPECT_EQ(accountForm.password, "zzzzzz");
    EXPECT_TRUE(accountForm.createMode);
    EXPECT_EQ(read("rider_Kay.kv1"), before);
}

// Where file names ignore case, "nova" would open the file of "Nova"; here they are two files,
// so a second rider whose name differs only in case is refused as the same name.
TEST_F(LocalProfiles, ANameThatDiffersOnlyInCaseIsTaken) {
    ASSERT_TRUE(createProfile("Nova", "abcdef"));
    std::string before = read("rider_Nova.kv1");
    for (const char* other : {"nova", "NOVA", "nOvA"}) {
        fill(other, "zzzzzz", "zzzzzz", true);
        submitLocalProfile(kFast);
        EXPECT_EQ(accountForm.message, "Name taken. Try signing in.") << other;
        EXPECT_FALSE(plat::fileExists(folder + "/rider_" + other + ".kv1")) << other;
    }
    EXPECT_EQ(read("rider_Nova.kv1"), before);
    // Shows that whole names are compared: Nova is only the beginning of Novak.
    EXPECT_TRUE(createProfile("Novak", "abcdef"));  // a longer name is another rider
    EXPECT_TRUE(anyLocalProfile());
}

TEST_F(LocalProfiles, SigningOutSavesOnceMoreThenNothingAndShowsTheEmptyForm) {
    Paths::profileSettingsFile = folder + "/rider_Ana.txt";
    accountForm.name = accountForm.riderName = "Ana";
    accountForm.message = "x";
    accountForm.shown = false;
    race.settings.money = 4321;
    race.settings.paint = 0x27B85A;
    // The first pass has a settings path, so it saves 4321 before the defaults come in and the
    // path is cleared. The second pass has no path; if it saved to the old one, the default 0
    // would replace the 4321 checked below.
    for (bool offline : {false, true}) {
        playOffline = offline;
        accountForm.shown = false;
        signOutRider();
        EXPECT_TRUE(accountForm.shown);
        EXPECT_TRUE(accountForm.name.empty() && accountForm.riderName.empty() && accountForm.message.empty());
        EXPECT_EQ(accountForm.focus, offline ? 1 : 0);
        EXPECT_TRUE(Paths::profileSettingsFile.empty());
        EXPECT_EQ(race.settings.money, 0);  // the defaults
    }
    Settings saved;
    ASSERT_TRUE(saved.load(folder + "/rider_Ana.txt"));
    EXPECT_EQ(saved.money, 4321);  // the first sign-out saved; the second had nothing to save to
    EXPECT_EQ(saved.paint, 0x27B85Au);
    playOffline = false;
}

// Without a salt of its own, the same password would give both riders the same key and show that
// they share it.
TEST_F(LocalProfiles, EveryProfileGetsItsOwnSalt) {
    ASSERT_TRUE(createProfile("a", "same-password"));
    ASSERT_TRUE(createProfile("b", "same-password"));
    EXPECT_NE(read("rider_a.kv1").substr(0, kProfileSaltBytes), read("rider_b.kv1").substr(0, kProfileSaltBytes));
    EXPECT_NE(read("rider_a.kv1"), read("rider_b.kv1"));
}

TEST_F(LocalProfiles, ADamagedCredentialFileIsAFailedSignInAndALongerOneReadsByItsStart) {
    ASSERT_TRUE(createProfile("Rex", "abcdef"));
    std::string good = read("rider_Rex.kv1");
    // Empty, cut to 47 bytes, and long enough but with the wrong content: all three end like a
    // wrong password, with the form shown and the password wiped.
    for (std::string damaged : {std::string(), good.substr(0, 47), std::string(4096, '\0')}) {
        put("rider_Rex.kv1", damaged);
        fill("Rex", "abcdef", "", false);
        submitLocalProfile(kFast);
        EXPECT_EQ(accountForm.message, "Check your username and password.") << damaged.size();
        EXPECT_TRUE(accountForm.shown);
        EXPECT_TRUE(accountForm.password.empty());
    }
    // Only the leading bytes count, so one byte or a whole mebibyte behind them changes nothing.
    for (std::string file : {good, good + "x", good + std::string(1 << 20, 'y')}) {
        put("rider_Rex.kv1", file);
        fill("Rex", "abcdef", "", false);
        submitLocalProfile(kFast);
        EXPECT_FALSE(accountForm.shown) << file.size();
        EXPECT_TRUE(accountForm.password.empty());
        // The successful sign-in hid the form and fill does not show it again. Without this the
        // next round would pass its check even if the sign-in failed.
        accountForm.shown = true;
    }
}

// The copy is byte for byte, line ends included. The empty file imported is the marker that the
// import has been dealt with, and it is why the second rider gets no settings file.
TEST_F(LocalProfiles, TheLegacySettingsGoToTheFirstProfileOnly) {
    put("old/settings.txt", "gfxv 4\r\nmoney 900\r\n");
    ASSERT_TRUE(createProfile("First", "abcdef"));
    EXPECT_EQ(read("rider_First.txt"), "gfxv 4\r\nmoney 900\r\n");
    EXPECT_TRUE(plat::fileExists(folder + "/imported"));
    EXPECT_EQ(read("imported"), "");
    ASSERT_TRUE(createProfile("Second", "abcdef"));
    EXPECT_FALSE(plat::fileExists(folder + "/rider_Second.txt"));
}

// The first profile uses up the import even when there is nothing to copy. Otherwise a legacy file
// that appears later would hand its money to whoever registers next.
TEST_F(LocalProfiles, TheMarkerIsSetEvenWithoutALegacyFile) {
    ASSERT_TRUE(createProfile("First", "abcdef"));
    EXPECT_TRUE(plat::fileExists(folder + "/imported"));
    EXPECT_FALSE(plat::fileExists(folder + "/rider_First.txt"));
    put("old/settings.txt", "gfxv 4\r\nmoney 900\r\n");  // the older product used afterwards
    ASSERT_TRUE(createProfile("Second", "abcdef"));
    EXPECT_FALSE(plat::fileExists(folder + "/rider_Second.txt"));
}

// The settings file can be there before the credentials are; the rider's 5 then wins over the
// legacy 900.
TEST_F(LocalProfiles, TheImportNeverOverwritesARidersSettings) {
    put("old/settings.txt", "gfxv 4\r\nmoney 900\r\n");
    put("rider_Kept.txt", "gfxv 4\r\nmoney 5\r\n");
    ASSERT_TRUE(createProfile("Kept", "abcdef"));
    EXPECT_EQ(read("rider_Kept.txt"), "gfxv 4\r\nmoney 5\r\n");
}

TEST_F(LocalProfiles, NoLegacyPathMeansNoImportOffered) {
    Paths::legacySettingsFile.clear();
    ASSERT_TRUE(createProfile("First", "abcdef"));
    EXPECT_FALSE(plat::fileExists(folder + "/imported"));
}

TEST_F(LocalProfiles, SigningInLoadsTheRidersSettingsUnderTheDevicesOwn) {
    put("rider_Ana.txt", "gfxv 4\r\nmoney 1234\r\nvol 0.9\r\nhwrt 1\r\n");
    // Each file also holds a field that belongs to the other. The money of 77 here must be
    // ignored, and so must the volume and the hwrt of the rider's file.
    put("settings_device.txt", "gfxv 4\r\nvol 0.25\r\nmoney 77\r\n");
    Paths::deviceSettingsFile = folder + "/settings_device.txt";
    race.settings.money = 5;
    // Stands for what the last rider left behind. The new rider's file has no rivals entry, so
    // this 2 would survive if loading did not begin from the defaults.
    race.settings.rivals = 2;
    accountForm.name = accountForm.riderName = "Ana";
    loadLocalProfile();
    EXPECT_EQ(Paths::profileSettingsFile, folder + "/rider_Ana.txt");
    EXPECT_EQ(race.ghostFolder, folder + "/rider_Ana");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/rider_Ana"));
    EXPECT_EQ(race.settings.money, 1234);       // the rider's progress
    EXPECT_EQ(race.settings.rivals, 7);         // back to the default, not the last rider's
    EXPECT_FLOAT_EQ(race.settings.vol, 0.25f);  // this computer's volume
    EXPECT_FALSE(race.settings.hwrt);           // a graphics field: the device file's preset 2
    // The settings and the ghost folder are not reset by the fixture, and the folder is about to
    // be deleted.
    race.settings = Settings{};
    race.ghostFolder.clear();
}

// A rider whose settings file is there but cannot be read is not signed in: saving the
// defaults over it would wipe the money, career and garage it holds. The player is told,
// and the file stays exactly as it was.
TEST_F(LocalProfiles, ARiderFileThatCannotBeReadIsNeverSavedOver) {
    for (damaged::Form form : damaged::kForms) {
        std::string path = folder + "/rider_Ana.txt";
        ASSERT_TRUE(damaged::make(form, path, kMaxSettingsFileBytes, "gfxv 4\r\nmoney 1234\r\n"))
            << damaged::formName(form);
        ::chmod(folder.c_str(), 0755);  // a child that dropped root still reaches the folder
        std::string before = damaged::contents(path);
        // Runs in a child process, so a sign-in that hangs or crashes on a damaged file costs one
        // case and not the whole run. The child's globals die with it, which is why the state
        // travels back as one string. The last argument is set for the unreadable form, since root
        // could read the file whatever its permissions.
        auto outcome = damaged::inChild(
            [] {
                accountForm.name = accountForm.riderName = "Ana";
                accountForm.shown = false;  // as a successful sign-in leaves it
                activateLocalProfile();
                return std::string(accountForm.shown ? "shown" : "hidden") + " [" + accountForm.riderName + "] [" +
                       Paths::profileSettingsFile + "] " + std::to_string(accountForm.focus) + " " +
                       accountForm.message;
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the sign-in blocked or crashed";
        // The second pair of brackets is the settings path. It has to be empty, because a later
        // save would otherwise write the defaults over the file.
        EXPECT_EQ(*outcome, "shown [] [] 1 Your saved progress could not be read.")
            << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
}

// The same in this process, where the live record must not keep the defaults either.
TEST_F(LocalProfiles, AnOversizedRiderFileLeavesTheFormShownAndNothingSaved) {
    std::string path = folder + "/rider_Ana.txt";
    ASSERT_TRUE(damaged::make(damaged::Form::Oversized, path, kMaxSettingsFileBytes, "gfxv 4\r\nmoney 1234\r\n"));
    std::string before = damaged::contents(path);
    // Set so that a save of the device's settings would have somewhere to go; the check below
    // shows that none happened.
    Paths::deviceSettingsFile = folder + "/settings_device.txt";
    accountForm.name = accountForm.riderName = "Ana";
    accountForm.shown = false;
    activateLocalProfile();
    EXPECT_TRUE(accountForm.shown);
    EXPECT_TRUE(accountForm.riderName.empty());
    EXPECT_TRUE(Paths::profileSettingsFile.empty());
    EXPECT_FALSE(accountForm.message.empty());
    EXPECT_EQ(damaged::contents(path), before);
    EXPECT_FALSE(plat::fileExists(Paths::deviceSettingsFile));
    race.settings = Settings{};
    race.ghostFolder.clear();
}

// The one derivation with the real count: a profile written by the game is the standard
// PBKDF2 of its password with 600000 iterations, readable by any other implementation.
TEST_F(LocalProfiles, TheGameDerivesWithTheFullIterationCount) {
    fill("Full", "correct horse", "correct horse", true);
    // Called without a count, so the default applies. The 600000 further down is written out on
    // purpose: a changed default then fails here, where it would also lock riders out of their
    // existing profiles.
    submitLocalProfile();
    ASSERT_EQ(accountForm.message, "Account created. Sign in to ride.");
    std::string file = read("rider_Full.kv1");
    ASSERT_EQ(file.size(), kProfileFileBytes);
    uint8_t key[kProfileKeyBytes];
    ASSERT_TRUE(plat::pbkdf2Sha256("correct horse", reinterpret_cast<const uint8_t*>(file.data()),
                                   kProfileSaltBytes, 600000, key, sizeof key));
    EXPECT_EQ(std::memcmp(key, file.data() + kProfileSaltBytes, sizeof key), 0);
}

}  // namespace

TEST(AccountForm, WipePasswordsZerosTheCharactersInPlace) {
    AccountForm f;
    // Forty characters need storage on the heap, while the short repeat usually fits inside the
    // string object, so both kinds of storage are covered.
    f.password = std::string(40, 'p');
    f.confirm = "short";
    const char* p = f.password.data();
    const char* c = f.confirm.data();
    f.wipePasswords();
    EXPECT_TRUE(f.password.empty());
    EXPECT_TRUE(f.confirm.empty());
    EXPECT_EQ(f.password.data(), p);
    // The pointers stay usable because wiping keeps the storage, as the check above confirms for
    // the longer one.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 0) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c[i], 0) << i;
}

// A password that outgrows its first storage must not leave a copy behind in freed memory:
// the field moves once into room for a whole password and never reallocates again.
TEST(AccountForm, APasswordFieldNeverReallocatesWhileTyped) {
    accountForm = AccountForm{};
    accountForm.focus = 1;
    typeIntoAccountForm('x');
    const char* before = nullptr;
    for (int i = 1; i < 96; ++i) {
        // Sixteen characters no longer fit inside the string object of the common libraries, so
        // the one permitted move has happened by now. The first character and the 95 of the loop
        // make 96, and the address must still be this one at the end.
        if (accountForm.password.size() == 16) before = accountForm.password.data();
        typeIntoAccountForm('x');
    }
    EXPECT_EQ(accountForm.password.size(), 96u);
    EXPECT_EQ(accountForm.password.data(), before);
    EXPECT_EQ(accountForm.password, std::string(96, 'x'));
    accountForm = AccountForm{};
}
