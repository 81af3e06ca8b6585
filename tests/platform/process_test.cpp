#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
int exitCodeOf(int pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
}  // namespace

// The file behind the descriptor runs, not whatever its path names by the time of the start.
TEST(Process, StartsTheOpenFileWithItsArguments) {
    fs::path dir = fs::temp_directory_path() / ("kv_process_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path prog = dir / "prog", other = dir / "other";
    fs::copy_file("/bin/true", prog);
    fs::copy_file("/bin/false", other);
    int fd = ::open(prog.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fs::rename(other, prog);
    int pid = -1;
    std::string err;
    ASSERT_TRUE(plat::startProgramFile(fd, {prog.string()}, pid, err)) << err;
    EXPECT_EQ(exitCodeOf(pid), 0);
    ::close(fd);

    // Arguments arrive one by one, untouched by any shell.
    fd = ::open("/bin/sh", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(plat::startProgramFile(fd, {"sh", "-c", "test \"$1\" = 'a b;$(x)'", "sh", "a b;$(x)"}, pid, err));
    EXPECT_EQ(exitCodeOf(pid), 0);
    ::close(fd);

    // A file the system cannot run is refused at the start.
    fs::path text = dir / "text";
    { std::ofstream(text) << "not a program\n"; }
    fs::permissions(text, fs::perms(0755));
    fd = ::open(text.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(plat::startProgramFile(fd, {text.string()}, pid, err));
    EXPECT_FALSE(err.empty());
    ::close(fd);
    EXPECT_FALSE(plat::startProgramFile(-1, {"x"}, pid, err));
    fs::remove_all(dir);
}
