// The asset generator's output in the build folder (build/assets beside build/bench), where
// the benchmarks read the models from; empty when the path is unknown.
#pragma once
#include <string>

#include "platform/folders.h"

inline std::string builtAsset(const char* name) {
    std::string exe = plat::executablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    exe.resize(slash);  // build/bench
    const size_t up = exe.rfind('/');
    return up == std::string::npos ? std::string() : exe.substr(0, up) + "/assets/" + name;
}
