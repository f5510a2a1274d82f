// Loading and walking picture files: cost per byte over one large file of many pictures,
// and cost per file over a wildcard of many small files, each at several sizes so that
// Google Benchmark's complexity fit shows whether the cost grows linearly.
//
// LoadMixedFile: one .ZRV of small zrv pictures (with and without palette), beta pictures
// and stray bytes between them, 100 to 800 KiB, read whole and shown by the per-image loop.
// LoadTileFile: the same sizes as a file of headerless 7,168-byte tiles.
// FindFiles: dos_find_files("*.ZRV") over 1,000 to 10,000 files.
// ZrvlRun: a whole zrvl run over "<dir>/*.ZRV", the loader beside this benchmark.
// HoldBetaFile: a file of full-screen beta pictures of 0.64 to 128 MB, held as zrvl holds
// it (mapped) and shown, beside the same file read into a block.
// The whole-program cases run each beside its baseline, in turn (run_beside):
// ZrvlRunUnquoted: the same files named one by one, as a shell hands over <dir>/*.ZRV,
// beside the quoted pattern.
// ZrvlClear: -C over 1,000 files, beside the run without it.
// ZrvlOneName: one name without a wildcard in a directory of 10,000 files, beside one in a
// directory of one file.
// ZrvlPaletteFile: -R on a .P file of 1,000 pictures in one palette, beside the run without it.
// ZrvlLargeFile: zrvl on the beta files of HoldBetaFile, beside cat of the same file.
// StartUp: a whole zrvl run on one full-screen ZRV file beside cat of the same file.
//
// The files are made once in a temporary directory and removed at the end.
#include "scratch_dir.h"

#include "base/picture_format.h"
#include "base/settings.h"
#include "encode/zrv_encode.h"
#include "host/dos_find.h"
#include "host/file_buffer.h"
#include "host/input_file.h"
#include "load/buffer_block.h"
#include "load/picture_loop.h"
#include "pc98/screen.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTileBytes = 14 * 128 * 4;

// A small deterministic generator, so every run measures the same files.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

// Appends a 16-bit little-endian field.
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A ZRV body that covers exactly `total` walk positions with a mix of literal runs,
// fills, pair patterns and plane copies.
void put_zrv_body(std::vector<uint8_t>& out, int total, Lcg& rng) {
    while (total > 0) {
        const int kind = static_cast<int>(rng.next(4));
        int count = 2 + static_cast<int>(rng.next(40));
        if (count > total) count = total;
        if (count == 1 || kind == 0) {
            zrv_put_command(out, kZrvLiterals, count);
            for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(rng.next(256)));
        } else if (kind == 1) {
            zrv_put_command(out, kZrvFill, count);
            out.push_back(static_cast<uint8_t>(rng.next(256)));
        } else if (kind == 2) {
            count /= 2;  // each unit writes a pair
            zrv_put_command(out, static_cast<uint8_t>(kZrvFirstPair + rng.next(5)), count);
            count *= 2;
        } else {
            zrv_put_command(out, rng.next(2) ? kZrvCopyPlane1 : kZrvInvertPlane1, count);
        }
        total -= count;
    }
}

// A zrv picture of width columns x height lines at (x0, y0), with or without palette.
void put_zrv_picture_at(std::vector<uint8_t>& out, bool with_palette, int x0, int y0, int width, int height,
                        Lcg& rng) {
    out.insert(out.end(), {'z', 'r', 'v', 0, 0, 0});
    put16(out, with_palette ? 2 : 0);
    put16(out, x0);
    put16(out, y0);
    put16(out, width);
    put16(out, height);
    out.insert(out.end(), 4, 0);
    if (with_palette)
        for (int i = 0; i < 48; ++i) out.push_back(static_cast<uint8_t>(rng.next(16)));
    put_zrv_body(out, width * 4 * height, rng);
}

// A zrv picture of 4 columns x 64 lines somewhere on screen, with or without palette.
void put_zrv_picture(std::vector<uint8_t>& out, bool with_palette, Lcg& rng) {
    const int width = 4, height = 64;
    const int x0 = static_cast<int>(rng.next(80 - width));
    const int y0 = static_cast<int>(rng.next(400 - height));
    put_zrv_picture_at(out, with_palette, x0, y0, width, height, rng);
}

// A beta picture of 4 columns x 32 lines somewhere on screen.
void put_beta_picture(std::vector<uint8_t>& out, Lcg& rng) {
    const int width = 4, height = 32;
    out.insert(out.end(), {'b', 'e', 't', 'a'});
    put16(out, static_cast<int>(rng.next(80 - width)));
    put16(out, static_cast<int>(rng.next(400 - height)));
    put16(out, width);
    put16(out, height);
    out.insert(out.end(), 20, 0);
    for (int i = 0; i < width * 4 * height; ++i) out.push_back(static_cast<uint8_t>(rng.next(256)));
}

