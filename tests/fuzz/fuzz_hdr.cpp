// Sky decoding on arbitrary bytes: never a crash or a read or write out of bounds, and a
// success always comes with a full image of the size it reports.
#include "app/hdr.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<float> rgb;
    const bool ok = decodeHdr({reinterpret_cast<const char*>(data), size}, w, h, rgb);
    if (ok && (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3)) std::abort();
    if (!ok && (w != 0 || h != 0 || !rgb.empty())) std::abort();
    return 0;
}
