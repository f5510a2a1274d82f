// The GIF animation through giflib's encoder, written to a descriptor of the caller's;
// each frame compressed both ways, the smaller kept.
#include "screen_record/gif_animation.h"

#include "host/fd_write.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Where the global colour table begins: after the header and the logical screen descriptor.
constexpr off_t kGlobalTableOffset = 6 + 7;
constexpr size_t kGlobalTableSize = 256;
// Frames of at most this many pixels are compressed with each table to see which is smaller;
// in larger ones a bit more a pixel always costs more than a table of their own.
constexpr size_t kSmallFrame = 16384;

// giflib's output function: every byte to the descriptor.
int write_to_fd(GifFileType* gif, const GifByteType* bytes, int length) {
    const int fd = *static_cast<const int*>(gif->UserData);
    return write_all(fd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) ? length : 0;
}

Status gif_failure(const char* what, int error) {
    const char* reason = GifErrorString(error);
    return failed(std::string(what) + ": " + (reason ? reason : "GIF error"));
}

uint32_t packed(const std::array<uint8_t, 3>& c) { return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

// The code size a block with a table of `bits` takes: 2 at least.
int code_size(int bits) { return std::max(bits, 2); }

}  // namespace

GifAnimation::~GifAnimation() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

Status GifAnimation::open(int fd, int width, int height) {
    fd_ = fd;
    global_.clear();
    global_index_.clear();
    global_reach_ = 0;
    holding_ = false;
    if (Status started = encoder_.open(width, height); !started.ok()) return started;
    int error = 0;
    gif_ = EGifOpen(&fd_, write_to_fd, &error);
    if (!gif_) return gif_failure("cannot start the GIF", error);
    EGifSetGifVersion(gif_, true);  // GIF89a: delays, transparency and looping
    // The global table's room, its colours written at the end.
    std::vector<GifColorType> black(kGlobalTableSize, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(kGlobalTableSize), black.data());
    if (!map) return failed("not enough memory");
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return gif_failure("cannot write", gif_->Error);
    // NETSCAPE2.0, loop count 0: forever.
    static const GifByteType kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return gif_failure("cannot write", gif_->Error);
    return succeeded();
}

// The frame's pixels as indices, the kept ones transparent or not, in the global table
// when they fit and that takes no more bits than a table of the colours used (or at any
// bits when `global` is asked), else in a table of those colours.
GifAnimation::Way GifAnimation::way_of(const GifFrame& frame, bool transparent, bool global_asked) const {
    const size_t pixels = frame.pixels.size();
    bool used[256] = {};
    for (size_t i = 0; i < pixels; ++i)
        if (!transparent || !frame.kept[i]) used[frame.pixels[i]] = true;
    // The colours used, each once, and where each frame index goes in the frame's own table.
    Way way;
    uint8_t local_of[256] = {};
    std::unordered_map<uint32_t, uint8_t> seen;
    for (size_t n = 0; n < frame.colours.size(); ++n) {
        if (!used[n]) continue;
        const auto [at, added] = seen.emplace(packed(frame.colours[n]), static_cast<uint8_t>(way.local.size()));
        if (added) way.local.push_back(frame.colours[n]);
        local_of[n] = at->second;
    }
    const int local_bits = gif_table_bits(way.local.size() + transparent);
    // The same colours in the global table, with those it lacks added after its own.
    std::vector<int> global_of(way.local.size());
    std::vector<bool> global_used(kGlobalTableSize + 2);
    for (size_t n = 0; n < way.local.size(); ++n) {
        const auto at = global_index_.find(packed(way.local[n]));
        if (at != global_index_.end()) {
            global_of[n] = at->second;
        } else {
            global_of[n] = static_cast<int>(global_.size() + way.new_global.size());
            way.new_global.push_back(way.local[n]);
        }
        global_used[std::min<size_t>(global_of[n], kGlobalTableSize)] = true;
    }
    int global_transparent = -1;
    if (transparent)
        while (global_used[++global_transparent]) {
        }
    int largest = global_transparent;
    for (const int g : global_of) largest = std::max(largest, g);
    const bool global = largest < static_cast<int>(kGlobalTableSize) &&
                        (global_asked || code_size(gif_table_bits(static_cast<size_t>(largest) + 1)) <= code_size(local_bits));
    // The indices.
    std::vector<uint8_t> to(256);
    for (size_t n = 0; n < frame.colours.size(); ++n)
        if (used[n]) to[n] = static_cast<uint8_t>(global ? global_of[local_of[n]] : local_of[n]);
    way.transparent = !transparent ? -1 : global ? global_transparent : static_cast<int>(way.local.size());
    way.indices.resize(pixels);
    const auto t = static_cast<uint8_t>(way.transparent);
    for (size_t i = 0; i < pixels; ++i) way.indices[i] = transparent && frame.kept[i] ? t : to[frame.pixels[i]];
    if (global) {
        way.local.clear();
        way.global_bits = gif_table_bits(static_cast<size_t>(largest) + 1);
        way.global_reach = largest + 1;
    } else {
        way.new_global.clear();
        if (transparent) way.local.push_back({0, 0, 0});  // the transparent index's entry
    }
    return way;
}

