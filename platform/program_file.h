// The program file on disk, as the self-update handles it: opening one to check it while
// holding it, reading its product mark, and the moves that put a new build in its place.
// Every move is one rename(2), so a path that held a program holds a whole program at
// every moment, and each is followed by a flush of the folder so it outlives a power cut.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat {
// Opens path for reading, close-on-exec, without following a symbolic link in its last
// part. fd receives the descriptor or -1 whatever the result, for the caller to close with
// closeFile. True only for a regular file; size receives its length.
bool openRegularFile(const std::string& path, int& fd, uint64_t& size);
void closeFile(int& fd);  // closes when open; fd becomes -1

// Calls use with the whole open file mapped read-only, and unmaps it afterwards. False when
// the file cannot be mapped, else use's answer. An empty file is handed over as (null, 0).
bool withMappedFile(int fd, uint64_t size, const std::function<bool(const uint8_t* data, uint64_t size)>& use);

// The description of the note of this owner and type in an ELF program file's note
// segments (see product_note.h). False when the file is no readable 64-bit ELF file, has no
// such note, or a note segment is empty or larger than 64 KiB.
bool readProgramNote(const std::string& path, const char* owner, uint32_t type, std::string& description);

// Permission bits (0..0777) of the file a path names; -1 when it cannot be read.
int permissionBits(const std::string& path);
// True when the path exists as itself (a link counts as the link, not its target).
bool pathExists(const std::string& path);

// Renames from to to, replacing what is there, then flushes the folder.
bool moveReplacing(const std::string& from, const std::string& to);
// Gives the regular file at from the second name to, which must not exist yet: a hard link,
// or where the file system has none, a flushed copy moved in whole. The folder is flushed.
bool addName(const std::string& from, const std::string& to);
// Flushes the entries of the folder holding path.
bool syncFolderOf(const std::string& path);
}  // namespace plat
