// What pc98view costs: the compare that an unchanged device costs each frame, the redraw of
// one band (a blinking cursor), and the whole viewer on an X server of its own (1280 x 1024)
// at its default window size for five seconds (idle, with the cursor blinking, and with the
// palette fading a step every frame as a -K fade does), as the share of one core it used.
// ZRVL_BASELINE_VIEWER=PATH measures that viewer too, beside this build's.
#include "screen_activity.h"
#include "shown_state.h"

#include "support/device_dir.h"
#include "support/x_display.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kFramesPerSecond = 56.42;

// A device with a picture and a screenful of text, as after a run.
std::unique_ptr<ScreenDevice> busy_screen() {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    s->graphics_on = 1;
    for (int p = 0; p < kPlaneCount; ++p)
        for (int i = 0; i < kPlaneVisibleBytes; ++i) s->planes[p][i] = static_cast<uint8_t>(i * 7 + p);
    ConsoleParser parser{};
    for (int line = 0; line < 30; ++line) {
        const std::string text = "\"PICTURE" + std::to_string(line) + ".ZRV\"\nType     : zrv\n";
        text_screen_write(s->text, parser, text.data(), text.size());
    }
    return s;
}

// The compare of an unchanged device, each frame; the counter is the share of a core it
// takes at 56.42 frames a second.
void BM_UnchangedDeviceCompare(benchmark::State& state) {
    auto s = busy_screen();
    s->text.cursor_shown = 0;
    auto shown = std::make_unique<ShownState>();
    take_changes(*s, blink_phase(0), true, *shown);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(take_changes(*s, blink_phase(0), true, *shown));
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["core_percent"] = spent.count() / static_cast<double>(state.iterations()) * kFramesPerSecond * 100;
}
BENCHMARK(BM_UnchangedDeviceCompare)->Unit(benchmark::kMicrosecond);

// A cursor blink: the compare finds one band, which is drawn again.
void BM_CursorBlinkBand(benchmark::State& state) {
    auto s = busy_screen();
    auto shown = std::make_unique<ShownState>();
    const PictureLayers layers{.black_while_graphics_off = true, .text = nullptr, .blink = {}};
    std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    uint64_t frame = 0;
    for (auto _ : state) {
        frame += 32;
        const Bands bands = take_changes(*s, blink_phase(frame), true, *shown).bands;
        for (int row = 0; row < kTextRows; ++row)
            if (bands & (1u << row)) draw_text_rows(shown->screen, layers, row, row + 1, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_CursorBlinkBand)->Unit(benchmark::kMicrosecond);

// What the device does while the viewer is measured.
enum DeviceActivity { kLeftAlone, kCursorBlinking, kFading };

// A viewer's own CPU time over five seconds, as a share of a core; `shape` is its --aspect, or none.
void viewer_process(benchmark::State& state, DeviceActivity activity, const std::string& viewer, const char* shape) {
    XDisplay x;
    if (!x.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    DeviceDir dev;
    ScreenDevice* s = &dev.screen();
    const std::string& device = dev.device;
    auto picture = busy_screen();
    std::memcpy(s->planes, picture->planes, sizeof s->planes);
    s->text = picture->text;
    s->graphics_on = 1;
    s->text.cursor_shown = activity == kCursorBlinking;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", x.name().c_str(), 1);
            setenv("PC98_SCREEN", device.c_str(), 1);
            if (shape) execl(viewer.c_str(), viewer.c_str(), "--aspect", shape, static_cast<char*>(nullptr));
            else execl(viewer.c_str(), viewer.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        x.find_window("^pc98view: ");
        state.counters["core_percent"] = core_percent_while(pid, *s, activity == kFading, SIGTERM);
    }
}

void BM_Viewer(benchmark::State& state, DeviceActivity activity, const std::string& viewer, const char* shape) {
    viewer_process(state, activity, viewer, shape);
}

}  // namespace

int main(int argc, char** argv) {
    struct Run {
        const char* name;
        DeviceActivity activity;
    };
    const Run runs[] = {{"Idle", kLeftAlone}, {"IdleCursorBlinking", kCursorBlinking}, {"Fading", kFading}};
    std::vector<std::pair<std::string, std::string>> viewers = {{"BM_Viewer", bin_path("pc98view")}};
    if (const char* baseline = std::getenv("ZRVL_BASELINE_VIEWER"); baseline && *baseline)
        viewers.push_back({"BM_BaselineViewer", baseline});
    for (const Run& run : runs)
        for (const auto& [prefix, viewer] : viewers)
            benchmark::RegisterBenchmark((prefix + run.name).c_str(), BM_Viewer, run.activity, viewer, nullptr)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    // This build in the 4:3 stretch (1280 x 960), the window size the viewer opened at before.
    benchmark::RegisterBenchmark("BM_ViewerFadingIn43", BM_Viewer, kFading, bin_path("pc98view"), "4:3")
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
