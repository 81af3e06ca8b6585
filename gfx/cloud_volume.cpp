// Cloud noise volume: noise primitives, the threaded fill, the histogram stretch.
#include "gfx/cloud_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/math.h"

namespace {

// The % operator keeps the sign of its left operand, so -1 % 8 is -1; adding the period and
// reducing again gives 7. worleyNoise asks for cell -1 at the volume's low edge and depends on
// this. The period must be positive.
inline int wrapLattice(int c, int period) { return ((c % period) + period) % period; }

// On lattice coordinates already wrapped into [0, period); unsigned arithmetic wraps by design.
inline uint32_t latticeHash(uint32_t X, uint32_t Y, uint32_t Z) {
    uint32_t h = Z * 2147483647u + X * 374761393u + Y * 668265263u;
    // The shifts fold high bits down into low ones, because callers read the low end: cornerValue
    // takes the lowest 4 bits and worleyNoise the lowest 30.
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return h;
}

inline uint32_t wrapped(int c, int period) { return static_cast<uint32_t>(wrapLattice(c, period)); }

// Quintic blend weight: 0 at t = 0, 1 at t = 1, with zero first and second derivatives at both
// ends, so neighbouring lattice cells join without a visible crease.
inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the corner's offset with a gradient picked by four hash bits, written as two
// signed components. For g = 5, p is dx and q is dz, and bit 0 negates p, giving -dx + dz. Twelve
// directions exist; values 12 to 15 repeat four of them.
inline float cornerValue(uint32_t h, float dx, float dy, float dz) {
    const uint32_t g = h & 15u;
    const float p = g < 8 ? dx : dy;
    const float q = g < 4 ? dy : (g == 12 || g == 14 ? dx : dz);
    return ((g & 1u) ? -p : p) + ((g & 2u) ? -q : q);
}

float cloudVoxel(int x, int y, int z, int n) {
    const float inv = 1.0f / static_cast<float>(n);
    const float u = static_cast<float>(x) * inv, v = static_cast<float>(y) * inv, w = static_cast<float>(z) * inv;

    float fbm = 0;
    float amp = 0.5f;
    // Four octaves at 4, 8, 16 and 32 cells with amplitudes 0.5 down to 0.0625. Each passes its
    // own frequency as the period, so every octave repeats exactly once across the volume and
    // opposite faces match.
    for (int freq = 4; freq <= 32; freq *= 2, amp *= 0.5f) {
        const float f = static_cast<float>(freq);
        fbm += amp * gradNoise(u * f, v * f, w * f, freq);
    }
    // The weights add up to 1, which keeps W within 0 to 1. As in the octaves above, each scale
    // equals its period, so the cells tile too.
    const float W = 0.25f * worleyNoise(8 * u, 8 * v, 8 * w, 8) + 0.625f * worleyNoise(4 * u, 4 * v, 4 * w, 4) +
                    0.125f * worleyNoise(16 * u, 16 * v, 16 * w, 16);
    // Only the fractal noise that rises above 1 - W survives.
    const float s = clamp(((fbm + 1) * 0.5f - (1 - W)) / (W + 0.001f), 0, 1);
    // With s = 0.8 and W = 0.6 this is 0.1265 + 0.69 - 0.05 = 0.7665. Where both are 0 the sum is
    // -0.05, which the clamp turns into empty air.
    return clamp((s - W) * 0.6325f + W * 1.15f - 0.05f, 0, 1);
}

}  // namespace

float gradNoise(float px, float py, float pz, int period) {
    const float flx = std::floor(px), fly = std::floor(py), flz = std::floor(pz);
    const int ix = static_cast<int>(flx), iy = static_cast<int>(fly), iz = static_cast<int>(flz);
    const float fx = px - flx, fy = py - fly, fz = pz - flz;
    // Both ends of the cell are wrapped separately: with period 4, cell 3 has corners 3 and 0, so
    // the last cell shares its far corners with the first.
    const uint32_t X[2] = {wrapped(ix, period), wrapped(ix + 1, period)};
    const uint32_t Y[2] = {wrapped(iy, period), wrapped(iy + 1, period)};
    const uint32_t Z[2] = {wrapped(iz, period), wrapped(iz + 1, period)};
    float c[2][2][2];  // [z][y][x] corner offsets
    for (int cz = 0; cz < 2; ++cz)
        for (int by = 0; by < 2; ++by)
            for (int ax = 0; ax < 2; ++ax)
                c[cz][by][ax] = cornerValue(latticeHash(X[ax], Y[by], Z[cz]), fx - static_cast<float>(ax),
                                            fy - static_cast<float>(by), fz - static_cast<float>(cz));
    const float ux = fade(fx), uy = fade(fy), uz = fade(fz);
    const float x00 = lerp(c[0][0][0], c[0][0][1], ux), x10 = lerp(c[0][1][0], c[0][1][1], ux);
    const float x01 = lerp(c[1][0][0], c[1][0][1], ux), x11 = lerp(c[1][1][0], c[1][1][1], ux);
    return lerp(lerp(x00, x10, uy), lerp(x01, x11, uy), uz);
}

