// The tileable 128^3 cloud noise volume: Perlin fractal noise shaped by Worley noise, grown
// on worker threads at start-up and stretched to the full byte range. Every voxel is a pure
// function of its coordinates, so the bytes are the same on every run, machine and thread
// count. No GPU work happens here: the renderer uploads the voxels as they are.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kCloudN = 128;

// One worker's share: the z-slices first <= z < end of the n^3 buffer (x fastest, then y).
struct CloudSlab {
    int first = 0;
    int end = 0;
    int n = kCloudN;
    uint8_t* voxels = nullptr;
};

// The grown volume. voxels is the initial data of the renderer's cloudVolume texture
// (128 x 128 x 128, one 8-bit unorm channel, row pitch 128, slice pitch 16384); cloudStats is
// the statistics line that start-up writes to startup.log after "clouds ok".
struct CloudVolume {
    std::vector<uint8_t> voxels;
    std::string cloudStats;
};

// Improved Perlin gradient noise and cellular noise, both repeating every `period` units.
float gradNoise(float px, float py, float pz, int period);
float worleyNoise(float px, float py, float pz, int period);

// Fills the voxels of the slab's z-slices.
void cloudNoise(const CloudSlab& slab);
// Thread entry: fills its slab, then releases the work item.
void cloudWorker(std::unique_ptr<CloudSlab> slab);

// Worker threads for a machine that reports hardwareThreads (0 when unknown): that many, but
// 2 when it reports fewer than 3.
int cloudThreadCount(unsigned hardwareThreads);
// The thread count for this machine.
int cloudThreadCount();

// Grows, stretches and measures the volume on threadCount workers (at least 1, at most one
// per z-slice). A worker that cannot be started has its slab filled on the calling thread.
CloudVolume growCloudVolume(int threadCount);
