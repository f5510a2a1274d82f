// Vertical sync pacing: 20 waits take 20 frames of 1/56.42 s, about 354 ms.
#include "host/vsync_clock.h"

#include <benchmark/benchmark.h>

static void BM_TwentyVsyncWaits(benchmark::State& bench) {
    wait_vsync();  // start each run aligned to a blanking interval
    for (auto _ : bench) {
        for (int i = 0; i < 20; ++i) wait_vsync();
    }
}
BENCHMARK(BM_TwentyVsyncWaits)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