float worleyNoise(float px, float py, float pz, int period) {
    const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py)),
              cz = static_cast<int>(std::floor(pz));
    uint32_t X[3], Y[3], Z[3];
    for (int d = 0; d < 3; ++d) {
        X[d] = wrapped(cx + d - 1, period);
        Y[d] = wrapped(cy + d - 1, period);
        Z[d] = wrapped(cz + d - 1, period);
    }
    // Any start above 3 would do: the point in the centre cell is at most a squared distance of 3
    // away, so it always replaces this. Searching one cell each way is enough, since anything
    // farther lies at least 1 away and the return clamps that to 0.
    float m = 9;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The position uses the unwrapped cell while the hash uses the wrapped one, so
                // distances stay short across the seam yet the same point appears on both sides.
                const int x = cx + dx, y = cy + dy, z = cz + dz;
                const uint32_t h = latticeHash(X[dx + 1], Y[dy + 1], Z[dz + 1]);
                // Each offset is 10 bits of the hash scaled into [0, 1].
                const float fx = static_cast<float>(x) + static_cast<float>(h & 1023u) * 0.0009775171f;
                const float fy = static_cast<float>(y) + static_cast<float>((h >> 10) & 1023u) * 0.0009775171f;
                const float fz = static_cast<float>(z) + static_cast<float>((h >> 20) & 1023u) * 0.0009775171f;
                const float ex = fx - px, ey = fy - py, ez = fz - pz;
                m = std::min(m, ex * ex + ey * ey + ez * ez);
            }
        }
    }
    return 1 - std::min(std::sqrt(m), 1.0f);
}

void cloudNoise(const CloudSlab& slab) {
    const size_t n = static_cast<size_t>(slab.n);
    for (int z = slab.first; z < slab.end; ++z) {
        for (int y = 0; y < slab.n; ++y) {
            uint8_t* row = slab.voxels + n * (static_cast<size_t>(y) + n * static_cast<size_t>(z));
            for (int x = 0; x < slab.n; ++x) row[x] = static_cast<uint8_t>(cloudVoxel(x, y, z, slab.n) * 255.0f);
        }
    }
}

void cloudWorker(std::unique_ptr<CloudSlab> slab) { cloudNoise(*slab); }

int cloudThreadCount(unsigned hardwareThreads) {
    return hardwareThreads < 3 ? 2 : static_cast<int>(std::min(hardwareThreads, 4096u));
}

int cloudThreadCount() { return cloudThreadCount(std::thread::hardware_concurrency()); }

CloudVolume growCloudVolume(int threadCount) {
    const int n = kCloudN;
    const size_t total = static_cast<size_t>(n) * n * n;
    CloudVolume out;
    out.voxels.assign(total, 0);

    const int T = std::clamp(threadCount, 1, n);
    std::vector<std::thread> workers;
    // Reserved up front so that growing the vector cannot throw while threads run; destroying a
    // joinable thread ends the program.
    workers.reserve(static_cast<size_t>(T));
    for (int i = 0; i < T; ++i) {
        auto slab = std::make_unique<CloudSlab>();
        // Integer division shares out the remainder without gaps or overlap: 128 slices over 3
        // workers become 0 to 42, 42 to 85 and 85 to 128. Disjoint slices let the workers write
        // one buffer without locks.
        slab->first = i * n / T;
        slab->end = (i + 1) * n / T;
        slab->n = n;
        slab->voxels = out.voxels.data();
        // Taken before the move below, because after a failed start the moved-from pointer can no
        // longer be relied on.
        const CloudSlab inlineCopy = *slab;
        try {
            workers.emplace_back(cloudWorker, std::move(slab));
        } catch (const std::system_error&) {
            // No thread to spare: the slab is filled here, with the same bytes.
            cloudNoise(inlineCopy);
        }
    }
    // All slices must be finished before the histogram reads them, and out.voxels must not be
    // resized until then, as the workers hold a raw pointer into it.
    for (std::thread& t : workers) t.join();

    // Stretch so that about 2% of the voxels end up empty and 0.5% fully dense.
    size_t histogram[256] = {};
    for (uint8_t b : out.voxels) ++histogram[b];
    const size_t lowCount = total / 50, highCount = total * 995 / 1000;
    int lo = 0, hi = 255;
    size_t below = 0;
    // The running count never falls, so lo and hi each stop at the last value whose count is still
    // under its limit: 41943 and 2086666 of the 2097152 voxels. If value 0 alone reaches a limit,
    // the starting 0 or 255 stays.
    for (int v = 0; v < 256; ++v) {
        below += histogram[v];
        if (below < lowCount) lo = v;
        if (below < highCount) hi = v;
    }
    // The minimum of 1 avoids a division by zero when lo and hi coincide.
    const float scale = 1.0f / static_cast<float>(std::max(hi - lo, 1));
    size_t sum = 0, over128 = 0, over160 = 0;
    for (uint8_t& b : out.voxels) {
        // b - lo is signed, so darker voxels go negative and clamp to 0. With lo = 40 and hi =
        // 200, a byte of 120 becomes 127.5 and is stored as 127.
        const float stretched = clamp(static_cast<float>(b - lo) * 255.0f * scale, 0, 255);
        b = static_cast<uint8_t>(stretched);
        sum += b;
        over128 += b > 128;
        over160 += b > 160;
    }

    const double count = static_cast<double>(total);
    char line[160];
    std::snprintf(line, sizeof line, "noise mean %.3f >.5 %.3f >.63 %.3f", static_cast<double>(sum) / count / 255.0,
                  static_cast<double>(over128) / count, static_cast<double>(over160) / count);
    out.cloudStats = line;
    return out;
}
