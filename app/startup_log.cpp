#include "app/startup_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/message_box.h"

namespace {
// Never closed: the process exit closes it.
FILE* gLog = nullptr;
// Published after the open so the crash handler, on whatever thread faulted, reads it safely.
std::atomic<int> gLogFd{-1};
thread_local std::vector<std::string>* heldLines = nullptr;
}  // namespace

void holdStartupLog(std::vector<std::string>* held) { heldLines = held; }

std::string exeFolder() {
    std::string path = plat::executablePath();
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

std::string startupLogPath() { return exeFolder() + "startup.log"; }

void startupLog(const char* text) {
    if (heldLines) {
        heldLines->emplace_back(text);
        return;
    }
    if (!gLog) {
        gLog = std::fopen(startupLogPath().c_str(), "w");
        if (!gLog) return;
        gLogFd.store(fileno(gLog));
    }
    // Lines end in CR LF on every system, so the file matches the Windows form byte for byte.
    std::fwrite(text, 1, std::strlen(text), gLog);
    std::fwrite("\r\n", 1, 2, gLog);
    std::fflush(gLog);
}

int startupLogFd() { return gLogFd.load(); }

void fatalError(const std::string& message) {
    startupLog(message.c_str());
    plat::showMessageBox("Kestrelvox", message.c_str(), plat::BoxIcon::Error);
    _exit(1);
}
