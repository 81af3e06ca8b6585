#include "platform/ipc_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {
// The socket file's owner is checked before connecting, so another user's listener does not
// even see a connection; the peer's credentials after it, since the file could have been
// swapped in between.
bool ownSocketFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

bool ownPeer(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}
}  // namespace

IpcCancel::IpcCancel() { fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

IpcCancel::~IpcCancel() {
    if (fd >= 0) ::close(fd);
}

void IpcCancel::raise() {
    if (fd < 0) return;
    uint64_t one = 1;
    ssize_t r = ::write(fd, &one, sizeof one);
    (void)r;  // a full counter is still raised
}

void IpcCancel::lower() {
    if (fd < 0) return;
    uint64_t value = 0;
    ssize_t r = ::read(fd, &value, sizeof value);
    (void)r;  // EAGAIN: it was not raised
}

void IpcPipe::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string ipcFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

bool ipcConnect(IpcPipe& pipe) {
    pipe.close();
    std::string folder = ipcFolder();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (int i = 0; i < 10; ++i) {
        std::string path = folder + "/discord-ipc-" + std::to_string(i);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A folder too long for a socket address cannot hold a reachable socket.
        if (path.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (!ownSocketFile(path)) continue;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        // A local stream connect completes or fails at once; EAGAIN (a full backlog) counts
        // as not open.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ownPeer(fd)) {
            pipe.fd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

namespace {
// Waits until the socket is ready for events or the cancel is raised; true when ready.
bool waitReady(int fd, const IpcCancel& cancel, short events) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {cancel.fd, POLLIN, 0}};
        int n = ::poll(fds, cancel.fd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (cancel.fd >= 0 && (fds[1].revents & POLLIN)) return false;
        if (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) return true;
    }
}
}  // namespace

bool ipcWrite(IpcPipe& pipe, const IpcCancel& cancel, const void* data, size_t n) {
    if (!pipe.isOpen()) return false;
    for (;;) {
        if (!waitReady(pipe.fd, cancel, POLLOUT)) return false;
        ssize_t w = ::send(pipe.fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return w >= 0 && static_cast<size_t>(w) == n;
    }
}

bool ipcRead(IpcPipe& pipe, const IpcCancel& cancel, void* data, size_t n) {
    if (!pipe.isOpen()) return false;
    char* out = static_cast<char*>(data);
    size_t got = 0;
    while (got < n) {
        if (!waitReady(pipe.fd, cancel, POLLIN)) return false;
        ssize_t r = ::recv(pipe.fd, out + got, n - got, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

int processId() { return static_cast<int>(::getpid()); }

}  // namespace plat
