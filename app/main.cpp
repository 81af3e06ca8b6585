#include <cstdio>
#include <string>

#include "app/startup_log.h"
#include "platform/crash.h"

int main() {
    std::string err;
    if (!plat::installCrashHandler(startupLogPath(), startupLogFd, err)) std::fprintf(stderr, "%s\n", err.c_str());
    startupLog("Kestrelvox starting");
    std::fprintf(stderr, "Kestrelvox: only the foundation is built so far.\n");
    return 0;
}
