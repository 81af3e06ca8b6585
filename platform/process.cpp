#include "platform/process.h"

#include <spawn.h>
#include <sys/types.h>

#include <csignal>
#include <cstring>

extern char** environ;

namespace plat {
bool startProgramFile(int fd, const std::vector<std::string>& argv, int& pid, std::string& err) {
    pid = -1;
    if (fd < 0 || argv.empty()) {
        err = "nothing to start";
        return false;
    }
    // The child resolves its own descriptor table, a copy of ours: the descriptor is still
    // open there while the kernel loads the file, and closed once the program runs.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (int e = posix_spawnattr_init(&attr); e != 0) {
        err = std::strerror(e);
        return false;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    int e = posix_spawn(&child, self.c_str(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (e != 0) {
        err = std::string("cannot start the program: ") + std::strerror(e);
        return false;
    }
    pid = int(child);
    return true;
}
}  // namespace plat
