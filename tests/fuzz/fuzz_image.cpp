// Picture decoding on arbitrary bytes (the online client feeds it downloaded art): never a
// crash or an out-of-bounds access, never more than 4096 on a side, and a success always
// comes with width * height * 4 bytes.
#include "app/assets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (decodeImage({reinterpret_cast<const char*>(data), size}, px, w, h)) {
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096) std::abort();
        if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) std::abort();
    }
    return 0;
}
