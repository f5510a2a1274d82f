// The tools that write many files, each run as a program beside its baseline, the two in
// turn so that both meet the same load on the machine:
//
// UnpackSmallPictures: zrvunpack of a .P of 5,000 8 x 8 pictures (15,001 files written)
//   beside the same run with file syncs skipped (eatmydata): the cost of making the
//   outputs durable once per run.
// PackFullScreens: zrvpack of 50 full-screen PNGs beside the same run with malloc's
//   trimming off (MALLOC_TRIM_THRESHOLD_): the cost of the heap's churn; and its peak memory.
// PackPeakMemory: zrvpack of 50 to 5,000 small PNGs: its peak memory, which should not
//   grow with the number of inputs.
// UnpackPeakMemory: zrvunpack of a 128 MB .P of 1,000 full-screen beta pictures: its peak
//   memory beside the input's size.
// SheetPeakMemory: zrvunpack --sheet of the 500 to 5,000 stops of a .P of small pictures:
//   its peak memory, which should not grow with the number of screens on the sheet.
// UnpackFolder: zrvunpack --screens, --info --json and plain unpacking of a folder of
//   2,000 or 20,000 .ZRV files with -j 1, 2, 4 and the default (every core the process
//   may use): the time, and how many times faster than -j 1 (of the same mode and folder),
//   beside the N it is given, with the CPU time of all its threads (the work, which more
//   jobs should not make more of) and its peak memory; and the default on two cores
//   (taskset, the last two this process may use: the first ones take the machine's
//   interrupts and, on a shared machine, most of the other work) beside -j 1 there.
//
// The inputs are made once in a temporary directory and removed at the end.
#include "scratch_dir.h"

#include "encode/picture_pack.h"
#include "png/png_io.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sched.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The temporary directory of the inputs and outputs.
Scratch& scratch() {
    static Scratch s("tools_bench");
    return s;
}

// A program beside this benchmark.
std::string beside(const std::string& program) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / program).string();
}

// What one run of a program took.
struct RunResult {
    int exit_code = -1;
    double seconds = 0;
    double peak_mb = 0;  // its largest resident set
    double cpu_seconds = 0;  // its user and system time, on every core
};

// Runs the program with the arguments in the scratch directory, the variables set on top
// of the environment, standard input and output on /dev/null.
RunResult run_program(const std::vector<std::string>& command, const std::vector<std::string>& variables = {}) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, scratch().root.c_str());
    RunResult result;
    const auto start = Clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.exit_code = WEXITSTATUS(status);
    result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

// A picture of the given size at byte column x0, line y0, in 16 colours with runs and dither.
PackPicture make_picture(int width, int height, int x0, int y0, uint32_t seed, PackKind kind) {
    PackPicture p;
    p.name = "picture " + std::to_string(seed);
    p.kind = kind;
    p.image.width = width;
    p.image.height = height;
    for (int n = 0; n < 16; ++n) p.image.colors.push_back({uint8_t(n * 17), uint8_t(255 - n * 17), uint8_t(n * 85 % 256)});
    p.image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < p.image.pixels.size(); ++i) {
        const size_t x = i % width, y = i / width;
        p.image.pixels[i] = static_cast<uint8_t>(((x + y) & 1 ? 5 : 10) * ((y / 16 + seed) % 3 == 0) +
                                                 ((x / 24 + y / 12 + seed) % 16) * ((y / 16 + seed) % 3 != 0));
    }
    p.x0 = x0;
    p.y0 = y0;
    return p;
}

