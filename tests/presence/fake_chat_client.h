// A stand-in for the desktop chat client: a listening Unix socket discord-ipc-0 in a fresh
// temporary folder that XDG_RUNTIME_DIR points at. The test thread plays the client step by
// step; every wait is bounded.
#pragma once
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace fake {

inline constexpr int kWaitMs = 5000;

struct Frame {
    uint32_t opcode = 0;
    std::string payload;
    bool ok = false;  // a whole frame arrived in time
};

inline bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// Reads exactly n bytes within ms milliseconds for each piece; false on a timeout or close.
inline bool readAll(int fd, void* data, size_t n, int ms) {
    char* out = static_cast<char*>(data);
    size_t got = 0;
    while (got < n) {
        if (!waitReadable(fd, ms)) return false;
        ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

inline std::string header(uint32_t opcode, uint32_t length) {
    std::string h;
    for (uint32_t v : {opcode, length})
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    return h;
}

struct ChatClient {
    std::string folder;
    std::string path;
    int listenFd = -1;

    ChatClient() {
        char tmpl[] = "/tmp/kvpresXXXXXX";
        if (!::mkdtemp(tmpl)) return;
        folder = tmpl;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        path = folder + "/discord-ipc-0";
    }
    ~ChatClient() {
        stopListening();
        if (!folder.empty()) ::rmdir(folder.c_str());
    }

    bool listen() {
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        return listenFd >= 0 && ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::listen(listenFd, 4) == 0;
    }
    void stopListening() {
        if (listenFd >= 0) ::close(listenFd);
        listenFd = -1;
        ::unlink(path.c_str());
    }

    // The next connection, or -1 when none comes within ms.
    int accept(int ms = kWaitMs) {
        if (listenFd < 0 || !waitReadable(listenFd, ms)) return -1;
        return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    }

    static Frame readFrame(int fd, int ms = kWaitMs) {
        Frame f;
        unsigned char h[8];
        if (!readAll(fd, h, 8, ms)) return f;
        f.opcode = h[0] | h[1] << 8 | h[2] << 16 | uint32_t(h[3]) << 24;
        uint32_t length = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
        if (length > (1u << 20)) return f;
        f.payload.resize(length);
        f.ok = length == 0 || readAll(fd, f.payload.data(), length, ms);
        return f;
    }
    static bool sendRaw(int fd, const std::string& bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    static bool sendFrame(int fd, uint32_t opcode, const std::string& payload) {
        return sendRaw(fd, header(opcode, static_cast<uint32_t>(payload.size())) + payload);
    }
    // True when the other side closes the connection within ms (whatever it sent is skipped).
    static bool closedByPeer(int fd, int ms = kWaitMs) {
        char buf[256];
        for (;;) {
            if (!waitReadable(fd, ms)) return false;
            ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r <= 0) return true;
        }
    }
};

inline const std::string kReady = R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY","nonce":null})";
inline std::string accepted(const std::string& nonce) {
    return R"({"cmd":"SET_ACTIVITY","data":{},"evt":null,"nonce":")" + nonce + "\"}";
}

}  // namespace fake
