// What pc98screen record costs: the whole recorder on a device left alone for five
// seconds, and while the palette fades a step every display frame (every frame then a
// whole new picture to write), as the share of one core it used.
#include "screen_activity.h"

#include "support/device_dir.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The recorder's CPU time over five seconds, as a share of a core, at the scale given.
void recorder_process(benchmark::State& state, bool fading, const char* scale) {
    DeviceDir dev;
    ScreenDevice* s = &dev.screen();
    const std::string& device = dev.device;
    s->graphics_on = 1;
    for (int p = 0; p < kPlaneCount; ++p)
        for (int i = 0; i < kPlaneVisibleBytes; ++i) s->planes[p][i] = static_cast<uint8_t>(i * 7 + p);
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("PC98_SCREEN", device.c_str(), 1);
            const std::string recorder = bin_path("pc98screen"), out = dev.dir.file("out.gif");
            execl(recorder.c_str(), recorder.c_str(), "record", out.c_str(), "--scale", scale, static_cast<char*>(nullptr));
            _exit(127);
        }
        state.counters["core_percent"] = core_percent_while(pid, *s, fading, SIGINT);
    }
}

void BM_RecordIdleScreen(benchmark::State& state) { recorder_process(state, false, "1"); }
void BM_RecordFade(benchmark::State& state) { recorder_process(state, true, "1"); }
void BM_RecordFadeAtScale2(benchmark::State& state) { recorder_process(state, true, "2"); }
BENCHMARK(BM_RecordIdleScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFade)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFadeAtScale2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
