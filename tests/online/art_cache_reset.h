// The art cache as a fresh run has it: no downloads, nothing held or asked for, the renderer's
// upload, release and client size, the usual budget. The images it held are not released.
#pragma once
#include "online/art_cache.h"

inline void resetArtCache() {
    artCache.shutdown();
    artCache.textures.clear();
    artCache.requested.clear();
    artCache.held.clear();
    artCache.heldBytes = 0;
    artCache.budgetBytes = kArtBudgetBytes;
    artCache.upload = nullptr;
    artCache.release = nullptr;
    artCache.clientSize = nullptr;
}
