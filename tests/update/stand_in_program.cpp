// A tiny program standing in for the game in the update's tests. It carries the game's
// product note, and each start appends one line to "started.txt" beside itself: the size of
// its own program file and its argument count, so a test can tell which build was started
// and how.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/product_note_mark.h"

int main(int argc, char**) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    std::string path(self, size_t(n));
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0) return 3;
    std::string log = path.substr(0, path.rfind('/') + 1) + "started.txt";
    char line[64];
    int len = std::snprintf(line, sizeof line, "%lld %d\n", static_cast<long long>(st.st_size), argc);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 4;
    bool ok = write(fd, line, size_t(len)) == len;
    close(fd);
    return ok ? 0 : 5;
}
