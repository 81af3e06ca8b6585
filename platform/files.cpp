#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<bool> gUnnamedTemporaries{true};

std::string reason(const std::string& what, const std::string& path, int e) {
    return what + " " + path + ": " + std::strerror(e);
}

// Opens a stored file for reading only when it is a regular file: the check comes before the
// open, so a device is never opened, and the open does not wait, so a named pipe put in its
// place since then is refused too. -1 with why set when there is nothing to read.
int openStored(const std::string& path, struct stat& st, FileRead& why) {
    if (::stat(path.c_str(), &st) != 0) {
        why = (errno == ENOENT || errno == ENOTDIR) ? FileRead::Missing : FileRead::Refused;
        return -1;
    }
    why = FileRead::Refused;
    if (!S_ISREG(st.st_mode)) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) why = FileRead::Missing;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads fd to its end into bytes. Past limit bytes: false for a whole-file read (a file that
// grew beyond its limit while being read), else the first limit bytes and true.
bool readInto(int fd, std::string& bytes, size_t limit, bool wholeFile) {
    char buf[65536];
    for (;;) {
        size_t room = limit - bytes.size();
        if (room == 0 && !wholeFile) return true;
        size_t want = wholeFile || room > sizeof buf ? sizeof buf : room;
        ssize_t n = ::read(fd, buf, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (static_cast<size_t>(n) > room) return false;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

// A whole file within limit, or the first limit bytes of one of any size.
FileRead readStored(const std::string& path, std::string& bytes, size_t limit, bool wholeFile) {
    bytes.clear();
    struct stat st {};
    FileRead why;
    int fd = openStored(path, st, why);
    if (fd < 0) return why;
    bool ok = (!wholeFile || static_cast<uintmax_t>(st.st_size) <= limit) && readInto(fd, bytes, limit, wholeFile);
    ::close(fd);
    if (!ok) {
        bytes.clear();
        return FileRead::Refused;
    }
    return FileRead::Read;
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string folderPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The target's folder: locked while temporary names are in use, so that two processes writing
// there take turns with them, and flushed after a rename so that the new name survives a power
// cut. The lock is advisory and best effort; closing the folder releases it.
struct Folder {
    std::string path;
    int fd = -1;
    explicit Folder(std::string p) : path(std::move(p)) {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder() {
        if (fd >= 0) ::close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    void lock() const {
        if (fd < 0) return;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // File systems that cannot flush a folder say EINVAL; the rename stands there as it is.
    bool flush(std::string& err) const {
        if (fd < 0 || ::fsync(fd) == 0 || errno == EINVAL) return true;
        err = reason("could not flush folder", path, errno);
        return false;
    }
};

// An unnamed file in folder, or -1 where the file system has none (or they are switched off).
int openUnnamed(const std::string& folder, mode_t mode) {
    if (!gUnnamedTemporaries.load()) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The /proc link to the file open at fd, which reaches it even while it has no name.
struct ProcLink {
    char path[32];
    explicit ProcLink(int fd) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd); }
};

// Gives the unnamed file fd the name to; 0, or the error (EEXIST when something is there).
// Linking by the descriptor itself needs a privilege; the /proc link to it does not.
int linkUnnamed(int fd, const std::string& to) {
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    if (::linkat(AT_FDCWD, ProcLink(fd).path, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// Creates the fixed temporary name afresh (one a killed write left is taken over) and writes
// the bytes to it, flushed. The caller holds the folder's lock. -1 with err on failure, and
// created false when not even the file could be made.
int writeNamedTemporary(const std::string& tmp, std::string_view bytes, mode_t mode, std::string& err,
                        bool& created) {
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    created = fd >= 0;
    if (fd < 0) {
        err = reason("could not create", tmp, errno);
        return -1;
    }
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        e = errno;
    }
    if (!written) {
        err = reason("could not write", tmp, e);
        ::unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

// Takes the shared lock that marks the file open at fd in use and returns fd; -1 (fd closed)
// when it cannot. The descriptors held so are read-only, so that the file can still be
// started as a program while it is held.
int holdInUse(int fd) {
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a process holds the file open at fd in use: its lock cannot be had. A file system
// without locks holds nothing.
bool heldInUse(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

// Moves from to to unless to exists. renameat2 does it in one step; where the file system
// lacks it, a hard link gives the same exclusivity.
int moveIfAbsent(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

FileRead readStoredFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    return readStored(path, bytes, maxBytes, true);
}

bool readFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    return readStored(path, bytes, maxBytes, true) == FileRead::Read;
}

bool readFileStart(const std::string& path, std::string& bytes, size_t maxBytes) {
    return readStored(path, bytes, maxBytes, false) == FileRead::Read;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string& err) {
    Folder folder(folderPart(path));
    // A name is needed to replace the old file in one step, so even the unnamed file is linked
    // to the temporary name first; that name is in use only for the moment before the rename.
    const std::string tmp = path + std::string(kReplacingSuffix);
    int fd = openUnnamed(folder.path, 0644);
    if (fd >= 0) {
        if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
            err = reason("could not write", path, errno);
            ::close(fd);
            return false;
        }
        folder.lock();
        ::unlink(tmp.c_str());
        int e = linkUnnamed(fd, tmp);
        ::close(fd);
        if (e == 0) {
            if (::rename(tmp.c_str(), path.c_str()) != 0) {
                err = reason("could not replace", path, errno);
                ::unlink(tmp.c_str());
                return false;
            }
            return folder.flush(err);
        }
        // Not linkable here (no /proc, say): the named temporary below.
    }
    folder.lock();
    bool created = false;
    if (writeNamedTemporary(tmp, bytes, 0644, err, created) != 0) return false;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = reason("could not replace", path, errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return folder.flush(err);
}

NewFile writeNewFile(const std::string& path, std::string_view bytes, std::string& err, unsigned mode, int* inUse) {
    int held = -1;
    if (inUse) *inUse = -1;
    auto release = [&held] {
        if (held >= 0) ::close(held);
        held = -1;
    };
    if (fileExists(path)) {
        err = path + " already exists";
        return NewFile::AlreadyExists;
    }
    Folder folder(folderPart(path));
    // A file that might not outlast a power cut is not kept: the file is whole or not there.
    auto flushed = [&] {
        if (folder.flush(err)) {
            if (inUse) *inUse = held;
            return NewFile::Written;
        }
        ::unlink(path.c_str());
        release();
        return NewFile::NotWritten;
    };
    const mode_t bits = mode_t(mode & 0777);
    int fd = openUnnamed(folder.path, 0600);
    if (fd >= 0) {
        if (!writeAll(fd, bytes) || ::fchmod(fd, bits) != 0 || ::fsync(fd) != 0) {
            err = reason("could not write", path, errno);
            ::close(fd);
            return NewFile::NotWritten;
        }
        // Held before it has a name, so no other process ever sees it free.
        if (inUse) held = holdInUse(::open(ProcLink(fd).path, O_RDONLY | O_CLOEXEC));
        // A link never replaces anything: it is the exclusive create itself.
        int e = (inUse && held < 0) ? ENOTSUP : linkUnnamed(fd, path);
        ::close(fd);
        if (e == 0) return flushed();
        release();
        if (e == EEXIST) {
            err = path + " already exists";
            return NewFile::AlreadyExists;
        }
    }
    folder.lock();
    const std::string tmp = path + std::string(kCreatingSuffix);
    bool created = false;
    if (writeNamedTemporary(tmp, bytes, 0600, err, created) != 0) return created ? NewFile::NotWritten : NewFile::NotCreated;
    if (::chmod(tmp.c_str(), bits) != 0) {
        err = reason("could not write", tmp, errno);
        ::unlink(tmp.c_str());
        return NewFile::NotWritten;
    }
    // The folder's lock keeps removeOwnFiles away until the file is held.
    if (inUse) {
        held = holdInUse(::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (held < 0) {
            err = reason("could not hold", tmp, errno);
            ::unlink(tmp.c_str());
            return NewFile::NotWritten;
        }
    }
    if (int e = moveIfAbsent(tmp.c_str(), path.c_str()); e != 0) {
        ::unlink(tmp.c_str());
        release();
        if (e == EEXIST) {
            err = path + " already exists";
            return NewFile::AlreadyExists;
        }
        err = reason("could not create", path, e);
        return NewFile::NotCreated;
    }
    return flushed();
}

void setUnnamedTemporaryFiles(bool on) { gUnnamedTemporaries.store(on); }

std::vector<std::string> removeOwnFiles(const std::string& folder,
                                        const std::function<bool(std::string_view name)>& leftover) {
    std::vector<std::string> removed;
    Folder f(folder);
    if (f.fd < 0) return removed;
    f.lock();
    int listFd = ::dup(f.fd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return removed;
    }
    const uid_t self = ::geteuid();
    while (const dirent* e = ::readdir(list)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !leftover(name)) continue;
        struct stat st {};
        if (::fstatat(f.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != self)
            continue;
        // A file another running copy holds in use (its staged update, say) is no leftover;
        // its lock is kept while the name goes, so it cannot be taken in between. One that
        // cannot be opened to ask is nobody's.
        int fd = ::openat(f.fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        bool inUse = fd >= 0 && heldInUse(fd);
        if (!inUse && ::unlinkat(f.fd, e->d_name, 0) == 0) removed.emplace_back(name);
        if (fd >= 0) ::close(fd);
    }
    ::closedir(list);
    std::string err;
    if (!removed.empty()) f.flush(err);
    return removed;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool makeFolder(const std::string& path, std::string& err) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    int e = errno;
    struct stat st {};
    if (e == EEXIST) {
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        e = ENOTDIR;  // something else holds the name
    }
    err = reason("could not create folder", path, e);
    return false;
}

bool makeFolders(const std::string& path, std::string& err) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        if (!makeFolder(path.substr(0, slash), err)) return false;
        if (slash == std::string::npos) return true;
    }
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace plat