// A beta picture of the whole screen.
void put_full_screen_beta(std::vector<uint8_t>& out, Lcg& rng) {
    out.insert(out.end(), {'b', 'e', 't', 'a'});
    put16(out, 0);
    put16(out, 0);
    put16(out, 80);
    put16(out, 400);
    out.insert(out.end(), 20, 0);
    for (int i = 0; i < kPlaneCount * kPlaneVisibleBytes; ++i) out.push_back(static_cast<uint8_t>(rng.next(256)));
}

// Header pictures in turn, with two stray bytes after every third group, until `size` bytes.
std::vector<uint8_t> make_mixed_file(size_t size) {
    std::vector<uint8_t> out;
    Lcg rng;
    for (int group = 0; out.size() < size; ++group) {
        put_zrv_picture(out, false, rng);
        put_zrv_picture(out, true, rng);
        put_beta_picture(out, rng);
        if (group % 3 == 2) out.insert(out.end(), {0x00, 0x00});
    }
    return out;
}

// Full-screen beta pictures until `size` bytes: every picture is the same, made once.
std::vector<uint8_t> make_beta_file(size_t size) {
    std::vector<uint8_t> picture;
    Lcg rng;
    put_full_screen_beta(picture, rng);
    std::vector<uint8_t> out;
    while (out.size() < size) out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

// Headerless tiles (which never begin with a tag) until `size` bytes.
std::vector<uint8_t> make_tile_file(size_t size) {
    std::vector<uint8_t> out;
    Lcg rng;
    while (out.size() < size)
        for (int i = 0; i < kTileBytes; ++i) out.push_back(static_cast<uint8_t>(0x80 | rng.next(128)));
    return out;
}

// One small file: a zrv picture without palette.
std::vector<uint8_t> make_small_file(int index) {
    std::vector<uint8_t> out;
    Lcg rng{static_cast<uint32_t>(index)};
    put_zrv_picture(out, false, rng);
    return out;
}

// One full-screen zrv picture with its palette.
std::vector<uint8_t> make_full_screen_file() {
    std::vector<uint8_t> out;
    Lcg rng;
    put_zrv_picture_at(out, true, 0, 0, 80, 400, rng);
    return out;
}

// Writes a whole file, or ends the benchmark.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "load_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The one scratch directory of this run.
Scratch& scratch() {
    static Scratch s("load_bench");
    return s;
}

// The large file of the given kind and size, made on first use; returns its path.
std::string large_file(const char* kind, size_t size) {
    static std::map<std::string, std::string> made;
    const std::string key = std::string(kind) + std::to_string(size);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    const std::string path = (scratch().root / (key + ".ZRV")).string();
    write_bytes(path, std::strcmp(kind, "tiles") == 0  ? make_tile_file(size)
                      : std::strcmp(kind, "beta") == 0 ? make_beta_file(size)
                                                       : make_mixed_file(size));
    return made[key] = path;
}

// A directory of `count` small .ZRV files, made on first use; returns its path.
std::string small_file_directory(int count) {
    static std::map<int, std::string> made;
    auto it = made.find(count);
    if (it != made.end()) return it->second;
    const fs::path dir = scratch().root / ("dir" + std::to_string(count));
    fs::create_directory(dir);
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d.ZRV", i);
        write_bytes((dir / name).string(), make_small_file(i));
    }
    return made[count] = dir.string();
}

// Loads one file per iteration onto an in-memory screen; bytes per second and the fit over size.
void run_load(benchmark::State& bench, const char* kind) {
    const std::string path = large_file(kind, static_cast<size_t>(bench.range(0)));
    const auto bytes = static_cast<int64_t>(fs::file_size(path));
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Settings settings;  // show_info off: nothing is printed
    Picture picture;
    for (auto _ : bench) {
        FILE* file = std::fopen(path.c_str(), "rb");
        PictureInput input;
        if (!file || read_into_buffer(input, file) != kReadDone) {
            bench.SkipWithError("cannot read the picture file");
            return;
        }
        show_pictures(settings, false, input, picture, *screen, PictureHooks{});  // no -K: no key check
        if (input.bytes_left != 0) bench.SkipWithError("the walk did not end on the last byte");
        release_buffer(input);
        benchmark::DoNotOptimize(screen->planes[0][0]);
    }
    bench.SetBytesProcessed(bench.iterations() * bytes);
    bench.SetComplexityN(bytes);
}

// The two large-file cases.
void BM_LoadMixedFile(benchmark::State& bench) { run_load(bench, "mixed"); }
void BM_LoadTileFile(benchmark::State& bench) { run_load(bench, "tiles"); }

