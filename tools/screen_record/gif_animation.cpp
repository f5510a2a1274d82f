// The GIF animation through giflib's encoder, written to a descriptor of the caller's.
#include "screen_record/gif_animation.h"

#include "host/fd_write.h"

#include <gif_lib.h>

#include <string>

namespace {

// giflib's output function: every byte to the descriptor.
int write_to_fd(GifFileType* gif, const GifByteType* bytes, int length) {
    const int fd = *static_cast<const int*>(gif->UserData);
    return write_all(fd, reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) ? length : 0;
}

Status gif_failure(const char* what, int error) {
    const char* reason = GifErrorString(error);
    return failed(std::string(what) + ": " + (reason ? reason : "GIF error"));
}

// The smallest colour table size giflib takes (a power of two, 2..256) that holds n colours.
int table_size(size_t n) {
    int size = 2;
    while (static_cast<size_t>(size) < n) size *= 2;
    return size;
}

}  // namespace

GifAnimation::~GifAnimation() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

Status GifAnimation::open(int fd, int width, int height) {
    fd_ = fd;
    int error = 0;
    gif_ = EGifOpen(&fd_, write_to_fd, &error);
    if (!gif_) return gif_failure("cannot start the GIF", error);
    EGifSetGifVersion(gif_, true);  // GIF89a: delays and looping
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) return gif_failure("cannot write", gif_->Error);
    // NETSCAPE2.0, loop count 0: forever.
    static const GifByteType kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return gif_failure("cannot write", gif_->Error);
    return succeeded();
}

Status GifAnimation::add_frame(const GifFrame& frame) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frame.delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
        return gif_failure("cannot write", gif_->Error);
    std::vector<GifColorType> table(static_cast<size_t>(table_size(frame.colours.size())), GifColorType{0, 0, 0});
    for (size_t n = 0; n < frame.colours.size(); ++n)
        table[n] = {frame.colours[n][0], frame.colours[n][1], frame.colours[n][2]};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    if (!map) return failed("not enough memory");
    const int put = EGifPutImageDesc(gif_, frame.left, frame.top, frame.width, frame.height, false, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return gif_failure("cannot write", gif_->Error);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = const_cast<GifPixelType*>(frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width));
        if (EGifPutLine(gif_, row, frame.width) == GIF_ERROR) return gif_failure("cannot write", gif_->Error);
    }
    return succeeded();
}

Status GifAnimation::close() {
    if (!gif_) return succeeded();
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    return closed == GIF_ERROR ? gif_failure("cannot finish the GIF", error) : succeeded();
}
