/*
 * Writes a short crash report with a stack trace when the process receives one of five fatal
 * signals, then lets the same signal end it. installCrashHandler must run first: it stores the
 * paths, loads the unwinder, prepares the addr2line launch and registers crashHandler on its own
 * stack. The handler writes the signal line, walks the stack, names the frames through dladdr and
 * asks resolveLines for source lines. Each stage adds to what is already there, so a failed lookup
 * costs detail but not the report. State passes from install to handler through the globals.
 */
#include "platform/crash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/folders.h"

extern char** environ;

namespace plat {

namespace {
constexpr int kMaxFrames = 24;
constexpr size_t kLineBytes = 256;  // each report line is cut here, its CR LF not counted
constexpr size_t kPathBytes = 4096;
// addr2line's time, then the frames go out without lines; the watchdog ends a report that
// hangs beyond it.
int gResolveSeconds = 5;
constexpr int kWatchdogMarginSeconds = 10;
// These signals get the handler, and all of them are blocked while it runs.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler needs is prepared at install time, in static storage.
char gLogPath[kPathBytes];
int (*gLogFdFn)() = nullptr;
char gExePath[kPathBytes];
char gAddr2line[kPathBytes];
// The program's load address. resolveLines compares it with each frame's module to pick out the
// frames addr2line can look up in the executable.
uintptr_t gExeBase = 0;
bool gExeIsPie = false;
// A descriptor number reserved for addr2line's output pipe; the spawn actions that route it
// to the child's stdout are built here too, since building them allocates.
int gPipeSlot = -1;
posix_spawn_file_actions_t gSpawnActions;
bool gCanResolve = false;
// A stack overflow leaves no room on the normal stack, so the handler needs this one. sigaltstack
// sets it for the calling thread alone.
alignas(16) char gAltStack[128 * 1024];
std::atomic<bool> gInHandler{false};

// write may take part of the data or be interrupted, so the loop goes on from where it stopped.
// Any other error drops the rest silently, as there is nowhere left to report it.
void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void writeLine(int fd, const char* line) {
    writeAll(fd, line, std::strlen(line));
    writeAll(fd, "\r\n", 2);
}

// Finds an executable by name in the PATH directories, skipping empty entries. It allocates
// strings, so it runs at install time and not in the handler. A path that does not fit out with
// its terminator is passed over for the next directory.
bool findOnPath(const char* name, char* out, size_t outSize) {
    const char* path = std::getenv("PATH");
    if (!path || !*path) path = "/usr/bin:/bin";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string cand = dirs.substr(start, end - start);
        if (!cand.empty()) {
            cand += '/';
            cand += name;
            if (::access(cand.c_str(), X_OK) == 0 && cand.size() < outSize) {
                std::memcpy(out, cand.c_str(), cand.size() + 1);
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// Returns the address of the interrupted instruction from the saved registers, or 0 without a
// context or on another processor; crashHandler then reports the signal's own address.
uintptr_t instructionPointer(void* uctx) {
    auto* uc = static_cast<ucontext_t*>(uctx);
    if (!uc) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

// Fills file:line for the frames in the program itself by running addr2line on their
// addresses. The report's first line is already in the log when this runs. Returns false
// when addr2line is missing, fails or is too slow.
struct FrameInfo {
    const char* func;  // points into the output buffer, or null
    const char* file;
    unsigned long line;
};

// Entries of info are changed only where addr2line knew something, so a function name found by
// dladdr survives an unknown result. The names and files stored point into out, which must live as
// long as info is read.
bool resolveLines(void* const* frames, int count, char* out, size_t outSize, FrameInfo* info) {
    if (!gCanResolve) return false;
    char addrText[kMaxFrames][24];
    // Maps the nth address sent to its frame, since frames of other modules are skipped. If frame
    // 0 lies in a library and frames 1 and 2 in the program, this holds 1 and 2.
    int which[kMaxFrames];
    const char* argv[kMaxFrames + 8];
    int argc = 0;
    argv[argc++] = "addr2line";
    argv[argc++] = "-C";
    argv[argc++] = "-f";
    argv[argc++] = "-e";
    argv[argc++] = gExePath;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        Dl_info dl;
        uintptr_t a = reinterpret_cast<uintptr_t>(frames[i]) - (i > 0 ? 1 : 0);
        if (!dladdr(reinterpret_cast<void*>(a), &dl) || reinterpret_cast<uintptr_t>(dl.dli_fbase) != gExeBase)
            continue;
        // A position-independent program is loaded at a chosen base, while addr2line expects
        // addresses from the file. With base 0x555555554000, a return address of 0x555555555200
        // becomes 0x11ff after the step back by one.
        if (gExeIsPie) a -= gExeBase;
        std::snprintf(addrText[n], sizeof addrText[n], "0x%lx", static_cast<unsigned long>(a));
        argv[argc++] = addrText[n];
        which[n++] = i;
    }
    argv[argc] = nullptr;
    if (n == 0) return false;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // The prepared spawn actions name gPipeSlot, so the pipe's write end has to be moved to that
    // number. This process then closes both of its write ends; with one left open, read would
    // never see the end of the output.
    if (::dup2(fds[1], gPipeSlot) < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::close(fds[1]);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, gAddr2line, &gSpawnActions, nullptr, const_cast<char* const*>(argv), environ);
    ::close(gPipeSlot);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    size_t used = 0;
    timespec startTs;
    clock_gettime(CLOCK_MONOTONIC, &startTs);
    bool eof = false;
    // The limit covers the whole run: the time left is worked out anew each round, so
    // interruptions and small reads do not extend it. With 5 seconds allowed and 1200 ms gone,
    // poll waits at most 3800 ms. One byte stays free for the terminator.
    while (used + 1 < outSize) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsedMs = (now.tv_sec - startTs.tv_sec) * 1000 + (now.tv_nsec - startTs.tv_nsec) / 1000000;
        long leftMs = gResolveSeconds * 1000L - elapsedMs;
        if (leftMs <= 0) break;
        pollfd pfd{fds[0], POLLIN, 0};
        int pr = ::poll(&pfd, 1, static_cast<int>(leftMs));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) break;
        ssize_t r = ::read(fds[0], out + used, outSize - 1 - used);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            eof = r == 0;
            break;
        }
        used += static_cast<size_t>(r);
    }
    ::close(fds[0]);
    // No end of output means a timeout, a read error or a full buffer. The child is killed so that
    // waitpid cannot block on it, and its partial output is not used.
    if (!eof) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!eof || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    out[used] = 0;

    // Two lines per address: the function, then "file:line" (maybe with " (discriminator N)").
    char* p = out;
    for (int k = 0; k < n && *p; ++k) {
        char* func = p;
        char* nl = std::strchr(p, '\n');
        if (!nl) break;
        *nl = 0;
        char* loc = nl + 1;
        nl = std::strchr(loc, '\n');
        if (!nl) break;
        *nl = 0;
        p = nl + 1;
        if (char* disc = std::strstr(loc, " (discriminator")) *disc = 0;
        FrameInfo& fi = info[which[k]];
        if (std::strcmp(func, "??") != 0) fi.func = func;
        char* colon = std::strrchr(loc, ':');
        if (!colon) continue;
        *colon = 0;
        char* endp = nullptr;
        unsigned long line = std::strtoul(colon + 1, &endp, 10);
        if (std::strcmp(loc, "??") != 0 && endp != colon + 1 && line > 0) {
            fi.file = loc;
            fi.line = line;
        }
    }
    return true;
}

// Ends the process by the signal that started the report, so its parent sees the true cause. The
// default action is restored first, or raise would enter the handler again, and the signal is
// unblocked because it is masked while the handler runs. The exit code is a fallback: signal 11
// gives 139.
void dieBySignal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    _exit(128 + sig);
}

void crashHandler(int sig, siginfo_t* si, void* uctx) {
    // A second thread that faults while the first is reporting waits for the end.
    if (gInHandler.exchange(true)) {
        for (;;) ::pause();
    }
    // A report that hangs still ends the process.
    ::alarm(static_cast<unsigned>(gResolveSeconds + kWatchdogMarginSeconds));

    // A descriptor supplied by the callback is preferred. Without one the log is opened by path,
    // which empties an existing file.
    int fd = gLogFdFn ? gLogFdFn() : -1;
    if (fd < 0 && gLogPath[0]) fd = ::open(gLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);

    uintptr_t ip = instructionPointer(uctx);
    void* at = ip ? reinterpret_cast<void*>(ip) : (si ? si->si_addr : nullptr);
    char line[kLineBytes];
    std::snprintf(line, sizeof line, "CRASH code %08lx at %p", static_cast<unsigned long>(sig), at);
    // Written before the stack walk and addr2line, so this line is already out if a later step
    // hangs or fails.
    if (fd >= 0) writeLine(fd, line);

    // The walk starts in this handler; the report starts at the faulting instruction.
    void* raw[kMaxFrames + 16];
    // The 16 extra entries make room for the handler's own frames, which are cut off below. If the
    // faulting address is not in the trace, first stays 0 and those frames remain in the report.
    int got = ::backtrace(raw, kMaxFrames + 16);
    int first = 0;
    if (ip) {
        for (int i = 0; i < got; ++i)
            if (reinterpret_cast<uintptr_t>(raw[i]) == ip) {
                first = i;
                break;
            }
    }
    void* const* frames = raw + first;
    int count = got - first;
    if (count > kMaxFrames) count = kMaxFrames;

    FrameInfo info[kMaxFrames];
    for (int i = 0; i < count; ++i) {
        // The file starts as an empty string, not null, because the report prints it with %s even
        // when no source line was found.
        info[i] = {nullptr, "", 0};
        Dl_info dl;
        // A return address may already belong to the next function: look up the call.
        void* a = static_cast<char*>(frames[i]) - (i > 0 ? 1 : 0);
        if (dladdr(a, &dl) && dl.dli_sname) info[i].func = dl.dli_sname;
    }
    // Static to keep 32 KB off the signal stack.
    static char resolved[32 * 1024];
    if (fd >= 0) resolveLines(frames, count, resolved, sizeof resolved, info);

    for (int i = 0; i < count && fd >= 0; ++i) {
        std::snprintf(line, sizeof line, "  %s  %s:%lu", info[i].func ? info[i].func : "?", info[i].file,
                      info[i].line);
        writeLine(fd, line);
    }
    dieBySignal(sig);
}
}  // namespace

