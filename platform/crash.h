// Crash report: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, on any thread, the handler
// writes one line "CRASH code %08lx at %p" (the signal number and the faulting instruction)
// and at most 24 frame lines "  symbol  file:line" into the log, then the process dies by
// the same signal. The handler allocates nothing: it formats into stack buffers and writes
// with write(2).
#pragma once
#include <string>

namespace plat {
// logFd returns the descriptor of the already open log, or -1; it is called from the
// handler, so it must be async-signal-safe. When it gives -1 the handler creates logPath
// itself (truncating it: nothing of this run was logged yet). Call as early as possible.
// resolveSeconds bounds the wait for addr2line's source lines.
bool installCrashHandler(const std::string& logPath, int (*logFd)(), std::string& err, int resolveSeconds = 5);
}  // namespace plat
