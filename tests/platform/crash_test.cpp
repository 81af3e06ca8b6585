#include "platform/crash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <elf.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

namespace {

int gOpenLogFd = -1;
int openLogFd() { return gOpenLogFd; }

// A real fault the sanitizers let through: the page is mapped, so ASan's shadow says
// addressable, and the pointer is neither null nor misaligned for UBSan.
__attribute__((noinline)) void crashByWritingGuardPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(90);
    *static_cast<volatile int*>(page) = 1;
    _exit(91);
}

// The report must run on its own stack when the thread's stack is the thing that ran out.
__attribute__((noinline)) int recurseUntilTheStackRunsOut(int n) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(n);
    if (n < 0) return 0;
    return recurseUntilTheStackRunsOut(n + 1) + pad[0];
}

enum class How { GuardPage, GuardPageOnThread, Abort, Trap, StackOverflow };

struct CrashCase {
    const char* name;
    How how;
    bool logAlreadyOpen;  // the run had logged a line before it crashed
    int signal;
};

// Whether this program carries source-line information (a .debug_line section). A build
// without debug information has none: the report then names functions but no lines.
bool hasLineInformation() {
    std::string bytes;
    if (!plat::readFile("/proc/self/exe", bytes) || bytes.size() < sizeof(Elf64_Ehdr)) return false;
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return false;
    auto section = [&](size_t i, Elf64_Shdr& sh) {
        size_t at = eh.e_shoff + i * eh.e_shentsize;
        if (at + sizeof sh > bytes.size()) return false;
        std::memcpy(&sh, bytes.data() + at, sizeof sh);
        return true;
    };
    Elf64_Shdr names;
    if (!section(eh.e_shstrndx, names)) return false;
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!section(i, sh) || names.sh_offset + sh.sh_name >= bytes.size()) continue;
        if (std::strcmp(bytes.c_str() + names.sh_offset + sh.sh_name, ".debug_line") == 0) return true;
    }
    return false;
}

std::string makeTempFolder() {
    char tmpl[] = "/tmp/kv_crash_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? std::string(dir) : std::string();
}

std::vector<std::string> splitCrLfLines(const std::string& text, bool& allCrLf) {
    std::vector<std::string> lines;
    allCrLf = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            allCrLf = false;
            lines.push_back(text.substr(start));
            break;
        }
        if (nl == start || text[nl - 1] != '\r') allCrLf = false;
        lines.push_back(text.substr(start, nl - start - (nl > start && text[nl - 1] == '\r' ? 1 : 0)));
        start = nl + 1;
    }
    return lines;
}

void runChild(const CrashCase& c, const std::string& logPath) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    if (c.logAlreadyOpen) {
        gOpenLogFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (gOpenLogFd < 0 || write(gOpenLogFd, "first line\r\n", 12) != 12) _exit(92);
    }
    std::string err;
    // A loaded machine running the sanitizer build can take well over the game's few seconds
    // to read the test binary's line information.
    if (!plat::installCrashHandler(logPath, openLogFd, err, 60)) _exit(93);
    switch (c.how) {
        case How::GuardPage: crashByWritingGuardPage(); break;
        case How::GuardPageOnThread: {
            std::thread t(crashByWritingGuardPage);
            t.join();
            break;
        }
        case How::Abort: std::abort();
        case How::Trap: __builtin_trap();
        case How::StackOverflow: recurseUntilTheStackRunsOut(0); break;
    }
    _exit(94);
}

TEST(CrashReport, FaultsWriteTheCodeLineAndFramesThenTheProcessDiesBySignal) {
    const CrashCase cases[] = {
        {"guard page, log not open yet", How::GuardPage, false, SIGSEGV},
        {"guard page on a second thread, log open", How::GuardPageOnThread, true, SIGSEGV},
        {"abort", How::Abort, true, SIGABRT},
        {"stack overflow", How::StackOverflow, false, SIGSEGV},
#if defined(__x86_64__)
        {"trap instruction", How::Trap, false, SIGILL},
#endif
    };
    // addr2line names the program's own functions from its symbols; their source lines only
    // where the build kept line information.
    const bool canNameFunctions = access("/usr/bin/addr2line", X_OK) == 0;
    const bool canResolveLines = canNameFunctions && hasLineInformation();
    const std::regex frameLine(R"(  \S.*  .*:[0-9]+)");
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = makeTempFolder();
        ASSERT_FALSE(dir.empty());
        std::string logPath = dir + "/startup.log";
        const bool faultInProgram = c.how == How::GuardPage || c.how == How::GuardPageOnThread;
        std::string text;
        bool allCrLf = false;
        std::vector<std::string> lines;
        // addr2line has 5 s before the report goes out without names and lines; on a heavily
        // loaded machine it can miss that. A report whose faulting frame is unnamed where it
        // could be named is taken again, at most three times in all.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A stale log from an earlier run: the report must not append to it.
            std::string err;
            ASSERT_TRUE(plat::writeFileAtomic(logPath, "stale\r\n", err)) << err;
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) runChild(c, logPath);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            EXPECT_EQ(WTERMSIG(status), c.signal);
            ASSERT_TRUE(plat::readFile(logPath, text));
            lines = splitCrLfLines(text, allCrLf);
            size_t first = c.logAlreadyOpen ? 2 : 1;
            bool unresolved = lines.size() > first && lines[first].rfind("  ?  ", 0) == 0;
            if (!(faultInProgram && canNameFunctions && unresolved)) break;
        }
        EXPECT_TRUE(allCrLf) << text;
        size_t at = 0;
        if (c.logAlreadyOpen) {
            ASSERT_GE(lines.size(), 1u);
            EXPECT_EQ(lines[0], "first line");
            at = 1;
        }
        ASSERT_GT(lines.size(), at + 1) << text;
        char code[64];
        std::snprintf(code, sizeof code, "CRASH code %08lx at 0x", static_cast<unsigned long>(c.signal));
        EXPECT_EQ(lines[at].rfind(code, 0), 0u) << lines[at];
        size_t frames = lines.size() - at - 1;
        EXPECT_GE(frames, 1u);
        EXPECT_LE(frames, 24u);
        bool linedTheFault = false;
        for (size_t i = at + 1; i < lines.size(); ++i) {
            EXPECT_TRUE(std::regex_match(lines[i], frameLine)) << lines[i];
            EXPECT_LE(lines[i].size(), 255u);
            if (lines[i].find("crashByWritingGuardPage") != std::string::npos &&
                lines[i].find("crash_test.cpp:") != std::string::npos)
                linedTheFault = true;
        }
        // The first frame is the faulting function itself, with its source line where the
        // build has line information.
        if (faultInProgram) {
            if (canNameFunctions) {
                EXPECT_NE(lines[at + 1].find("crashByWritingGuardPage"), std::string::npos) << text;
            }
            if (canResolveLines) {
                EXPECT_TRUE(linedTheFault) << text;
            }
        }
        std::remove(logPath.c_str());
        rmdir(dir.c_str());
    }
}

}  // namespace
