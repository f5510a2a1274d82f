// Files read from inside disk images.
#include "input_file/image_input.h"

#include "disk_image/disk_files.h"
#include "host/shown_name.h"
#include "load/buffer_block.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kSeparator[] = "::";

// An image opened from its path for a while.
struct OpenImage {
    InputFd fd;
    ByteSource source;
    std::unique_ptr<DiskImage> image;
};

// Splits "IMAGE::PATTERN" and opens the image.
Status open_image(const std::string& argument, OpenImage& open, std::string& pattern) {
    const size_t at = argument.find(kSeparator);
    const std::string path = argument.substr(0, at);
    pattern = argument.substr(at + std::strlen(kSeparator));
    Status read = open_input_file(path, {}, open.fd);
    if (read.ok()) read = file_source(open.fd.get(), open.source);
    if (read.ok()) read = open_disk_image(open.source, path, open.image);
    if (read.ok() && !has_file_system(*open.image)) read = failed(open.image->volumes.front().refusal);
    return read.ok() ? succeeded() : failed(shown_name(path) + ": " + read.error);
}

// The matches of the argument's pattern in its image.
Status find_matches(const std::string& argument, OpenImage& open, std::vector<ImageFile>& matches) {
    std::string text;
    if (Status opened = open_image(argument, open, text); !opened.ok()) return opened;
    ImagePattern pattern;
    if (Status parsed = parse_image_pattern(text, pattern); !parsed.ok()) return parsed;
    matches = find_image_files(*open.image, pattern);
    return matches.empty() ? failed("no file of the image matches") : succeeded();
}

// Opens the image of a path and finds the one file it names.
Status open_member(const std::string& path, OpenImage& open, ImageFile& file) {
    std::vector<ImageFile> matches;
    if (Status found = find_matches(path, open, matches); !found.ok()) return found;
    if (matches.size() > 1)
        return failed("names " + std::to_string(matches.size()) + " files of the image; name one (N:DIR/NAME)");
    file = matches.front();
    return succeeded();
}

}  // namespace

bool names_image_files(const std::string& argument) {
    struct stat st {};
    return argument.find(kSeparator) != std::string::npos && stat(argument.c_str(), &st) != 0;
}

Status find_image_inputs(const std::string& argument, std::vector<ImageInput>& inputs) {
    OpenImage open;
    std::vector<ImageFile> matches;
    if (Status found = find_matches(argument, open, matches); !found.ok()) return found;
    const std::string image = argument.substr(0, argument.find(kSeparator));
    for (const ImageFile& m : matches) {
        const std::string path = utf8_path(m.file->path);
        const int partition = m.volume->partition.number;
        ImageInput input;
        input.shown = image + kSeparator + path;
        input.path = image + kSeparator + (partition > 0 ? std::to_string(partition) + ":" : "") + "/" + path;
        input.file = path.substr(path.rfind('/') + 1);
        inputs.push_back(input);
    }
    return succeeded();
}

Status load_input(const std::string& path, LoadedFile& file) {
    if (!names_image_files(path)) return load_input_file(path, file);
    OpenImage open;
    ImageFile member{};
    if (Status found = open_member(path, open, member); !found.ok()) return found;
    const uint32_t size = member.file->size;
    if (size > kMaxBufferLength) return failed("too large for the loader");
    if (size == 0) return failed("empty file");
    uint8_t* block = new_buffer_block(static_cast<int32_t>(size));
    if (!block) return failed("not enough memory");
    size_t at = 0;
    const Status read = read_fat_file(member.volume->fat, *member.file, [&](const uint8_t* data, size_t length) {
        std::memcpy(block + at, data, length);
        at += length;
        return succeeded();
    });
    if (!read.ok()) {
        std::free(block);
        return read;
    }
    std::memset(block + size, 0, kSpareBytes);
    file.take(block, static_cast<int32_t>(size));
    return succeeded();
}

Status read_input(const std::string& path, size_t limit, const char* too_large, std::vector<uint8_t>& bytes) {
    if (!names_image_files(path)) {
        InputFd fd;
        if (Status opened = open_input_file(path, {}, fd); !opened.ok()) return opened;
        return read_whole_file(fd.get(), limit, too_large, bytes);
    }
    OpenImage open;
    ImageFile member{};
    if (Status found = open_member(path, open, member); !found.ok()) return found;
    if (member.file->size > limit) return failed(too_large);
    bytes.clear();
    bytes.reserve(member.file->size);
    return read_fat_file(member.volume->fat, *member.file, [&](const uint8_t* data, size_t length) {
        bytes.insert(bytes.end(), data, data + length);
        return succeeded();
    });
}
