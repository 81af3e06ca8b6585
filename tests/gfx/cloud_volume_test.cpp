#include "gfx/cloud_volume.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

uint8_t voxel(const CloudVolume& v, int x, int y, int z) {
    return v.voxels[static_cast<size_t>(x) + kCloudN * (static_cast<size_t>(y) + kCloudN * static_cast<size_t>(z))];
}

TEST(CloudVolume, ThreadCount) {
    EXPECT_EQ(cloudThreadCount(0u), 2);
    EXPECT_EQ(cloudThreadCount(1u), 2);
    EXPECT_EQ(cloudThreadCount(2u), 2);
    EXPECT_EQ(cloudThreadCount(3u), 3);
    EXPECT_EQ(cloudThreadCount(16u), 16);
    EXPECT_GE(cloudThreadCount(), 2);
}

TEST(CloudVolume, BytesDoNotDependOnThreadCount) {
    const CloudVolume a = growCloudVolume(2);
    ASSERT_EQ(a.voxels.size(), static_cast<size_t>(kCloudN) * kCloudN * kCloudN);
    const CloudVolume b = growCloudVolume(3), c = growCloudVolume(16);
    EXPECT_TRUE(a.voxels == b.voxels);
    EXPECT_TRUE(a.voxels == c.voxels);
    EXPECT_EQ(a.cloudStats, c.cloudStats);

    // The thread entry fills exactly its own slab, as a direct fill does.
    std::vector<uint8_t> direct(a.voxels.size()), worker(a.voxels.size());
    cloudNoise(CloudSlab{60, 62, kCloudN, direct.data()});
    cloudWorker(std::make_unique<CloudSlab>(CloudSlab{60, 62, kCloudN, worker.data()}));
    EXPECT_TRUE(direct == worker);
    const size_t slice = static_cast<size_t>(kCloudN) * kCloudN;
    size_t outside = 0, inside = 0;
    for (size_t i = 0; i < worker.size(); ++i) (i >= 60 * slice && i < 62 * slice ? inside : outside) += worker[i] != 0;
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(inside, 0u);
}

// One grown volume serves the checks of its contents: growing it is the slow part.
TEST(CloudVolume, StretchStatisticsAndTiling) {
    const CloudVolume v = growCloudVolume(2);

    // After the stretch few voxels are empty and some are fully dense.
    size_t zeros = 0, full = 0;
    for (uint8_t b : v.voxels) zeros += b == 0, full += b == 255;
    const double n = static_cast<double>(v.voxels.size());
    EXPECT_LT(zeros / n, 0.02);
    EXPECT_GT(full / n, 0.005);

    // The statistics line describes the stretched bytes.
    double mean = -1, a = -1, c = -1;
    char tail = 0;
    ASSERT_EQ(std::sscanf(v.cloudStats.c_str(), "noise mean %lf >.5 %lf >.63 %lf%c", &mean, &a, &c, &tail), 3)
        << v.cloudStats;
    size_t sum = 0, over128 = 0, over160 = 0;
    for (uint8_t b : v.voxels) sum += b, over128 += b > 128, over160 += b > 160;
    char expect[160];
    std::snprintf(expect, sizeof expect, "noise mean %.3f >.5 %.3f >.63 %.3f", sum / n / 255.0, over128 / n,
                  over160 / n);
    EXPECT_EQ(v.cloudStats, expect);
    for (double f : {mean, a, c}) EXPECT_TRUE(f >= 0 && f <= 1) << f;
    EXPECT_GE(a, c);

    // The seam between x = 127 and x = 0 is no rougher than the neighbours inside.
    double seam = 0, inner = 0;
    for (int z = 0; z < kCloudN; ++z) {
        for (int y = 0; y < kCloudN; ++y) {
            seam += std::abs(voxel(v, 0, y, z) - voxel(v, 127, y, z));
            inner += std::abs(voxel(v, 64, y, z) - voxel(v, 63, y, z));
        }
    }
    EXPECT_LT(seam, 1.5 * inner + 1);
}

TEST(CloudVolume, NoiseRepeatsWithItsPeriod) {
    for (int period : {4, 8, 16, 32}) {
        for (float p : {0.25f, 1.5f, 2.75f, 3.125f}) {
            const float q = p * 0.5f + 0.375f;
            EXPECT_FLOAT_EQ(gradNoise(p, q, 0.5f, period), gradNoise(p + period, q, 0.5f, period));
            EXPECT_FLOAT_EQ(gradNoise(p, q, 0.5f, period), gradNoise(p, q - period, 0.5f + period, period));
            EXPECT_NEAR(worleyNoise(p, q, 0.5f, period), worleyNoise(p + period, q, 0.5f, period), 1e-5f);
            EXPECT_NEAR(worleyNoise(p, q, 0.5f, period), worleyNoise(p, q, 0.5f - period, period), 1e-5f);
        }
    }
    // Gradient noise vanishes on the lattice; cellular noise stays within [0, 1].
    EXPECT_EQ(gradNoise(3, 1, 2, 4), 0.0f);
    for (float p = 0; p < 8; p += 0.37f) {
        const float w = worleyNoise(p, 2 * p, 0.5f * p, 8);
        EXPECT_TRUE(w >= 0 && w <= 1) << p;
    }
}

}  // namespace
