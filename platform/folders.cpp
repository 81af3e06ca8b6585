/*
 * Finds the program's own path and the user's configuration and pictures folders from /proc, the
 * environment and user-dirs.dirs. An empty string means no usable answer, and nothing here creates
 * a folder or checks that one exists. The pictures lookup builds on the configuration folder,
 * where user-dirs.dirs is read, before it falls back to a fixed name under HOME.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/files.h"

namespace plat {

std::string executablePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // A path that fills the buffer may have been cut short.
    if (n <= 0 || size_t(n) >= sizeof buf) return {};
    // readlink writes no terminating NUL, so the length must come from n.
    return std::string(buf, static_cast<size_t>(n));
}

namespace {
std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

// user-dirs.dirs holds a handful of short lines; a larger one is not read.
constexpr size_t kUserDirsMaxBytes = 64 * 1024;

// Reads XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Photos".
std::string userDirsPictures(const std::string& configHome, const std::string& home) {
    std::string text;
    if (configHome.empty() || !readFile(configHome + "/user-dirs.dirs", text, kUserDirsMaxBytes)) return {};
    const std::string key = "XDG_PICTURES_DIR=\"";
    size_t pos = 0;
    while ((pos = text.find(key, pos)) != std::string::npos) {
        // The key counts only at the start of a line, so a commented-out #XDG_PICTURES_DIR entry
        // is passed over.
        if (pos != 0 && text[pos - 1] != '\n') {
            pos += key.size();
            continue;
        }
        size_t start = pos + key.size();
        size_t end = text.find('"', start);
        if (end == std::string::npos) return {};
        std::string v = text.substr(start, end - start);
        if (v.rfind("$HOME", 0) == 0) {
            if (home.empty()) return {};
            // 5 is the length of $HOME: with home /home/u, $HOME/Photos becomes /home/u/Photos.
            v = home + v.substr(5);
        }
        // The first entry found decides: a relative path gives up here without looking at later
        // lines.
        if (v.empty() || v[0] != '/') return {};
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        return v;
    }
    return {};
}
}  // namespace

std::string roamingDataFolder() {
    std::string xdg = envOr("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks.
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = envOr("HOME");
    if (home.empty()) return {};
    return home + "/.config";
}

std::string picturesFolder() {
    std::string home = envOr("HOME");
    std::string fromDirs = userDirsPictures(roamingDataFolder(), home);
    if (!fromDirs.empty()) return fromDirs;
    if (home.empty()) return {};
    return home + "/Pictures";
}

std::string toNativeSeparators(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace plat
