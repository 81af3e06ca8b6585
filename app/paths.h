// The paths of the run. Each is empty until start-up sets it; an empty
// profileSettingsFile means nothing is saved.
#pragma once
#include <string>

struct Paths {
    static std::string programFolder;   // with its trailing '/'
    static std::string profilesFolder;  // roaming data folder + "/Kestrelvox"
    static std::string legacySettingsFile;  // the older product's settings, for a one-time import
    static std::string trackFolder;     // where custom_track.txt lives
    static std::string displayFile;     // profiles folder + "/display.txt"
    static std::string profileSettingsFile;
    static std::string deviceSettingsFile;  // profiles folder + "/settings_device.txt"
};

// Sets profilesFolder and legacySettingsFile from the roaming data folder and creates the
// profiles folder with any missing parents. False with the reason when there is no roaming
// data folder or the profiles folder cannot be made.
bool setProfilePaths(std::string& err);
// Folder part of a path, with its trailing '/'; empty when the path has none.
std::string folderOf(const std::string& path);
