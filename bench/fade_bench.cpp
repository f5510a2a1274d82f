// The closing fade from 100 to 0 with the real vertical sync: 20 syncs, about 354 ms.
#include "host/vsync_clock.h"
#include "palette/output.h"
#include "palette/presets.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_FadeHundredToZero(benchmark::State& bench) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    Settings settings;
    settings.tone = 100;
    settings.fade_tone = 0;
    // Each step as the loader shows it: the wait, then the registers.
    const auto show = [](void* screen, const Palette& step) {
        wait_vsync();
        write_palette_registers(*static_cast<ScreenDevice*>(screen), step);
    };
    for (auto _ : bench) {
        palette_fade(settings, preset_palettes[2], show, s.get());
        benchmark::DoNotOptimize(s->palette);
    }
}
BENCHMARK(BM_FadeHundredToZero)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
