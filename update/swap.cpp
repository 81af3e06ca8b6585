#include "update/swap.h"

#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/product_note.h"
#include "platform/program_file.h"
#include "update/updater.h"

bool openVerified(int& fd, const std::string& path, const UpdateManifest& m) {
    uint64_t size = 0;
    if (!plat::openRegularFile(path, fd, size) || size != m.fileSize) return false;
    return plat::withMappedFile(fd, size, [&m](const uint8_t* data, uint64_t n) {
        return sha256Matches(data, n, m.fileSha256);
    });
}

bool isOurProgram(const std::string& path) {
    std::string name;
    return plat::readProgramNote(path, kProductNoteOwner, kProductNoteType, name) &&
           name == std::string_view("Kestrelvox\0", 11);
}

namespace {
// The program path names a plain program file: absolute, not a link, a regular file.
bool plainProgramPath(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    int fd = -1;
    uint64_t size = 0;
    bool regular = plat::openRegularFile(path, fd, size);
    plat::closeFile(fd);
    return regular;
}
}  // namespace

bool Updater::applyAndRestart() {
    if (state.load() != 5 || cancel.load()) return false;
    if (worker.joinable()) worker.join();
    const UpdateManifest m = offered();
    const std::string program = programPath;
    if (!plainProgramPath(program) || stagedPath.empty()) return false;

    int fd = -1;
    bool staged = openVerified(fd, stagedPath, m);
    plat::closeFile(fd);
    if (!staged) return false;

    // A file of the backup's name that is not an earlier build of ours is never replaced.
    const std::string backup = program + kPreviousSuffix;
    if (plat::pathExists(backup) && !isOurProgram(backup)) return false;

    // The running build gets the backup name beside its own, whole, before anything moves:
    // the program path itself is never empty.
    const std::string part = backup + ".part";
    plat::removeFile(part);
    if (!plat::addName(program, part)) return false;
    if (!plat::moveReplacing(part, backup)) {
        plat::removeFile(part);
        return false;
    }

    // One rename puts the new build at the program path in place of the running one.
    if (!plat::moveReplacing(stagedPath, program)) {
        // Nothing moved: the running build is still at the path and needs no second copy.
        plat::removeFile(backup);
        return false;
    }
    stagedPath.clear();

    // The file started is the one open here, checked once more at its final path.
    bool started = false;
    if (openVerified(fd, program, m)) {
        int pid = -1;
        std::string err;
        started = plat::startProgramFile(fd, {program}, pid, err);
    }
    plat::closeFile(fd);
    if (started) return true;

    // The new build cannot run from here: the running build goes back to its path.
    if (!plat::moveReplacing(backup, program)) message = kPreviousSavedText;
    return false;
}