// A file of full-screen beta pictures held as zrvl holds it (mapped under a lease) and
// shown, beside the same file read into a block (Arg 1): bytes per second.
void BM_HoldBetaFile(benchmark::State& bench) {
    const std::string path = large_file("beta", static_cast<size_t>(bench.range(0)));
    const bool read = bench.range(1) != 0;
    const auto bytes = static_cast<int64_t>(fs::file_size(path));
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Settings settings;
    Picture picture;
    for (auto _ : bench) {
        const int fd = open_input_file(path.c_str());
        PictureInput input;
        const ReadResult held = read ? read_into_buffer(input, fdopen(fd, "rb")) : hold_input_file(fd, input);
        if (fd < 0 || held != kReadDone) {
            bench.SkipWithError("cannot hold the picture file");
            return;
        }
        show_pictures(settings, true, input, picture, *screen, PictureHooks{});
        if (input.bytes_left != 0) bench.SkipWithError("the walk did not end on the last byte");
        release_input_file(input);
        benchmark::DoNotOptimize(screen->planes[0][0]);
    }
    bench.SetLabel(read ? "read" : "held");
    bench.SetBytesProcessed(bench.iterations() * bytes);
}

// The wildcard search alone; files per second and the fit over the file count.
void BM_FindFiles(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::string pattern = small_file_directory(count) + "/*.ZRV";
    for (auto _ : bench) {
        DosSearch search;  // a run of its own each time: the directory is read every time
        std::vector<DosMatch> matches = dos_find_files(search, pattern);
        if (matches.size() != static_cast<size_t>(count)) bench.SkipWithError("wrong number of matches");
        benchmark::DoNotOptimize(matches.data());
    }
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.SetComplexityN(count);
}

// The full-screen picture file, made on first use; returns its name in the scratch directory.
std::string full_screen_file() {
    static const std::string name = [] {
        write_bytes((scratch().root / "FULL.ZRV").string(), make_full_screen_file());
        return std::string("FULL.ZRV");
    }();
    return name;
}

// zrvl beside this program.
std::string zrvl_path() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "zrvl").string();
}

// Runs a program with the arguments in the scratch directory (for zrvl an argument
// starting with '/' would be an option), with the device there, standard input on
// /dev/null and standard output to `out`; its exit code, or -1 when it could not run.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& out = "/dev/null") {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const std::string device = "PC98_SCREEN=" + (scratch().root / "screen").string();
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PC98_SCREEN=", 12) != 0) envp.push_back(*e);
    envp.push_back(const_cast<char*>(device.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, scratch().root.c_str());
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// How many files a zrvl run announced in its output.
int announced_files(const std::string& out) {
    FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) return 0;
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    int found = 0;
    for (size_t at = text.find(".ZRV\""); at != std::string::npos; at = text.find(".ZRV\"", at + 1)) ++found;
    return found;
}

// The directory of `count` small files, relative to the scratch directory.
std::string small_file_folder(int count) { return fs::path(small_file_directory(count)).filename().string(); }

// Runs zrvl with the arguments once outside the timing: it makes the device file and
// shows that every one of `count` files was taken; false (the benchmark skipped) if not.
bool full_run(benchmark::State& bench, const std::vector<std::string>& args, int count) {
    const std::string out = (scratch().root / "zrvl.out").string();
    if (run_program(zrvl_path(), args, out) == 0 && announced_files(out) == count) return true;
    bench.SkipWithError(("no full run of " + zrvl_path()).c_str());
    return false;
}

// A whole zrvl run over "<dir>/*.ZRV", one pattern that zrvl expands; files per second
// and the fit over the file count.
void BM_ZrvlRun(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::vector<std::string> args{small_file_folder(count) + "/*.ZRV"};
    if (!full_run(bench, args, count)) return;
    for (auto _ : bench) {
        if (run_program(zrvl_path(), args) != 0) bench.SkipWithError("zrvl failed");
    }
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.SetComplexityN(count);
}

// A program and its arguments, run in the scratch directory.
struct Command {
    std::string program;
    std::vector<std::string> args;
};

// Runs `baseline` and `measured` in turn, each by the wall clock, so that both meet the
// same load on the machine: the measured time is the result, the baseline's stands
// beside it (`baseline_ms`) with the ratio of the two (`ratio`).
void run_beside(benchmark::State& bench, const Command& baseline, const Command& measured, const char* baseline_ms,
                const char* ratio) {
    using Clock = std::chrono::steady_clock;
    double baseline_seconds = 0, measured_seconds = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        const int baseline_code = run_program(baseline.program, baseline.args);
        const auto between = Clock::now();
        const int measured_code = run_program(measured.program, measured.args);
        const auto end = Clock::now();
        if (baseline_code != 0 || measured_code != 0) bench.SkipWithError("a run failed");
        baseline_seconds += std::chrono::duration<double>(between - start).count();
        measured_seconds += std::chrono::duration<double>(end - between).count();
        bench.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    bench.counters[baseline_ms] = benchmark::Counter(baseline_seconds * 1e3, benchmark::Counter::kAvgIterations);
    bench.counters[ratio] = baseline_seconds > 0 ? measured_seconds / baseline_seconds : 0;
}

