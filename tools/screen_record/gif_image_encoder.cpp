// Image blocks through giflib, written into a string: giflib's output function appends,
// and a logical screen written once (then dropped) gives it a global table whose size
// sets the code size of the blocks that use it.
#include "screen_record/gif_image_encoder.h"

#include <gif_lib.h>

namespace {

int append(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return length;
}

Status gif_failure(int error) {
    const char* reason = GifErrorString(error);
    return failed(std::string("cannot compress a frame: ") + (reason ? reason : "GIF error"));
}

}  // namespace

int gif_table_bits(size_t n) {
    int bits = 1;
    while ((size_t{1} << bits) < n) ++bits;
    return bits;
}

GifImageEncoder::~GifImageEncoder() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

Status GifImageEncoder::open(int width, int height) {
    int error = 0;
    gif_ = EGifOpen(&out_, append, &error);
    if (!gif_) return gif_failure(error);
    std::vector<GifColorType> black(256, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(256, black.data());
    if (!map) return failed("not enough memory");
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return gif_failure(gif_->Error);
    out_.clear();
    return succeeded();
}

Status GifImageEncoder::encode(const GifImagePlace& place, std::vector<uint8_t>& indices, std::string& block) {
    out_.clear();
    ColorMapObject* local = nullptr;
    if (place.local) {
        std::vector<GifColorType> table(size_t{1} << gif_table_bits(place.local->size()), GifColorType{0, 0, 0});
        for (size_t n = 0; n < place.local->size(); ++n) table[n] = {(*place.local)[n][0], (*place.local)[n][1], (*place.local)[n][2]};
        local = GifMakeMapObject(static_cast<int>(table.size()), table.data());
        if (!local) return failed("not enough memory");
    } else {
        gif_->SColorMap->BitsPerPixel = place.global_bits;  // what giflib takes the code size from
    }
    const int put = EGifPutImageDesc(gif_, place.left, place.top, place.width, place.height, false, local);
    if (local) GifFreeMapObject(local);
    if (put == GIF_ERROR) return gif_failure(gif_->Error);
    for (int y = 0; y < place.height; ++y)
        if (EGifPutLine(gif_, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(place.width), place.width) ==
            GIF_ERROR)
            return gif_failure(gif_->Error);
    // giflib keeps a copy of a local table until the next block with one, and drops it
    // unfreed for a block without: freed here, after each block.
    if (gif_->Image.ColorMap) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    block.swap(out_);
    return succeeded();
}
