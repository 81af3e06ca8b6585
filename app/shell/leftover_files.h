// What writes cut short (a crash, a kill, a power cut) leave behind under our own names: the
// temporary names of the stored files' writes in the profiles folder and in the online
// accounts' ghost folders, and beside the program a staged update or the running build's
// half-made backup. The files they stood in for are whole, so start-up removes them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Whether a file of this name in the profiles folder is such a leftover.
bool isProfilesLeftover(std::string_view name);
// The same in an online account's folder ("online_" and the account's name, in the profiles
// folder), which holds its ghost files.
bool isAccountLeftover(std::string_view name);
// The same beside the program, whose file is called programName.
bool isProgramLeftover(std::string_view name, std::string_view programName);

// Removes the leftovers of the profiles folder, of its account folders and of the folder of
// programPath (regular files of this user only, none that a running copy holds in use, as
// its staged update), one log line each; returns their paths.
std::vector<std::string> removeLeftoverFiles(const std::string& profilesFolder, const std::string& programPath);
