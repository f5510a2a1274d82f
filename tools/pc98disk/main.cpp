// pc98disk: the files of a PC-98 disk image (FDI, HDM, D88/D98, HDI, NHD, raw floppy
// images) listed and copied out without changing the image.
#include "extract.h"
#include "report.h"

#include "command_line/command_line.h"
#include "disk_image/disk_files.h"
#include "host/shown_name.h"
#include "input_file/input_file.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr ToolUsage kTool = {"pc98disk",
    "usage: pc98disk ls IMAGE [PATTERN]\n"
    "       pc98disk get IMAGE PATTERN... -o DIR\n"
    "       pc98disk info IMAGE [--json]\n"
    "Reads the files of a PC-98 disk image (FDI, HDM, D88/D98, HDI, NHD, raw floppy\n"
    "images) without changing it.\n"
    "  ls    lists the files (partition, size, date and time, path)\n"
    "  get   copies the files the patterns pick out into DIR, keeping their directories\n"
    "  info  tells the container, geometry, partitions and file systems\n"
    "A PATTERN is [N:][DIR/]NAME: NAME with MS-DOS wildcards, case ignored; DIR the one\n"
    "directory searched (every one without it); N: partition N alone.\n"
    "  -o, --output DIR  where get writes (made when missing)\n"
    "  --json            info as JSON\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"};

constexpr int kJson = 'j';  // --json alone: no short option

struct Request {
    std::string command;
    std::string image;
    std::vector<std::string> patterns;
    std::string output;
    bool json = false;
};

Request read_request(int argc, char** argv) {
    Request r;
    std::vector<std::string> operands;
    OptionWalk walk(argc, argv, kTool, "o:", {{"output", required_argument, nullptr, 'o'}, {"json", no_argument, nullptr, kJson}});
    while (const int option = walk.next()) {
        if (option == kOperand) operands.push_back(walk.value());
        else if (option == 'o') r.output = walk.value();
        else r.json = true;
    }
    if (operands.empty()) walk.usage_error("a command is needed: ls, get or info");
    r.command = operands[0];
    if (r.command != "ls" && r.command != "get" && r.command != "info")
        walk.usage_error("unknown command " + shown_name(r.command) + " (ls, get or info)");
    if (operands.size() < 2) walk.usage_error("IMAGE is needed");
    r.image = operands[1];
    r.patterns.assign(operands.begin() + 2, operands.end());
    if (r.command == "ls" && r.patterns.size() > 1) walk.usage_error("ls takes one PATTERN");
    if (r.command == "info" && !r.patterns.empty()) walk.usage_error("info takes no PATTERN");
    if (r.command == "get" && r.patterns.empty()) walk.usage_error("get needs a PATTERN");
    if ((r.command == "get") != !r.output.empty()) walk.usage_error(r.command == "get" ? "get needs -o DIR" : "-o is for get");
    if (r.json && r.command != "info") walk.usage_error("--json is for info");
    return r;
}

// Prints "pc98disk: what: why".
void complain(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "pc98disk: %s: %s\n", what.c_str(), why.c_str());
}

// "IMAGE" or "IMAGE: partition N", as messages name a file system.
std::string volume_place(const std::string& image_name, const ImageVolume& v) {
    return v.partition.number == 0 ? image_name : image_name + ": partition " + std::to_string(v.partition.number);
}

// Reports what of the image's file systems cannot be read: each one's reason when none is
// read at all (false), else the damage of their directories (false when there is some).
bool report_problems(const std::string& image_name, const DiskImage& image) {
    if (!has_file_system(image)) {
        for (const ImageVolume& v : image.volumes) complain(volume_place(image_name, v), v.refusal);
        return false;
    }
    bool clean = true;
    for (const ImageVolume& v : image.volumes)
        for (const std::string& problem : v.problems) complain(volume_place(image_name, v), shown_name(problem)), clean = false;
    return clean;
}

// The files the patterns pick out, pattern by pattern, each pattern's in listing order; a
// pattern that picks out nothing is reported.
bool pick_files(const DiskImage& image, const std::vector<std::string>& patterns, std::vector<ImageFile>& files) {
    bool all = true;
    for (const std::string& text : patterns) {
        ImagePattern pattern;
        if (Status parsed = parse_image_pattern(text, pattern); !parsed.ok()) {
            complain(shown_name(text), parsed.error);
            all = false;
            continue;
        }
        const std::vector<ImageFile> found = find_image_files(image, pattern);
        if (found.empty()) complain(shown_name(text), "no file of the image matches"), all = false;
        files.insert(files.end(), found.begin(), found.end());
    }
    return all;
}

int run(const Request& r) {
    const std::string image_name = shown_name(r.image);
    InputFd fd;
    ByteSource source;
    Status opened = open_input_file(r.image, {}, fd);
    if (opened.ok()) opened = file_source(fd.get(), source);
    std::unique_ptr<DiskImage> image;
    if (opened.ok()) opened = open_disk_image(source, r.image, image);
    if (!opened.ok()) {
        complain(image_name, opened.error);
        return 1;
    }
    if (r.command == "info") {
        std::fputs((r.json ? image_description_json(*image) : image_description(*image)).c_str(), stdout);
        return 0;
    }
    bool ok = report_problems(image_name, *image);
    if (!has_file_system(*image)) return 1;
    std::vector<ImageFile> files;
    ok = pick_files(*image, r.patterns.empty() ? std::vector<std::string>{"*.*"} : r.patterns, files) && ok;
    if (r.command == "ls") {
        for (const ImageFile& file : files) std::printf("%s\n", listing_line(file).c_str());
        return ok && std::fflush(stdout) == 0 ? 0 : 1;
    }
    ok = extract_files(files, r.output, complain) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) try {
    return run(read_request(argc, argv));
} catch (const std::bad_alloc&) {
    std::fputs("pc98disk: out of memory\n", stderr);
    return 1;
}
