// Starting another program. The program and its arguments go to the kernel as an array,
// never as a command line through a shell, so no argument can change what is run.
#pragma once
#include <string>
#include <vector>

namespace plat {
// Starts the program file open at fd, so exactly the file behind that descriptor runs, even
// when its path names another file by now. argv[0] is the name the program sees. The new
// program gets default signal handling and an empty signal mask, and none of this
// program's close-on-exec descriptors (fd among them). True once it is running (its
// executable loaded); pid receives its process id. Needs /proc.
bool startProgramFile(int fd, const std::vector<std::string>& argv, int& pid, std::string& err);
}  // namespace plat
