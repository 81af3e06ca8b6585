// The nine embedded data files, generated: three sky panoramas, three models, two key art
// pictures and the logo. Output is the same bytes on every run and machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// File names in resource order (ids 101 to 109).
const std::vector<std::string>& assetNames();
// Generates one file by its name; empty when the name is not one of the nine.
std::vector<uint8_t> generateAsset(const std::string& name, int threads = 1);
// Writes all nine into `folder` (which must exist), each through a temporary file and a rename.
bool writeAssets(const std::string& folder, int threads, std::string& err);
