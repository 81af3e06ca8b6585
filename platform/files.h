// Whole-file reads and crash-safe writes. Every stored file the game writes goes through
// writeFileAtomic: the bytes go to a temporary file beside the target, are flushed to disk,
// and the temporary is renamed over the old file, so a crash mid-write loses nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
// False (bytes empty) when the file cannot be read or holds more than maxBytes: files that
// come from outside are read with a bound, so a huge one cannot exhaust memory.
bool readFile(const std::string& path, std::string& bytes, size_t maxBytes = SIZE_MAX);
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& err);
// Creates a file that must not exist yet, with all its bytes or not at all: they go to a
// temporary file first, which is then moved to path only if nothing is there.
enum class NewFile { Written, AlreadyExists, NotCreated, NotWritten };
NewFile writeNewFile(const std::string& path, std::string_view bytes, std::string& err);
bool fileExists(const std::string& path);
bool makeFolder(const std::string& path, std::string& err);  // one level; an existing folder is fine
bool removeFile(const std::string& path);
}  // namespace plat
