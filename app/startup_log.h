// startup.log beside the program: start-up milestones, the first frames, the developer runs'
// reports and the crash report. One run per file: the first line of a run truncates it.
#pragma once
#include <string>
#include <vector>

// The program's folder with its trailing '/'; empty when the path is unknown.
std::string exeFolder();
// exeFolder() + "startup.log".
std::string startupLogPath();
// Appends one line (ended with CR LF) and flushes at once. A log that cannot be created
// drops the line; the next call tries again.
void startupLog(const char* text);
// While `held` is set, the lines this thread logs are appended to it instead of the file, so
// that work done ahead on a worker can have its lines written later in their place; nullptr
// writes to the file again.
void holdStartupLog(std::vector<std::string>* held);
// The open log's file descriptor, or -1 while it is not open. Safe to call from a signal
// handler: the crash report writes through it.
int startupLogFd();
// Logs the message, shows it in a box captioned "Kestrelvox" and ends the process with exit
// code 1 at once: no destructors, no shutdown, no settings save.
[[noreturn]] void fatalError(const std::string& message);
