#include "app/startup_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folders.h"

namespace {

// The log lives beside this test program and is opened once per process, so every case runs
// in a child process; the lock keeps the cases (run as parallel processes) off each other's
// file.
class StartupLogTest : public testing::Test {
protected:
    void SetUp() override {
        lockFd = open((exeFolder() + "startup_log_test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lockFd, 0);
        ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
        std::remove(startupLogPath().c_str());
        rmdir(startupLogPath().c_str());
    }
    void TearDown() override {
        std::remove(startupLogPath().c_str());
        rmdir(startupLogPath().c_str());
        if (lockFd >= 0) close(lockFd);
    }
    // Runs body in a child whose stderr goes to errPath; returns the wait status.
    template <class Body>
    int inChild(Body body, const std::string& errPath = "/dev/null") {
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, 2);
            body();
            _exit(0);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return status;
    }
    std::string logText() {
        std::string text;
        plat::readFile(startupLogPath(), text);
        return text;
    }
    int lockFd = -1;
};

TEST_F(StartupLogTest, FolderIsTheProgramsWithItsSlash) {
    std::string folder = exeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(plat::executablePath().rfind(folder, 0), 0u);
    EXPECT_EQ(plat::executablePath().find('/', folder.size()), std::string::npos);
}

TEST_F(StartupLogTest, EachRunWritesItsOwnFileWithWholeCrLfLines) {
    const std::string longLine(100000, 'x');
    int status = inChild([&] {
        startupLog("first run");
        startupLog(longLine.c_str());
        startupLog("");
        // Flushed at once: what is logged survives a death that skips every destructor.
        _exit(3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(logText(), "first run\r\n" + longLine + "\r\n\r\n");

    inChild([] { startupLog("second run"); });
    EXPECT_EQ(logText(), "second run\r\n");
}

// Lines a worker logs while held wait for their place; the other threads write meanwhile.
TEST_F(StartupLogTest, HeldLinesWaitForTheirPlace) {
    int status = inChild([] {
        std::vector<std::string> held;
        std::thread worker([&] {
            holdStartupLog(&held);
            startupLog("worker line");
            holdStartupLog(nullptr);
        });
        worker.join();
        startupLog("main line");
        for (const std::string& line : held) startupLog(line.c_str());
        if (held != std::vector<std::string>{"worker line"}) _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(logText(), "main line\r\nworker line\r\n");
}

TEST_F(StartupLogTest, LogThatCannotBeCreatedDropsLinesAndRetries) {
    ASSERT_EQ(mkdir(startupLogPath().c_str(), 0755), 0);  // a folder in the way, even for root
    int status = inChild([] {
        startupLog("dropped");
        if (startupLogFd() != -1) _exit(6);
        if (rmdir(startupLogPath().c_str()) != 0) _exit(4);
        startupLog("after the retry");
        if (startupLogFd() < 0) _exit(5);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(logText(), "after the retry\r\n");
}

TEST_F(StartupLogTest, FatalErrorLogsShowsAndExitsWithoutDestructors) {
    const std::string errPath = exeFolder() + "startup_log_test.stderr";
    const std::string message = "Could not start the renderer: no OpenGL 4.5 context\nsecond line";
    int status = inChild(
        [&] {
            startupLog("starting");
            std::atexit([] { std::fputs("atexit ran\n", stderr); });
            fatalError(message);
        },
        errPath);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(logText(), "starting\r\n" + message + "\r\n");
    std::string err;
    plat::readFile(errPath, err);
    EXPECT_EQ(err, "Kestrelvox: " + message + "\n");
    std::remove(errPath.c_str());
}

}  // namespace
