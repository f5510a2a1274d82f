// Loading and walking picture files: cost per byte over one large file of many pictures,
// and cost per file over a wildcard of many small files, each at several sizes so that
// Google Benchmark's complexity fit shows whether the cost grows linearly.
//
// LoadMixedFile: one .ZRV of small zrv pictures (with and without palette), beta pictures
// and stray bytes between them, 100 to 800 KiB, read whole and shown by the per-image loop.
// LoadTileFile: the same sizes as a file of headerless 7,168-byte tiles.
// FindFiles: dos_find_files("*.ZRV") over 1,000 to 10,000 files.
// ZrvlRun: a whole zrvl run over "<dir>/*.ZRV", the loader beside this benchmark.
// ZrvlRunUnquoted: the same files named one by one, as a shell hands over <dir>/*.ZRV.
// StartUp: a whole zrvl run on one full-screen ZRV file beside cat of the same file.
//
// The files are made once in a temporary directory and removed at the end.
#include "scratch_dir.h"

#include "base/picture_format.h"
#include "base/settings.h"
#include "load/buffer_block.h"
#include "load/file_buffer.h"
#include "load/picture_loop.h"
#include "host/dos_find.h"
#include "zrv_encoder/zrv_encode.h"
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
    write_bytes(path, std::strcmp(kind, "tiles") == 0 ? make_tile_file(size) : make_mixed_file(size));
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

// The same files named one by one, as the shell expands an unquoted <dir>/*.ZRV. Each
// iteration runs the quoted pattern and then the list, each by the wall clock, so that both
// meet the same load: the list's time is the result, the pattern's stands beside it
// (quoted_ms) with the ratio of the two (unquoted_per_quoted).
void BM_ZrvlRunUnquoted(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    const int count = static_cast<int>(bench.range(0));
    const std::vector<std::string> quoted{small_file_folder(count) + "/*.ZRV"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d.ZRV", i);
        names.push_back(small_file_folder(count) + "/" + name);
    }
    if (!full_run(bench, names, count)) return;
    double quoted_seconds = 0, names_seconds = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        const int quoted_code = run_program(zrvl_path(), quoted);
        const auto between = Clock::now();
        const int names_code = run_program(zrvl_path(), names);
        const auto end = Clock::now();
        if (quoted_code != 0 || names_code != 0) bench.SkipWithError("zrvl failed");
        quoted_seconds += std::chrono::duration<double>(between - start).count();
        names_seconds += std::chrono::duration<double>(end - between).count();
        bench.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    bench.counters["quoted_ms"] = benchmark::Counter(quoted_seconds * 1e3, benchmark::Counter::kAvgIterations);
    bench.counters["unquoted_per_quoted"] = quoted_seconds > 0 ? names_seconds / quoted_seconds : 0;
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.SetComplexityN(count);
}

// cat and zrvl on the full-screen picture in turn, each by the wall clock, so that both
// meet the same load on the machine: zrvl's time is the result, cat's stands beside it
// (cat_us) with the ratio of the two (zrvl_per_cat).
void BM_StartUp(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    const std::string file = full_screen_file();
    const std::string cat = "/bin/cat", zrvl = zrvl_path();
    if (run_program(cat, {file}) != 0 || run_program(zrvl, {file}) != 0) {
        bench.SkipWithError("no run of cat or zrvl");
        return;
    }
    double cat_seconds = 0, zrvl_seconds = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        const int cat_code = run_program(cat, {file});
        const auto between = Clock::now();
        const int zrvl_code = run_program(zrvl, {file});
        const auto end = Clock::now();
        if (cat_code != 0 || zrvl_code != 0) bench.SkipWithError("cat or zrvl failed");
        cat_seconds += std::chrono::duration<double>(between - start).count();
        zrvl_seconds += std::chrono::duration<double>(end - between).count();
        bench.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    bench.counters["cat_us"] = benchmark::Counter(cat_seconds * 1e6, benchmark::Counter::kAvgIterations);
    bench.counters["zrvl_per_cat"] = cat_seconds > 0 ? zrvl_seconds / cat_seconds : 0;
}

}  // namespace

BENCHMARK(BM_LoadMixedFile)->Arg(100 << 10)->Arg(200 << 10)->Arg(400 << 10)->Arg(800 << 10)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadTileFile)->Arg(100 << 10)->Arg(200 << 10)->Arg(400 << 10)->Arg(800 << 10)->Complexity(benchmark::oN);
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
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
