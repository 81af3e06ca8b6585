// The 3-D frame on Mesa's software GL at 640 x 360, for graphics presets 0, 2 and 3 (the
// first with soft shadows): the real sky and cloud volume over a synthetic scene (ground, 200
// instanced boxes, 8 skinned figures),
// Frostbite Circuit's daytime light. Each iteration is one finished frame (render, present,
// glFinish). Counters: the GPU time of every pass from the renderer's own timestamp ring, and
// the processor time of Gfx::render on the calling thread (the rasteriser's threads excluded).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/frame_bench_kit.h"
#include "gfx/frame_stats.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/box_scene.h"
#include "tests/gfx/offscreen_gfx.h"

namespace {

void buildScene(Gfx& g) {
    g.resetLevel();
    Material snow;
    snow.flags = F_SNOW;
    snow.base = {0.86f, 0.9f, 0.96f, 1};
    BoxMesh ground = groundMesh(400, 32);
    g.staticItems.push_back(itemOf(g, g.addMesh(ground.vertices, ground.indices), snow));

    BoxMesh box;
    appendBox(box, {0, 1, 0}, {1, 1, 1});
    int boxMesh = g.addMesh(box.vertices, box.indices);
    std::vector<Inst> rows;
    for (int i = 0; i < 200; ++i) {
        float x = float(i % 20 - 10) * 7.0f + 3.0f, z = -12.0f - float(i / 20) * 11.0f;
        float s = 0.6f + 0.1f * float(i % 5);
        Inst r;
        r.r0 = {s, 0, 0, x};
        r.r1 = {0, s, 0, 0};
        r.r2 = {0, 0, s, z};
        r.color = {0.5f + 0.05f * float(i % 7), 0.45f, 0.4f, 1};
        rows.push_back(r);
    }
    Material painted;
    painted.flags = F_PIGMENT;
    g.addInstances(boxMesh, painted, rows, 1);
    g.uploadInstances();

    // Eight figures: a closed body of 2400 triangles, its lower half on joint 0 and its upper
    // half on joint 1.
    BoxMesh figure;
    appendBox(figure, {0, 1, 0}, {0.45f, 1, 0.9f}, 0, 10, true);
    int figureMesh = g.addMesh(figure.vertices, figure.indices);
    for (int i = 0; i < 8; ++i) {
        Material paint;
        paint.base = {0.8f, 0.1f + 0.1f * float(i), 0.1f, 1};
        paint.metalness = 0.6f;
        paint.roughness = 0.35f;
        paint.clearcoat = 1;
        paint.clearcoatRoughness = 0.1f;
        DrawItem it = itemOf(g, figureMesh, paint);
        it.boneOffset = 2 * i;
        it.centre = {float(i) * 1.6f - 5.6f, 2, -6.0f - float(i % 3)};
        it.radius = 3;
        g.frameItems.push_back(it);
        Mat4 base = Mat4::fromTRS(it.centre + Vec3{0, -2, 0}, Quat{}, {1, 1, 1});
        g.bones.push_back(base);
        g.bones.push_back(base.mul(Mat4::fromTRS({0, 0, 0}, Quat::fromAxisAngle({0, 1, 0}, 0.3f), {1, 1, 1})));
    }
    g.setCamera({0, 1.7f, 6}, {0, 1.2f, -20}, {0, 1, 0}, 62 * 0.0174532942f, 0.08f);
}

Gfx* benchGfx() {
    static Gfx* gfx = [] {
        std::string err;
        Gfx* g = newOffscreenGfx(err);
        if (!g) return static_cast<Gfx*>(nullptr);
        g->onClientResize(640, 360);
        if (!g->loadSky("assets/alps_field_4k.hdr", err)) return static_cast<Gfx*>(nullptr);
        g->growClouds();
        // Frostbite Circuit by day: a winter track under the overcast snow sky.
        g->winter = 1;
        g->daySky = 1;
        g->sunIntensity = 3.0f * 0.38f;
        g->exposure = 1.15f;
        g->fogDensity = 1.35f / 9000.0f;
        g->cloudCoverage = 0.86f;
        buildScene(*g);
        return g;
    }();
    return gfx;
}

void BM_Frame(benchmark::State& state) {
    Gfx* g = benchGfx();
    if (!g) {
        state.SkipWithError("no renderer (needs SDL's offscreen driver and the embedded sky)");
        return;
    }
    applyBenchPreset(*g, int(state.range(0)));
    for (int k = 0; k < 40; ++k) finishedFrame(*g);  // the timestamp ring and its averages settle

    double cpuMs = 0;
    for (auto _ : state) {
        double t0 = threadCpuMs();
        g->render();
        cpuMs += threadCpuMs() - t0;
        g->present();
        glFinish();
    }
    double n = double(state.iterations());
    state.counters["render_cpu_ms"] = cpuMs / n;
    float sum = 0;
    for (int k = 0; k < kFrameSections; ++k) {
        state.counters[kFrameSectionNames[k]] = g->gpuSectionMs[k];
        sum += g->gpuSectionMs[k];
    }
    state.counters["gpu_sum"] = sum;
    state.SetLabel(std::to_string(g->renderW) + "x" + std::to_string(g->renderH));
}
BENCHMARK(BM_Frame)->ArgName("preset")->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3.0);

}  // namespace
