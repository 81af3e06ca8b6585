// A program folder for the update's tests: a fresh temporary folder holding the old build (a
// copy of the stand-in program) at "kestrelvox", and a new build of it: the stand-in
// followed by an asset block and a tail, so it runs, differs from the old one and reports
// its own size when started.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto.h"
#include "tests/update/manifest_fixture.h"
#include "update/staging.h"
#include "update/updater.h"

namespace fs = std::filesystem;

// In one read: byte by byte, the sanitizer build spends minutes on the megabytes of its
// stand-in program.
inline std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary | std::ios::ate);
    if (!f) return {};
    std::vector<uint8_t> bytes(size_t(f.tellg()));
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
    return bytes;
}

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes, fs::perms mode = fs::perms(0755)) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    fs::permissions(p, mode);
}

inline const TestSigner& updateSigner() {
    static TestSigner s;
    return s;
}

// A signed manifest offering file as build 11, with its asset block at [assetOffset, +length).
inline std::vector<uint8_t> manifestFor(const std::vector<uint8_t>& file, uint32_t assetOffset, uint32_t assetLength,
                                        const char* tag = "KVLNX64", const TestSigner& signer = updateSigner()) {
    std::vector<uint8_t> m(152, 0);
    std::memcpy(m.data(), tag, std::min<size_t>(std::strlen(tag), 8));
    putU32(&m[8], 11);
    putU32(&m[12], uint32_t(file.size()));
    plat::sha256(file.data(), file.size(), &m[16]);
    putU32(&m[48], assetOffset);
    putU32(&m[52], assetLength);
    plat::sha256(file.data() + assetOffset, assetLength, &m[56]);
    signer.signManifest(m);
    return m;
}

struct ProgramFolder {
    fs::path dir, program, log;
    std::vector<uint8_t> oldBuild, assets, newBuild;
    uint32_t assetOffset = 0;

    explicit ProgramFolder(size_t assetBytes = 96 * 1024) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("kv_update_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms(0755));
        program = dir / "kestrelvox";
        log = dir / "started.txt";
        oldBuild = readBytes(KV_STAND_IN);
        assets.resize(assetBytes);
        for (size_t i = 0; i < assets.size(); ++i) assets[i] = uint8_t(i * 7 + (i >> 9));
        newBuild = oldBuild;
        assetOffset = uint32_t(newBuild.size());
        newBuild.insert(newBuild.end(), assets.begin(), assets.end());
        for (int i = 0; i < 5000; ++i) newBuild.push_back(uint8_t(0xC3 ^ i));
        writeBytes(program, oldBuild);
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::permissions(dir, fs::perms(0755), ec);
        fs::remove_all(dir, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::vector<uint8_t> manifest() const {
        return manifestFor(newBuild, assetOffset, uint32_t(assets.size()));
    }
    // Aims the Updater at this folder's program and gives it the running asset block.
    void aim(Updater& u) const {
        u.programPath = program.string();
        u.runningAssets = {assets.data(), uint32_t(assets.size())};
        u.releaseKey = updateSigner().blob;
    }
    // An Updater in state 5, as the download leaves it, with bytes staged for manifest m.
    void stage(Updater& u, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& m) const {
        aim(u);
        std::memcpy(u.manifest.data(), m.data(), 88);
        ASSERT_TRUE(u.stage(bytes));
        u.state = 5;
    }

    std::vector<std::string> stagedFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(kStagedPrefix, 0) == 0) out.push_back(e.path().string());
        return out;
    }
    std::vector<std::string> fileNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path previous() const { return dir / "kestrelvox.previous"; }

    // The lines "size argc" of every start so far.
    std::vector<std::string> starts() const {
        std::ifstream f(log);
        std::vector<std::string> out;
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
    // Waits (at most 10 s) for a start of the build of this size with no arguments.
    bool startedBuild(size_t size) const {
        std::string want = std::to_string(size) + " 1";
        for (int i = 0; i < 1000; ++i) {
            for (const std::string& s : starts())
                if (s == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Starts the file at the program path and waits for it: true when it ran to a clean end.
    bool programRuns() const {
        const std::string p = program.string();  // before the fork: the child only execs
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(p.c_str(), p.c_str(), "--probe", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// Runs f in a child process and gives its exit code (-1 when it did not exit by itself): for
// tests that limit the process (file size, user) or kill it.
template <class F>
int inChild(F f) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(f());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
