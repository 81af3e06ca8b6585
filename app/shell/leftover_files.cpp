/*
 * Recognises unfinished files by name alone and deletes them. Each leftover test takes a temporary
 * suffix off the name and accepts the rest only in a known form, so that other files stay.
 * removeLeftoverFiles hands the tests to removeFrom folder by folder: the profiles folder, the
 * account folders inside it, then the program's folder. The deleted paths gather in one list,
 * which is logged at the end and returned.
 */
#include "app/shell/leftover_files.h"

#include <filesystem>
#include <functional>
#include <initializer_list>

#include "app/startup_log.h"
#include "platform/files.h"
#include "ui/local_profiles.h"
#include "update/staging.h"
#include "update/swap.h"

namespace {
// name without suffix, when it ends with it.
bool strip(std::string_view& name, std::string_view suffix) {
    // A name that is nothing but the suffix is refused, so what remains is never empty. On false
    // the name is untouched, which lets a caller try another suffix on it. An empty suffix accepts
    // a name of any length but zero.
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return false;
    name.remove_suffix(suffix.size());
    return true;
}

// prefix, a rider's name (or an account's, which is one in lower case), suffix.
bool namedFile(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix) || !strip(name, suffix)) return false;
    // The size test must come first: it refuses a bare "rider_" and keeps substr from throwing on
    // a name shorter than the prefix.
    return name.size() > prefix.size() && validRiderName(std::string(name.substr(prefix.size())));
}

// "ghost", the track's number, ".txt".
bool ghostFile(std::string_view name) {
    if (!name.starts_with("ghost") || !strip(name, ".txt")) return false;
    name.remove_prefix(5);
    // "ghost12.txt" leaves "12" and passes; "ghost.txt" leaves nothing and fails.
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

// A GUID as newGuid writes it: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hex.
bool guidForm(std::string_view s) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        // Between the braces at 0 and 37, digits fill 1 to 8, 10 to 13, 15 to 18, 20 to 23 and 25
        // to 36.
        bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        char c = s[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

void removeFrom(const std::string& folder, const std::function<bool(std::string_view)>& leftover,
                std::vector<std::string>& removed) {
    for (const std::string& name : plat::removeOwnFiles(folder, leftover)) removed.push_back(folder + "/" + name);
}
}  // namespace

bool isProfilesLeftover(std::string_view name) {
    if (strip(name, plat::kReplacingSuffix))  // the files written in place of an older copy
        return oneOf(name, {"settings_device.txt", "display.txt", "custom_track.txt", "online.dat"}) ||
               ghostFile(name) || namedFile(name, "rider_", ".txt") || namedFile(name, "online_", ".txt");
    if (strip(name, plat::kCreatingSuffix))  // the files made only where none is
        return oneOf(name, {"imported", "session.key"}) || namedFile(name, "rider_", ".kv1") ||
               namedFile(name, "rider_", ".txt");
    return false;
}

bool isAccountLeftover(std::string_view name) { return strip(name, plat::kReplacingSuffix) && ghostFile(name); }

bool isProgramLeftover(std::string_view name, std::string_view programName) {
    // The result is not needed: a staged update counts with or without this suffix.
    strip(name, plat::kCreatingSuffix);
    if (name.starts_with(kStagedPrefix)) return guidForm(name.substr(std::string_view(kStagedPrefix).size()));
    return !programName.empty() && name.starts_with(programName) &&
           name.substr(programName.size()) == std::string(kPreviousSuffix) + ".part";
}

std::vector<std::string> removeLeftoverFiles(const std::string& profilesFolder, const std::string& programPath) {
    std::vector<std::string> removed;
    if (!profilesFolder.empty()) {
        removeFrom(profilesFolder, isProfilesLeftover, removed);
        std::error_code ec;
        // An error in opening or advancing lands in ec and ends the loop instead of throwing.
        for (auto it = std::filesystem::directory_iterator(profilesFolder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::string folder = it->path().filename().string();
            std::error_code kind;
            // is_directory follows links, so the second test is what keeps a linked folder from
            // being cleaned.
            if (namedFile(folder, "online_", "") && it->is_directory(kind) && !it->is_symlink(kind))
                removeFrom(it->path().string(), isAccountLeftover, removed);
        }
    }
    size_t slash = programPath.find_last_of('/');
    // "/opt/game/run" splits into "/opt/game" and "run"; a path without a slash, or ending in one,
    // is skipped.
    if (slash != std::string::npos && slash + 1 < programPath.size()) {
        std::string folder = slash == 0 ? "/" : programPath.substr(0, slash);
        std::string program = programPath.substr(slash + 1);
        removeFrom(folder, [&](std::string_view n) { return isProgramLeftover(n, program); }, removed);
    }
    for (const std::string& path : removed) startupLog(("removed " + path + ", left by a write cut short").c_str());
    return removed;
}
