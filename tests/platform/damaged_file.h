// The forms a stored file can take on disk that no reader may trust: a named pipe, a file far
// larger than its reader's limit, a file its reader may not open, a folder in its place. The
// readers' tests run each through a table, in a forked child with a time limit, so a reader
// that blocks fails the test instead of hanging it.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace damaged {

enum class Form { Fifo, Oversized, Unreadable, Folder };
inline constexpr Form kForms[] = {Form::Fifo, Form::Oversized, Form::Unreadable, Form::Folder};

inline const char* formName(Form f) {
    switch (f) {
        case Form::Fifo: return "named pipe";
        case Form::Oversized: return "over the limit";
        case Form::Unreadable: return "unreadable";
        case Form::Folder: return "folder";
    }
    return "?";
}

// The user a child drops to when the tests run as root, where file modes do not bind.
inline constexpr uid_t kNobody = 65534;

// A fresh folder under /tmp that others may enter, so that a child that dropped root reaches
// the files in it; removed with its contents.
struct Folder {
    std::string path;
    Folder() {
        char tmpl[] = "/tmp/kv_damaged_XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path = made ? made : "";
        if (made) ::chmod(made, 0755);
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// Puts the form at path, replacing a file there. An oversized file is sparse: start, then
// zeros up to limit + 1 bytes. An unreadable one holds start with mode 0.
inline bool make(Form f, const std::string& path, size_t limit, const std::string& start = "gfxv 4\n") {
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    auto writeStart = [&](mode_t mode) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) return -1;
        if (::write(fd, start.data(), start.size()) != static_cast<ssize_t>(start.size())) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    switch (f) {
        case Form::Fifo: return ::mkfifo(path.c_str(), 0644) == 0;
        case Form::Folder: return ::mkdir(path.c_str(), 0755) == 0;
        case Form::Oversized: {
            int fd = writeStart(0644);
            bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(limit) + 1) == 0;
            if (fd >= 0) ::close(fd);
            return ok;
        }
        case Form::Unreadable: {
            int fd = writeStart(0);
            if (fd < 0) return false;
            ::close(fd);
            return true;
        }
    }
    return false;
}

// Removes what make left at path.
inline void remove(const std::string& path) {
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
}

// Runs fn in a forked child and returns the text it returned; nothing when the child did not
// finish within seconds (a read that blocks) or died. With dropRoot, a child of a root test
// run becomes an ordinary user first, so file modes bind.
inline std::optional<std::string> inChild(const std::function<std::string()>& fn, bool dropRoot = false,
                                          int seconds = 10) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(static_cast<unsigned>(seconds));
        if (dropRoot && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        std::string out = fn();
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(2);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);  // no destructors, no leak report: the parent owns the process's state
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, (seconds + 5) * 1000) != 1) break;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ::kill(pid, SIGKILL);  // a child that finished is gone already; one that hangs ends here
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The bytes at path, or "(missing)" when it cannot be read; for checking a file was left alone.
inline std::string contents(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "(missing)";
    if (S_ISFIFO(st.st_mode)) return "(fifo)";
    if (S_ISDIR(st.st_mode)) return "(folder)";
    std::string out = "size " + std::to_string(st.st_size) + " mode " + std::to_string(st.st_mode & 07777) + ":";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

}  // namespace damaged