// Prepares everything the handler uses and registers it; false with err set when the log path is
// too long or a system call refuses. A missing addr2line is no error: gCanResolve stays false and
// reports carry names without lines. A resolve time of zero or less becomes one second.
bool installCrashHandler(const std::string& logPath, int (*logFd)(), std::string& err, int resolveSeconds) {
    gResolveSeconds = resolveSeconds > 0 ? resolveSeconds : 1;
    if (logPath.size() >= sizeof gLogPath) {
        err = "crash handler: log path too long";
        return false;
    }
    std::memcpy(gLogPath, logPath.c_str(), logPath.size() + 1);
    gLogFdFn = logFd;

    // The first backtrace loads the unwinder; doing it now keeps dlopen out of the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    Dl_info self;
    std::string exe = executablePath();
    // The address of this very function tells dladdr which module is the program and where it was
    // loaded. Once lookup is ready, later installs skip the block and the spawn actions are not
    // built twice.
    if (!gCanResolve && dladdr(reinterpret_cast<void*>(&installCrashHandler), &self) && self.dli_fbase && !exe.empty() &&
        exe.size() < sizeof gExePath && findOnPath("addr2line", gAddr2line, sizeof gAddr2line)) {
        std::memcpy(gExePath, exe.c_str(), exe.size() + 1);
        gExeBase = reinterpret_cast<uintptr_t>(self.dli_fbase);
        gExeIsPie = reinterpret_cast<const ElfW(Ehdr)*>(self.dli_fbase)->e_type == ET_DYN;
        // Opening /dev/null claims a free descriptor number and holds it until a crash. The action
        // built below copies that number to the child's stdout, so it must be known now.
        if (gPipeSlot < 0) gPipeSlot = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (gPipeSlot >= 0 && ::posix_spawn_file_actions_init(&gSpawnActions) == 0) {
            gCanResolve = ::posix_spawn_file_actions_adddup2(&gSpawnActions, gPipeSlot, 1) == 0 &&
                          ::posix_spawn_file_actions_addopen(&gSpawnActions, 2, "/dev/null", O_WRONLY, 0) == 0;
        }
    }

    stack_t ss{};
    ss.ss_sp = gAltStack;
    ss.ss_size = sizeof gAltStack;
    if (::sigaltstack(&ss, nullptr) != 0) {
        err = std::string("crash handler: sigaltstack failed: ") + std::strerror(errno);
        return false;
    }
    struct sigaction sa {};
    sa.sa_sigaction = crashHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Blocking the whole set keeps another of these signals from interrupting a report on the same
    // thread.
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kSignals) {
        if (::sigaction(s, &sa, nullptr) != 0) {
            err = std::string("crash handler: sigaction failed: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace plat
