// What pc98view costs: the compare that an unchanged device costs each frame, the redraw of
// one band (a blinking cursor), and the whole viewer on an X server of its own for five
// seconds (idle, and with the cursor blinking), as the share of one core it used.
#include "shown_state.h"

#include "host/device_file.h"
#include "support/process.h"
#include "support/x_display.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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
    take_changes(*s, blink_phase(0), *shown);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(take_changes(*s, blink_phase(0), *shown));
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
        const Bands bands = take_changes(*s, blink_phase(frame), *shown);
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

// The viewer's own CPU time over five seconds on a device left alone, as a share of a core.
void viewer_process(benchmark::State& state, bool cursor) {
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
    s->text.cursor_shown = cursor;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", x.name().c_str(), 1);
            setenv("PC98_SCREEN", device.c_str(), 1);
            const std::string viewer = bin_path("pc98view");
            execl(viewer.c_str(), viewer.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        x.find_window("^pc98view: ");
        std::this_thread::sleep_for(std::chrono::seconds(1));  // past opening the window
        const uint64_t start = cpu_nanoseconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const uint64_t used = cpu_nanoseconds(pid) - start;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.counters["core_percent"] = 100.0 * static_cast<double>(used) / 5e9;
    }
    munmap(s, sizeof(ScreenDevice));
}

void BM_ViewerIdle(benchmark::State& state) { viewer_process(state, false); }
void BM_ViewerIdleCursorBlinking(benchmark::State& state) { viewer_process(state, true); }
BENCHMARK(BM_ViewerIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ViewerIdleCursorBlinking)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
