// What pc98view costs: the compare that an unchanged device costs each frame, the redraw of
// one band (a blinking cursor), and the whole viewer on an X server of its own (1280 x 1024)
// at its default window size for five seconds (idle, with the cursor blinking, and with the
// palette fading a step every frame as a -K fade does), as the share of one core it used.
// ZRVL_BASELINE_VIEWER=PATH measures that viewer too, beside this build's.
#include "shown_state.h"

#include "host/device_file.h"
#include "support/process.h"
#include "support/x_display.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The CPU time of all of a process's threads so far, in nanoseconds (from the scheduler).
uint64_t cpu_nanoseconds(pid_t pid) {
    uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

// What the device does while the viewer is measured.
enum DeviceActivity { kLeftAlone, kCursorBlinking, kFading };

// Fades the palette a step each frame (56.42 Hz), down to black and up again, until told to stop.
void keep_fading(ScreenDevice& s, const std::atomic<bool>& stop) {
    const auto period = std::chrono::duration<double>(1.0 / kFramesPerSecond);
    auto due = std::chrono::steady_clock::now();
    for (int step = 0; !stop; ++step) {
        const int tone = std::abs(20 - step % 40);  // 20 steps down, 20 up
        for (int n = 0; n < kPaletteRegisters; ++n)
            palette_set_entry(s, n, static_cast<uint8_t>(n * tone / 20), static_cast<uint8_t>((15 - n) * tone / 20),
                              static_cast<uint8_t>(15 * tone / 20));
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(due);
    }
}

// A viewer's own CPU time over five seconds, as a share of a core; `shape` is its --aspect, or none.
void viewer_process(benchmark::State& state, DeviceActivity activity, const std::string& viewer, const char* shape) {
    XDisplay x;
    if (!x.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    TempDir dir;
    const std::string device = dir.file("screen");
    ScreenDevice* s = nullptr;
    if (const Status mapped = screen_device_map(device.c_str(), s); !mapped.ok()) {
        state.SkipWithError(mapped.error.c_str());
        return;
    }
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
        std::atomic<bool> stop = false;
        std::thread fader;
        if (activity == kFading) fader = std::thread(keep_fading, std::ref(*s), std::cref(stop));
        std::this_thread::sleep_for(std::chrono::seconds(1));  // past opening the window
        const uint64_t start = cpu_nanoseconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const uint64_t used = cpu_nanoseconds(pid) - start;
        stop = true;
        if (fader.joinable()) fader.join();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.counters["core_percent"] = 100.0 * static_cast<double>(used) / 5e9;
    }
    munmap(s, sizeof(ScreenDevice));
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
