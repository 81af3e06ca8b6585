#include "ui/local_profiles.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/assets.h"
#include "app/paths.h"
#include "app/settings_file.h"
#include "app/startup_log.h"
#include "platform/files.h"
#include "platform/password_hash.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "ui/online_view.h"
#include "ui/settings_commit.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"

namespace {
const char* const kBadName = "Use letters, numbers, _ or - in your name.";
const char* const kSignInFailed = "Check your username and password.";

// Ends a step of the flow with a message and, where the flow says so, a new focus.
void fail(const char* message, int32_t focus = -1) {
    accountForm.message = message;
    if (focus >= 0) accountForm.focus = focus;
}

void signIn(const std::string& credentialPath, uint32_t iterations) {
    uint8_t stored[kProfileFileBytes] = {}, derived[kProfileFileBytes] = {};
    std::string bytes;
    // A longer file is read by its first 48 bytes, whatever follows them.
    bool ok = !credentialPath.empty() && plat::readFileStart(credentialPath, bytes, kProfileFileBytes) &&
              bytes.size() == kProfileFileBytes;
    if (ok) {
        std::memcpy(stored, bytes.data(), kProfileFileBytes);
        std::memcpy(derived, stored, kProfileSaltBytes);
        ok = hashPassword(derived, iterations) &&
             plat::sameBytes(stored + kProfileSaltBytes, derived + kProfileSaltBytes, kProfileKeyBytes);
    }
    plat::wipeBytes(bytes.data(), bytes.size());
    plat::wipeBytes(stored, sizeof stored);
    plat::wipeBytes(derived, sizeof derived);
    accountForm.wipePasswords();
    if (!ok) {
        fail(kSignInFailed, 1);
        return;
    }
    accountForm.shown = false;
    accountForm.riderName = accountForm.name;
    accountForm.message.clear();
}

// The older product's settings go to the first profile created after it was used, and only
// to that one: the marker is made before the copy, so a failed copy is never retried.
void importLegacySettings(const std::string& settingsPath) {
    if (Paths::legacySettingsFile.empty()) return;
    std::string err, text;
    if (plat::writeNewFile(Paths::profilesFolder + "/imported", "", err) != plat::NewFile::Written) return;
    if (!plat::readFile(Paths::legacySettingsFile, text, kMaxSettingsFileBytes)) return;
    plat::writeNewFile(settingsPath, text, err);  // never over an existing file
}

// The names of the rider_<name>.kv1 files in the profiles folder, as they are spelt there.
std::vector<std::string> storedRiderNames() {
    std::vector<std::string> names;
    constexpr std::string_view prefix = "rider_", suffix = ".kv1";
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(Paths::profilesFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (file.size() > prefix.size() + suffix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
    }
    return names;
}

// To a player "Nova" and "nova" are one rider, as they are one file where file names ignore
// case; here they would be two files, so a name that differs from a stored one only in case
// is taken too.
bool nameTakenInOtherCase(const std::string& name) {
    for (const std::string& stored : storedRiderNames())
        if (stored != name && upperCase(stored) == upperCase(name)) return true;
    return false;
}

void create(const std::string& profile, uint32_t iterations) {
    const AccountForm& f = accountForm;
    if (f.password.size() < kAccountPasswordMin) return fail("Use at least 6 characters.", 1);
    if (f.password != f.confirm) {
        accountForm.wipePasswords();
        return fail("Passwords do not match.", 1);
    }
    uint8_t buf[kProfileFileBytes] = {};
    if (!plat::randomBytes(buf, kProfileSaltBytes) || !hashPassword(buf, iterations)) {
        plat::wipeBytes(buf, sizeof buf);
        return fail("Profile creation failed.");
    }
    std::string err;
    plat::NewFile written = profile.empty()                          ? plat::NewFile::NotCreated
                            : nameTakenInOtherCase(accountForm.name) ? plat::NewFile::AlreadyExists
                                                                     : plat::writeNewFile(profile + ".kv1",
                                                     std::string_view(reinterpret_cast<const char*>(buf), sizeof buf), err);
    plat::wipeBytes(buf, sizeof buf);
    switch (written) {
        case plat::NewFile::AlreadyExists: return fail("Name taken. Try signing in.");
        case plat::NewFile::NotCreated: return fail("Could not write the profile.");
        case plat::NewFile::NotWritten: return fail("Could not save your profile.");
        case plat::NewFile::Written: break;
    }
    importLegacySettings(profile + ".txt");
    accountForm.createMode = false;
    accountForm.wipePasswords();
    fail("Account created. Sign in to ride.", 1);
}

}  // namespace

bool validRiderName(const std::string& name) {
    return !name.empty() && name.size() <= kAccountNameMax && badNameChar(name) < 0;
}

bool hashPassword(uint8_t (&profile)[kProfileFileBytes], uint32_t iterations) {
    return plat::pbkdf2Sha256(accountForm.password, profile, kProfileSaltBytes, iterations,
                              profile + kProfileSaltBytes, kProfileKeyBytes);
}

std::string profilePath() {
    if (Paths::profilesFolder.empty() || !validRiderName(accountForm.name)) return {};
    return Paths::profilesFolder + "/rider_" + accountForm.name;
}

void submitLocalProfile(uint32_t iterations) {
    if (!validRiderName(accountForm.name)) return fail(kBadName, 0);
    if (accountForm.password.empty()) return fail("Enter your password.", 1);
    std::string profile = profilePath();
    if (accountForm.createMode)
        create(profile, iterations);
    else
        signIn(profile.empty() ? profile : profile + ".kv1", iterations);
}

bool loadLocalProfile() {
    std::string profile = profilePath();
    if (profile.empty()) return false;  // only after a sign-in, which needs a valid name
    Settings loaded;
    loaded.applyPreset(2);
    // A settings file that is there but cannot be read still holds the rider's money, career
    // and garage: nothing switches to this profile, so no save can go over it. A new profile
    // has no file and keeps the defaults.
    if (loaded.loadFrom(profile + ".txt") == plat::FileRead::Refused) return false;
    Paths::profileSettingsFile = profile + ".txt";
    race.ghostFolder = profile;
    std::string err;
    if (!plat::makeFolder(profile, err)) startupLog(err.c_str());
    race.settings = loaded;
    loadDeviceSettings(race.settings, Paths::deviceSettingsFile);
    return true;
}

void activateLocalProfile() {
    if (profilePath().empty()) return;
    if (!loadLocalProfile()) {
        accountForm.shown = true;
        accountForm.riderName.clear();
        fail("Your saved progress could not be read.", 1);
        return;
    }
    if (race.player) race.player->name = accountForm.riderName;
    race.applyPlayerKit();
    race.reset();
    commitSettings();
    menuScreen = kMenuMain;
}

bool anyLocalProfile() { return !storedRiderNames().empty(); }

void signOutRider() {
    if (onlineView.status.signedIn && onlineView.requests.signOut) onlineView.requests.signOut();
    saveLiveSettings();
    Paths::profileSettingsFile.clear();
    AccountForm& f = accountForm;
    f.shown = true;
    f.riderName.clear();
    f.name.clear();
    f.message.clear();
    f.focus = playOffline ? 1 : 0;
    race.settings = Settings{};
    if (race.player) race.player->name = "YOU";
    race.applyPlayerKit();
}