// The names of `count` small files, as the shell expands an unquoted <dir>/*.ZRV.
std::vector<std::string> small_file_names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d.ZRV", i);
        names.push_back(small_file_folder(count) + "/" + name);
    }
    return names;
}

// The same files named one by one, beside the quoted pattern.
void BM_ZrvlRunUnquoted(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::vector<std::string> names = small_file_names(count);
    if (!full_run(bench, names, count)) return;
    run_beside(bench, {zrvl_path(), {small_file_folder(count) + "/*.ZRV"}}, {zrvl_path(), names}, "quoted_ms",
               "unquoted_per_quoted");
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.SetComplexityN(count);
}

// -C over the files of a pattern, beside the same run without it.
void BM_ZrvlClear(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::string pattern = small_file_folder(count) + "/*.ZRV";
    if (!full_run(bench, {"-C", pattern}, count)) return;
    run_beside(bench, {zrvl_path(), {pattern}}, {zrvl_path(), {"-C", pattern}}, "without_ms", "clear_per_without");
    bench.SetItemsProcessed(bench.iterations() * count);
}

// One name without a wildcard in a directory of `count` files, beside one in a directory of one.
void BM_ZrvlOneName(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    const std::string name = small_file_names(count)[1];
    if (!full_run(bench, {name}, 1)) return;
    run_beside(bench, {zrvl_path(), {small_file_names(1)[0]}}, {zrvl_path(), {name}}, "one_file_dir_ms",
               "per_one_file_dir");
}

// A .P file of `count` small pictures, all in the palette of the first, made on first use;
// its name in the scratch directory.
std::string shared_palette_file(int count) {
    const std::string name = "SHARED" + std::to_string(count) + ".P";
    static std::map<int, bool> made;
    if (!made[count]) {
        std::vector<uint8_t> out;
        Lcg rng;
        put_zrv_picture(out, true, rng);
        const std::vector<uint8_t> first(out);
        for (int i = 1; i < count; ++i) out.insert(out.end(), first.begin(), first.end());
        write_bytes((scratch().root / name).string(), out);
        made[count] = true;
    }
    return name;
}

// -R on a .P file whose pictures share a palette, beside the same run without it.
void BM_ZrvlPaletteFile(benchmark::State& bench) {
    const std::string file = shared_palette_file(static_cast<int>(bench.range(0)));
    run_beside(bench, {zrvl_path(), {file}}, {zrvl_path(), {"-R", file}}, "without_ms", "palette_file_per_without");
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// zrvl on a file of full-screen beta pictures beside cat of the same file.
void BM_ZrvlLargeFile(benchmark::State& bench) {
    const std::string path = large_file("beta", static_cast<size_t>(bench.range(0)));
    run_beside(bench, {"/bin/cat", {path}}, {zrvl_path(), {fs::path(path).filename().string()}}, "cat_ms",
               "zrvl_per_cat");
    bench.SetBytesProcessed(bench.iterations() * bench.range(0));
}

// zrvl on the full-screen picture beside cat of the same file: the cost of a start.
void BM_StartUp(benchmark::State& bench) {
    const std::string file = full_screen_file();
    run_beside(bench, {"/bin/cat", {file}}, {zrvl_path(), {file}}, "cat_ms", "zrvl_per_cat");
}

}  // namespace

BENCHMARK(BM_LoadMixedFile)->Arg(100 << 10)->Arg(200 << 10)->Arg(400 << 10)->Arg(800 << 10)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadTileFile)->Arg(100 << 10)->Arg(200 << 10)->Arg(400 << 10)->Arg(800 << 10)->Complexity(benchmark::oN);
BENCHMARK(BM_HoldBetaFile)
    ->Args({640'160, 0})
    ->Args({640'160, 1})
    ->Args({4'097'024, 0})
    ->Args({4'097'024, 1})
    ->Args({12'803'200, 0})
    ->Args({12'803'200, 1})
    ->Args({128'032'000, 0})
    ->Args({128'032'000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFiles)->Arg(1000)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlRun)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlRunUnquoted)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlClear)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlOneName)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlPaletteFile)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZrvlLargeFile)->Arg(12'803'200)->Arg(128'032'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
