// The download site that serves the update manifest and the program file. Its host name is a
// build setting (the KV_UPDATE_HOST cache entry); a build without one never finds a newer build.
#pragma once
#include <string>

#ifndef KV_UPDATE_HOST
#define KV_UPDATE_HOST ""
#endif

inline const std::string& downloadHost() {
    static const std::string host = KV_UPDATE_HOST;
    return host;
}

inline constexpr const char* kManifestPath = "/downloads/update-v1.bin";
inline constexpr const char* kProgramPath = "/downloads/Kestrelvox.exe";
