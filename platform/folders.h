// Where the game's files live: the program folder, the roaming data folder (XDG config
// home) and the Pictures folder. Paths are UTF-8 with '/' separators.
#pragma once
#include <string>

namespace plat {
std::string executablePath();   // full path of the running program; empty when unknown
std::string roamingDataFolder();  // $XDG_CONFIG_HOME, else $HOME/.config; no trailing '/'; empty when neither is set
std::string picturesFolder();     // XDG pictures folder, else $HOME/Pictures; no trailing '/'; empty when unknown
// Turns a path written with Windows separators into one with '/'.
std::string toNativeSeparators(std::string path);
}  // namespace plat