// Makes inputs in a child process. A program spawned later starts from this process's
// memory (a spawn's exec keeps its largest resident set as the child's), so the inputs'
// memory must never be this process's.
void make_in_child(const std::function<void()>& make) {
    scratch();  // made here, so that the child's files land in this process's directory
    const pid_t pid = fork();
    if (pid == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// Writes the pictures, planned and packed, as the file `name` in the scratch directory.
void write_picture_file(const std::string& name, std::vector<PackPicture> pictures) {
    if (!plan_pictures(pictures).ok()) std::abort();
    const std::vector<uint8_t> bytes = pack_pictures(pictures);
    std::ofstream(scratch().root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
}

// SMALL.P: 5,000 8 x 8 pictures without palette, somewhere on the screen.
const std::string& small_pictures_file() {
    static const std::string name = [] {
        make_in_child([] {
            std::vector<PackPicture> pictures;
            for (int i = 0; i < 5000; ++i)
                pictures.push_back(
                    make_picture(8, 8, i * 7 % 80, i * 13 % 392, static_cast<uint32_t>(i), PackKind::zrv_nopal));
            write_picture_file("SMALL.P", std::move(pictures));
        });
        return std::string("SMALL.P");
    }();
    return name;
}

// LARGE.P: 1,000 full-screen beta pictures, 128 MB.
const std::string& large_file() {
    static const std::string name = [] {
        make_in_child([] {
            std::vector<PackPicture> pictures;
            for (int i = 0; i < 1000; ++i)
                pictures.push_back(make_picture(640, 400, 0, 0, static_cast<uint32_t>(i % 7), PackKind::beta));
            write_picture_file("LARGE.P", std::move(pictures));
        });
        return std::string("LARGE.P");
    }();
    return name;
}

// STOPS-N.P: N 8 x 8 pictures without palette, somewhere on the screen.
std::string stops_file(int count) {
    const std::string name = "STOPS-" + std::to_string(count) + ".P";
    if (!fs::exists(scratch().root / name))
        make_in_child([&] {
            std::vector<PackPicture> pictures;
            for (int i = 0; i < count; ++i)
                pictures.push_back(
                    make_picture(8, 8, i * 7 % 80, i * 13 % 392, static_cast<uint32_t>(i), PackKind::zrv_nopal));
            write_picture_file(name, std::move(pictures));
        });
    return name;
}

// `count` PNGs of width x height in a folder of their own: their names.
std::vector<std::string> pngs(int count, int width, int height) {
    const std::string folder = "png-" + std::to_string(count) + "-" + std::to_string(width);
    fs::create_directories(scratch().root / folder);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(folder + "/" + std::to_string(i) + ".png");
    if (!fs::exists(scratch().root / names.back()))
        make_in_child([&] {
            for (int i = 0; i < count; ++i) {
                const PackPicture p = make_picture(width, height, 0, 0, static_cast<uint32_t>(i), PackKind::zrv);
                if (!write_indexed_png((scratch().root / names[i]).string(), p.image, FileSync::kNone).ok()) std::abort();
            }
        });
    return names;
}

// folder-N: N .ZRV files of one picture each, 64 pictures of many sizes in turn (about 12 KB
// a file, as the game's files are), each file its own copy.
std::string folder(int count) {
    const std::string name = "folder-" + std::to_string(count);
    if (fs::exists(scratch().root / name)) return name;
    make_in_child([&] {
        const fs::path dir = scratch().root / name;
        fs::create_directories(dir);
        for (int i = 0; i < 64; ++i) {
            const int width = 80 + i % 5 * 64, height = 64 + i % 7 * 48;
            const PackPicture p =
                make_picture(width, height, (640 - width) / 16, (400 - height) / 2, static_cast<uint32_t>(i), PackKind::zrv);
            write_picture_file(name + "/SEED" + std::to_string(i) + ".ZRV", {p});
        }
        for (int i = 0; i < count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "F%05d.ZRV", i);
            fs::copy_file(dir / ("SEED" + std::to_string(i % 64) + ".ZRV"), dir / file);
        }
        for (int i = 0; i < 64; ++i) fs::remove(dir / ("SEED" + std::to_string(i) + ".ZRV"));
    });
    return name;
}

// Runs `run` and then `baseline` once an iteration, each by the wall clock: the run's
// time is the result, the baseline's stands beside it with the ratio of the two.
template <class Run, class Baseline>
void beside_baseline(benchmark::State& bench, Run run, Baseline baseline, const char* baseline_name) {
    double run_seconds = 0, baseline_seconds = 0, peak = 0;
    for (auto _ : bench) {
        const RunResult a = run(), b = baseline();
        if (a.exit_code != 0 || b.exit_code != 0) {
            bench.SkipWithError("a run failed");
            return;
        }
        run_seconds += a.seconds, baseline_seconds += b.seconds;
        peak = std::max(peak, a.peak_mb);
        bench.SetIterationTime(a.seconds);
    }
    bench.counters[std::string(baseline_name) + "_ms"] =
        benchmark::Counter(baseline_seconds * 1e3, benchmark::Counter::kAvgIterations);
    bench.counters[std::string("per_") + baseline_name] = baseline_seconds > 0 ? run_seconds / baseline_seconds : 0;
    bench.counters["peak_mb"] = peak;
}

void BM_UnpackSmallPictures(benchmark::State& bench) {
    const std::string file = small_pictures_file();
    const std::vector<std::string> unpack = {beside("zrvunpack"), "-q", "-o", "small-out", file};
    std::vector<std::string> unsynced = {"/usr/bin/eatmydata"};
    unsynced.insert(unsynced.end(), unpack.begin(), unpack.end());
    if (!fs::exists(unsynced[0])) return bench.SkipWithError("eatmydata is not installed (scripts/setup)");
    beside_baseline(bench, [&] { return run_program(unpack); }, [&] { return run_program(unsynced); }, "syncs_skipped");
    bench.SetItemsProcessed(bench.iterations() * 5000);
}

void BM_PackFullScreens(benchmark::State& bench) {
    std::vector<std::string> pack = {beside("zrvpack")};
    for (const std::string& name : pngs(50, 640, 400)) pack.push_back(name);
    pack.insert(pack.end(), {"-o", "FULL.P"});
    beside_baseline(
        bench, [&] { return run_program(pack); },
        [&] { return run_program(pack, {"MALLOC_TRIM_THRESHOLD_=4294967295"}); }, "trimming_off");
    bench.SetItemsProcessed(bench.iterations() * 50);
}

void BM_PackPeakMemory(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    std::vector<std::string> pack = {beside("zrvpack"), "--at=0,0"};
    for (const std::string& name : pngs(count, 160, 96)) pack.push_back(name);
    pack.insert(pack.end(), {"-o", "MANY.P"});
    double peak = 0;
    for (auto _ : bench) {
        const RunResult r = run_program(pack);
        if (r.exit_code != 0) return bench.SkipWithError("zrvpack failed");
        peak = std::max(peak, r.peak_mb);
        bench.SetIterationTime(r.seconds);
    }
    bench.counters["peak_mb"] = peak;
    bench.SetItemsProcessed(bench.iterations() * count);
}

void BM_UnpackPeakMemory(benchmark::State& bench) {
    const std::string file = large_file();
    const double input_mb = static_cast<double>(fs::file_size(scratch().root / file)) / (1024.0 * 1024.0);
    double peak = 0;
    for (auto _ : bench) {
        const RunResult r = run_program({beside("zrvunpack"), "-q", "-o", "large-out", file});
        if (r.exit_code != 0) return bench.SkipWithError("zrvunpack failed");
        peak = std::max(peak, r.peak_mb);
        bench.SetIterationTime(r.seconds);
    }
    bench.counters["input_mb"] = input_mb;
    bench.counters["peak_mb"] = peak;
    bench.counters["peak_per_input"] = peak / input_mb;
}

void BM_SheetPeakMemory(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::string file = stops_file(count);
    double peak = 0;
    for (auto _ : bench) {
        const RunResult r = run_program({beside("zrvunpack"), "-q", "--stops", "--sheet=sheet.png", file});
        if (r.exit_code != 0) return bench.SkipWithError("zrvunpack --sheet failed");
        peak = std::max(peak, r.peak_mb);
        bench.SetIterationTime(r.seconds);
    }
    bench.counters["peak_mb"] = peak;
    bench.SetItemsProcessed(bench.iterations() * count);
}

// The modes of UnpackFolder, by its first argument.
const std::vector<std::vector<std::string>> kFolderModes = {{"--screens", "-o", "folder-out"},
                                                             {"--info", "--json"},
                                                             {"-o", "folder-out"}};
const char* const kFolderModeNames[] = {"screens", "info_json", "pictures"};

// Arguments: the mode, the number of files, the jobs (0: the default, every core; -2: the
// default on two cores, beside -j 1 on them).
void BM_UnpackFolder(benchmark::State& bench) {
    const int mode = static_cast<int>(bench.range(0)), count = static_cast<int>(bench.range(1));
    const int jobs = static_cast<int>(bench.range(2));
    const std::string files = folder(count) + "/*";
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) usable.push_back(cpu);
    if (jobs == -2 && usable.size() < 2) return bench.SkipWithError("fewer than two cores");
    const std::string two = jobs == -2 ? std::to_string(usable[usable.size() - 2]) + "," + std::to_string(usable.back()) : "";
    auto command = [&](int j) {
        std::vector<std::string> c;
        if (jobs == -2) c = {"/usr/bin/taskset", "-c", two};
        c.insert(c.end(), {beside("zrvunpack"), "-q"});
        if (j > 0) c.push_back("-j" + std::to_string(j));
        c.insert(c.end(), kFolderModes[mode].begin(), kFolderModes[mode].end());
        c.push_back(files);
        return c;
    };
    auto run = [&](int j) {
        fs::remove_all(scratch().root / "folder-out");
        return run_program(command(j));
    };
    // -j 1 of each mode and folder, measured by its own row first, for the rows after it.
    static std::map<std::pair<int, int>, double> one_job;
    double seconds = 0, baseline = 0, cpu = 0, peak = 0;
    for (auto _ : bench) {
        const RunResult r = run(jobs == -2 ? 0 : jobs);
        if (r.exit_code != 0) return bench.SkipWithError("zrvunpack failed");
        seconds += r.seconds, cpu += r.cpu_seconds;
        peak = std::max(peak, r.peak_mb);
        bench.SetIterationTime(r.seconds);
        if (jobs == -2) {
            const RunResult b = run(1);
            if (b.exit_code != 0) return bench.SkipWithError("zrvunpack -j1 failed");
            baseline += b.seconds;
        }
    }
    seconds /= static_cast<double>(bench.iterations());
    if (jobs == 1) one_job[{mode, count}] = seconds;
    if (jobs == -2) baseline /= static_cast<double>(bench.iterations());
    else if (one_job.count({mode, count})) baseline = one_job[{mode, count}];
    bench.counters["jobs"] = jobs > 0 ? jobs : jobs == 0 ? cores : 2;
    if (baseline > 0) bench.counters["times_one_job"] = baseline / seconds;
    bench.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    bench.counters["peak_mb"] = peak;
    bench.SetLabel(kFolderModeNames[mode]);
    bench.SetItemsProcessed(bench.iterations() * count);
}

void folder_rows(benchmark::internal::Benchmark* b) {
    for (int mode = 0; mode < 3; ++mode)
        for (int count : {2000, 20000}) {
            if (mode == 2 && count == 20000) continue;  // 80,000 files written: the screens say it
            for (int jobs : {1, 2, 4, 8, 0, -2}) b->Args({mode, count, jobs});
        }
}

}  // namespace

BENCHMARK(BM_UnpackSmallPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PackFullScreens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackPeakMemory)->Arg(50)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnpackPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetPeakMemory)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnpackFolder)->Apply(folder_rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
