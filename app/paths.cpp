/*
 * Holds the run's path strings and fills in the two that depend on the roaming data folder.
 */
#include "app/paths.h"

#include "platform/files.h"
#include "platform/folders.h"

std::string Paths::programFolder;
std::string Paths::profilesFolder;
std::string Paths::legacySettingsFile;
std::string Paths::trackFolder;
std::string Paths::displayFile;
std::string Paths::profileSettingsFile;
std::string Paths::deviceSettingsFile;

bool setProfilePaths(std::string& err) {
    // Without a roaming folder both paths keep their old values; if only the folder creation
    // fails, they are already set.
    std::string roaming = plat::roamingDataFolder();
    if (roaming.empty()) {
        err = "no roaming data folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    Paths::profilesFolder = roaming + "/Kestrelvox";
    Paths::legacySettingsFile = roaming + "/GravelTumult/settings.txt";
    // The config home, and even folders above it, may not exist yet on a fresh account.
    return plat::makeFolders(Paths::profilesFolder, err);
}

std::string folderOf(const std::string& path) {
    // "a/b.txt" gives "a/" and "/b.txt" gives "/", so a file name can be appended directly.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}
