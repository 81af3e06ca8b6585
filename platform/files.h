// Whole-file reads and crash-safe writes.
//
// Reads: every stored file is opened without blocking and read only when it is a regular file
// within its reader's size limit, so a named pipe, a device or a huge file in a stored file's
// place is refused at once instead of hanging or exhausting memory.
//
// Writes: every stored file the game writes goes through writeFileAtomic. The bytes go to an
// unnamed temporary file in the target's folder, are flushed to disk and then put in place,
// and the folder is flushed after, so a crash or a power cut leaves the old file or the new
// one, whole. Where the file system has no unnamed temporary files, a fixed temporary name per
// file stands in; a write killed midway leaves at most that one file, which the next write
// of the same file takes over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
// Read: the whole file is in bytes. Missing: nothing is at the path. Refused: something is
// there but it is not a regular file, it is larger than maxBytes, or it cannot be read; the
// readers treat it as a damaged file. bytes is empty unless the file was read.
enum class FileRead { Read, Missing, Refused };
FileRead readStoredFile(const std::string& path, std::string& bytes, size_t maxBytes);
// readStoredFile, as a bool. The limit is the reader's own: what the file can hold at most.
bool readFile(const std::string& path, std::string& bytes, size_t maxBytes = SIZE_MAX);
// The first maxBytes bytes of a regular file (all of a shorter one), for readers that look
// only at the start; false when there is no regular file to read.
bool readFileStart(const std::string& path, std::string& bytes, size_t maxBytes);

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& err);
// Creates a file that must not exist yet, with all its bytes or not at all: they are written
// and flushed first, and the file appears at path only if nothing is there. It appears with
// the permission bits of mode, whatever the umask. With inUse, the file is held in use from
// before it appears: *inUse receives a read-only descriptor of it (-1 unless Written) that
// holds a lock removeOwnFiles respects, until it is closed.
enum class NewFile { Written, AlreadyExists, NotCreated, NotWritten };
NewFile writeNewFile(const std::string& path, std::string_view bytes, std::string& err, unsigned mode = 0600,
                     int* inUse = nullptr);
// On by default; off makes the writes take the named temporary file of file systems without
// unnamed ones, so that way can be tested anywhere.
void setUnnamedTemporaryFiles(bool on);
// The temporary names of those writes: path + kReplacingSuffix for writeFileAtomic (on every
// file system, for the moment before the rename) and path + kCreatingSuffix for writeNewFile
// (where there are no unnamed files). A write killed at that moment leaves the name behind.
inline constexpr std::string_view kReplacingSuffix = ".tmp";
inline constexpr std::string_view kCreatingSuffix = ".new";

// Removes the regular files in folder that belong to this user and whose names leftover
// accepts: never a link, a folder, a pipe or another user's file, nor anything below folder,
// nor a file that a process holds in use (writeNewFile's inUse). It holds the folder's lock
// while it does, so a write in progress there in another process keeps its temporary name.
// Returns the names removed.
std::vector<std::string> removeOwnFiles(const std::string& folder,
                                        const std::function<bool(std::string_view name)>& leftover);

bool fileExists(const std::string& path);
bool makeFolder(const std::string& path, std::string& err);   // one level; an existing folder is fine
bool makeFolders(const std::string& path, std::string& err);  // with every missing parent
bool removeFile(const std::string& path);
}  // namespace plat