Status GifAnimation::add_frame(const GifFrame& frame) {
    if (holding_)
        if (Status written = write_held(); !written.ok()) return written;
    const bool any_kept = std::find(frame.kept.begin(), frame.kept.end(), 1) != frame.kept.end();
    Stored best;
    std::vector<std::array<uint8_t, 3>> best_new_global;
    int best_reach = 0;
    // Each way compressed, the smallest kept.
    const auto try_way = [&](Way&& way) -> Status {
        const GifImagePlace place{.left = frame.left,
                                  .top = frame.top,
                                  .width = frame.width,
                                  .height = frame.height,
                                  .local = way.local.empty() ? nullptr : &way.local,
                                  .global_bits = way.global_bits};
        std::string block;
        if (Status encoded = encoder_.encode(place, way.indices, block); !encoded.ok()) return encoded;
        if (best.block.empty() || block.size() < best.block.size()) {
            best = {std::move(block), way.transparent, frame.delay};
            best_new_global = std::move(way.new_global);
            best_reach = way.global_reach;
        }
        return succeeded();
    };
    for (const bool transparent : {false, true}) {
        if (transparent && (!any_kept || frame.colours.size() >= 256)) break;  // no index left for it
        Way way = way_of(frame, transparent, false);
        const bool local = !way.local.empty();
        if (Status tried = try_way(std::move(way)); !tried.ok()) return tried;
        // A small frame may still be smaller in the global table at more bits, without a table of its own.
        if (local && frame.pixels.size() <= kSmallFrame)
            if (Way global = way_of(frame, transparent, true); global.local.empty())
                if (Status tried = try_way(std::move(global)); !tried.ok()) return tried;
    }
    for (const auto& colour : best_new_global) {
        global_index_.emplace(packed(colour), static_cast<int>(global_.size()));
        global_.push_back(colour);
    }
    global_reach_ = std::max(global_reach_, best_reach);
    held_ = std::move(best);
    holding_ = true;
    return succeeded();
}

void GifAnimation::set_last_delay(int delay) { held_.delay = delay; }

Status GifAnimation::write_held() {
    holding_ = false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = held_.delay;
    control.TransparentColor = held_.transparent < 0 ? NO_TRANSPARENT_COLOR : held_.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
        return gif_failure("cannot write", gif_->Error);
    if (!write_all(fd_, held_.block.data(), held_.block.size())) return failed("cannot write: " + std::string(strerror(errno)));
    return succeeded();
}

Status GifAnimation::close() {
    if (!gif_) return succeeded();
    Status done = holding_ ? write_held() : succeeded();
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (done.ok() && closed == GIF_ERROR) done = gif_failure("cannot finish the GIF", error);
    return done.ok() ? write_global_table() : done;
}

// The global table, as large as the frames that use it need (none when none does), in
// its room after the logical screen; the bytes after that move up over what is left.
Status GifAnimation::write_global_table() {
    const size_t entries = global_reach_ ? size_t{1} << gif_table_bits(static_cast<size_t>(global_reach_)) : 0;
    std::vector<uint8_t> table(3 * entries);
    for (size_t n = 0; n < std::min(entries, global_.size()); ++n)
        std::copy(global_[n].begin(), global_[n].end(), table.begin() + 3 * static_cast<ptrdiff_t>(n));
    // The screen descriptor's flags: the table and its size, 8 bits of colour resolution.
    const uint8_t flags = static_cast<uint8_t>(0x70 | (entries ? 0x80 | (gif_table_bits(entries) - 1) : 0));
    const off_t room_end = kGlobalTableOffset + 3 * static_cast<off_t>(kGlobalTableSize);
    const off_t gap = room_end - kGlobalTableOffset - static_cast<off_t>(table.size());
    const off_t end = lseek(fd_, 0, SEEK_END);
    bool written = end >= room_end && pwrite(fd_, &flags, 1, kGlobalTableOffset - 3) == 1 &&
                   pwrite(fd_, table.data(), table.size(), kGlobalTableOffset) == static_cast<ssize_t>(table.size());
    std::vector<char> chunk(1 << 16);
    for (off_t at = room_end; written && gap > 0 && at < end;) {
        const ssize_t got = pread(fd_, chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) continue;
        written = got > 0 && pwrite(fd_, chunk.data(), static_cast<size_t>(got), at - gap) == got;
        at += got;
    }
    if (written && gap > 0) written = ftruncate(fd_, end - gap) == 0;
    return written ? succeeded() : failed("cannot write: " + std::string(strerror(errno)));
}
