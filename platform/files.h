// Whole-file reads and crash-safe writes. Every stored file the game writes goes through
// writeFileAtomic: the bytes go to a temporary file beside the target, are flushed to disk,
// and the temporary is renamed over the old file, so a crash mid-write loses nothing.
#pragma once
#include <string>
#include <string_view>

namespace plat {
bool readFile(const std::string& path, std::string& bytes);
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& err);
bool fileExists(const std::string& path);
bool makeFolder(const std::string& path, std::string& err);  // one level; an existing folder is fine
bool removeFile(const std::string& path);
}  // namespace plat
