// The bytes of this process's memory that are resident, for tests that say what a change
// costs in memory.
#pragma once
#include <cstddef>
#include <cstdio>
#include <unistd.h>

inline size_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(::sysconf(_SC_PAGESIZE));
}
