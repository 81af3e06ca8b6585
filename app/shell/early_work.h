// What the start-up's workers (early_loading.h, early_track.h) have in common.
#pragma once
#include <chrono>
#include <future>

// Whether the work behind f was begun and is still going on; never waits.
template <class T>
bool stillAtWork(const std::future<T>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}
