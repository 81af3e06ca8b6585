// kv_assetgen <output folder>: writes the nine embedded data files for the build.
#include "tools/assetgen/assetgen.h"

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_assetgen <output folder>\n");
        return 2;
    }
    int threads = int(std::thread::hardware_concurrency());
    threads = threads < 1 ? 1 : (threads > 6 ? 6 : threads);
    std::string err;
    if (!writeAssets(argv[1], threads, err)) {
        std::fprintf(stderr, "kv_assetgen: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
