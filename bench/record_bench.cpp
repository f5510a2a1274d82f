// What pc98screen record costs: the whole recorder on a device left alone for five
// seconds, and while the palette fades a step every display frame (every frame then a
// whole new picture to write), as the share of one core it used, for a GIF and a WebP;
// and how large its GIFs
// are beside what gifsicle -O3 (Debian's, on PATH) makes of the same frames: the sample
// card's fade, MIXED.P's pictures, and a long run of every sample three times.
#include "screen_activity.h"

#include "support/device_dir.h"
#include "support/pty.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The recorder's CPU time over five seconds, as a share of a core, at the scale given,
// into a file of that name (a GIF or a WebP).
void recorder_process(benchmark::State& state, bool fading, const char* scale, const char* name = "out.gif") {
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
            const std::string recorder = bin_path("pc98screen"), out = dev.dir.file(name);
            execl(recorder.c_str(), recorder.c_str(), "record", out.c_str(), "--scale", scale, static_cast<char*>(nullptr));
            _exit(127);
        }
        state.counters["core_percent"] = core_percent_while(pid, *s, fading, SIGINT);
    }
}

void BM_RecordIdleScreen(benchmark::State& state) { recorder_process(state, false, "1"); }
void BM_RecordFade(benchmark::State& state) { recorder_process(state, true, "1"); }
void BM_RecordFadeAtScale2(benchmark::State& state) { recorder_process(state, true, "2"); }
void BM_RecordFadeAsWebp(benchmark::State& state) { recorder_process(state, true, "1", "out.webp"); }
void BM_RecordFadeAsWebpAtScale2(benchmark::State& state) { recorder_process(state, true, "2", "out.webp"); }
BENCHMARK(BM_RecordIdleScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFade)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFadeAtScale2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFadeAsWebp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordFadeAsWebpAtScale2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Records `zrvl -C -K0 FILES...`, each of its waits answered by a key 0.3 s after it
// began, then has gifsicle -O3 make the same frames as small as it can: both sizes, and
// ours as a share of its.
void recording_size(benchmark::State& state, const std::vector<std::string>& files) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    std::vector<std::string> args = {"record", "--run", "out.gif", "--", bin_path("zrvl"), "-C", "-K0"};
    for (const std::string& f : files) args.push_back(std::string(ZRVL_SOURCE_DIR) + "/samples/" + f);
    for (auto _ : state) {
        TerminalProgram recording;
        recording.start("pc98screen", args, dev.dir.path, {{"PC98_SCREEN", dev.device}});
        while (!recording.exited()) {
            if (!loader_waits(s)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            key_queue_put(s.keys, 'x');
        }
        if (recording.finish() != 0) {
            state.SkipWithError(("pc98screen record: " + recording.out()).c_str());
            return;
        }
        const ProcessResult o3 =
            run_process("/usr/bin/env", {"gifsicle", "-O3", dev.dir.file("out.gif"), "-o", dev.dir.file("o3.gif")}, {});
        if (o3.exit_code != 0) {
            state.SkipWithError("gifsicle -O3 failed (scripts/setup bench installs it)");
            return;
        }
        const double ours = static_cast<double>(read_file(dev.dir.file("out.gif")).size());
        const double theirs = static_cast<double>(read_file(dev.dir.file("o3.gif")).size());
        state.counters["bytes"] = ours;
        state.counters["gifsicle_O3_bytes"] = theirs;
        state.counters["share_of_gifsicle"] = ours / theirs;
    }
}

void BM_SizeOfTheCardsFade(benchmark::State& state) { recording_size(state, {"CARD.ZRV"}); }
void BM_SizeOfMixedP(benchmark::State& state) { recording_size(state, {"MIXED.P"}); }
void BM_SizeOfALongRun(benchmark::State& state) {
    std::vector<std::string> files;
    for (int round = 0; round < 3; ++round)
        for (const char* f : {"CARD.ZRV", "LANDSCAP.ZRV", "TILES.P", "MIXED.P"}) files.push_back(f);
    recording_size(state, files);
}
BENCHMARK(BM_SizeOfTheCardsFade)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SizeOfMixedP)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SizeOfALongRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
