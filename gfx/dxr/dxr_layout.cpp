// The ray tracer's sizes, keys, layouts and texts: plain arithmetic on counts, so that every
// rule can be checked without a device.
#include <algorithm>
#include <cstdio>

#include "gfx/dxr/dxr.h"
#include "gfx/records/shader_interface.h"

// Rounds up to a multiple of 256 and gives at least 256: 0 and 1 become 256, 257 becomes 512.
uint64_t dxrBufferSize(uint64_t size) { return std::max<uint64_t>(256, (size + 255) & ~uint64_t(255)); }

// The different multipliers keep counts from cancelling when they swap places: 2 batches with 3
// items and 3 batches with 2 items give different keys.
uint64_t dxrStaticKey(size_t batches, size_t staticItems, size_t instRows, uint32_t meshCount, uint32_t sceneVersion) {
    uint64_t version = uint64_t(int64_t(int32_t(sceneVersion)));  // sign-extended
    return (uint64_t(batches) * 7919u) ^ (uint64_t(staticItems) * 1000003u) ^ uint64_t(instRows) ^
           (uint64_t(meshCount) << 40) ^ (version * 2654435761ull);
}

// Constants and bones come first, then materials, then instance records, the last two on multiples
// of 64. Ten bones end at 992, so materials start at 1024; five instances put the records at 1408
// and the total at 1728.
DxrFrameLayout dxrFrameLayout(size_t bones, size_t instances) {
    DxrFrameLayout l;
    l.materialsAt = (48 * uint64_t(bones) + 591) & ~uint64_t(63);
    l.instancesAt = (64 * uint64_t(instances) + l.materialsAt + 127) & ~uint64_t(63);
    l.needed = l.instancesAt + std::max<uint64_t>(1, instances) * 64;
    return l;
}

// Half as many again plus 64, so 0 gives 64 and 100 gives 214, always enough for
// ensureFrameBuffers' test against the count plus one.
uint32_t dxrFrameCapacity(uint32_t instances) { return instances + instances / 2 + 64; }

// Materials, transform rows, then instance records, each part starting on a multiple of 256. Ten
// materials and three instances give 768, 1280 and a size of 1472.
DxrStaticLayout dxrStaticLayout(uint32_t materials, uint32_t instances) {
    uint64_t n = std::max<uint32_t>(1, materials);
    DxrStaticLayout l;
    l.transformOffset = (n * 64 + 255) & ~uint64_t(255);
    l.instancesAt = (n * 48 + l.transformOffset + 255) & ~uint64_t(255);
    l.size = l.instancesAt + std::max<uint64_t>(1, instances) * 64;
    return l;
}

// Merging repeats the mesh's triangles for each row, so the product is limited. Sixteen rows of
// 25,000 triangles still merge; 25,001 do not. The product is taken in 64 bits so it cannot
// overflow.
bool dxrInstancePerRow(uint32_t materialFlags, int rows, uint32_t triangles) {
    return (materialFlags & F_PIGMENT) != 0 || rows < 16 || uint64_t(rows) * triangles > 400000;
}

// Groups of 8 by 8 over half the size, rounding up twice: 1920 by 1080 gives 120 by 68.
void dxrShadowGroups(int width, int height, uint32_t& x, uint32_t& y) {
    x = uint32_t(((width + 1) / 2 + 7) / 8);
    y = uint32_t(((height + 1) / 2 + 7) / 8);
}

void dxrTraceGroups(int width, int height, uint32_t& x, uint32_t& y) {
    x = uint32_t((width + 7) / 8);
    y = uint32_t((height + 7) / 8);
}

// Needs at least width * height * 4 bytes and ignores the rest. Sides halve, rounding down but not
// below 1, so 5 by 3 is followed by 2 by 1 and 1 by 1.
std::vector<DxrMipLevel> dxrMipChain(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<DxrMipLevel> chain;
    DxrMipLevel top;
    top.width = width;
    top.height = height;
    top.pixels.assign(pixels.begin(), pixels.begin() + ptrdiff_t(size_t(width) * size_t(height) * 4));
    chain.push_back(std::move(top));
    while (chain.back().width > 1 || chain.back().height > 1) {
        // This reference points into chain and would dangle after the push_back below, which may
        // reallocate.
        const DxrMipLevel& up = chain.back();
        DxrMipLevel next;
        next.width = std::max(1, up.width / 2);
        next.height = std::max(1, up.height / 2);
        next.pixels.resize(size_t(next.width) * size_t(next.height) * 4);
        for (int y = 0; y < next.height; ++y) {
            // Where the upper level is one texel high or wide, the clamp reads the same texel
            // twice, so the average still has four samples.
            int y0 = std::min(2 * y, up.height - 1), y1 = std::min(2 * y + 1, up.height - 1);
            for (int x = 0; x < next.width; ++x) {
                int x0 = std::min(2 * x, up.width - 1), x1 = std::min(2 * x + 1, up.width - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) { return unsigned(up.pixels[(size_t(yy) * size_t(up.width) + size_t(xx)) * 4 + size_t(c)]); };
                    next.pixels[(size_t(y) * size_t(next.width) + size_t(x)) * 4 + size_t(c)] =
                        uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
            }
        }
        chain.push_back(std::move(next));
    }
    return chain;
}

// Drops what follows the first " - " before adding new figures, so repeated calls replace the
// statistics instead of piling them up.
std::string dxrStatistics(const std::string& status, uint32_t staticMaterials, uint32_t staticInstances,
                          uint32_t moving, size_t skinnedCount, float buildMs, float traceMs) {
    std::string kept = status.substr(0, status.find(" - "));
    char line[200];
    std::snprintf(line, sizeof line, "%s - %u static (%u instances) + %u moving objects, %zu skinned, build %.2f ms, trace %.2f ms",
                  kept.c_str(), staticMaterials, staticInstances, moving, skinnedCount, double(buildMs), double(traceMs));
    return line;
}

std::string dxrAdapterStatus(const std::string& description) {
    size_t n = std::min<size_t>(description.size(), 127);
    // Back off to the start of a character when the cut falls inside one.
    if (n < description.size())
        while (n > 0 && (uint8_t(description[n]) & 0xC0) == 0x80) --n;
    return "DXR 1.1 on " + description.substr(0, n);
}
