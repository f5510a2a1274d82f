// The WebP animation through libwebp's animation encoder, lossless and fast to encode.
#include "screen_record/webp_animation.h"

#include "host/fd_write.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The encoder's settings: lossless, and its fastest method, so that a frame a display
// frame keeps up.
bool lossless_config(WebPConfig& config) {
    if (!WebPConfigInit(&config)) return false;
    config.lossless = 1;
    config.method = 0;
    // In lossless mode quality sets the compression effort, not the fidelity: a low value costs
    // file size, never colour.
    config.quality = 25;
    return WebPValidateConfig(&config) != 0;
}

int milliseconds(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX)); }

}  // namespace

WebpAnimation::~WebpAnimation() {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
}

Status WebpAnimation::open(int fd, int width, int height) {
    fd_ = fd, width_ = width, height_ = height;
    if (encoder_) WebPAnimEncoderDelete(encoder_);  // a recording abandoned before its first frame
    // Cleared before the options check, so that a failed return leaves no deleted pointer for
    // close() or the destructor.
    encoder_ = nullptr;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return failed("libwebp is not the version built against");
    options.anim_params.loop_count = 0;  // forever
    encoder_ = WebPAnimEncoderNew(width, height, &options);
    return encoder_ ? succeeded() : failed("not enough memory");
}

Status WebpAnimation::add_frame(const IndexedImage& picture, int scale, int64_t begin_ms) {
    WebPConfig config;
    if (!lossless_config(config)) return failed("libwebp refuses lossless settings");
    WebPPicture frame;
    if (!WebPPictureInit(&frame)) return failed("libwebp is not the version built against");
    // Must come before WebPPictureAlloc, which allocates either ARGB or YUV planes according to
    // it.
    frame.use_argb = 1;
    frame.width = width_, frame.height = height_;
    if (!WebPPictureAlloc(&frame)) return failed("not enough memory");
    // The palette is packed once per frame, fully opaque: {18, 52, 86} becomes 0xff123456.
    std::vector<uint32_t> argb(picture.colors.size());
    for (size_t n = 0; n < picture.colors.size(); ++n)
        argb[n] = 0xff000000u | uint32_t{picture.colors[n][0]} << 16 | uint32_t{picture.colors[n][1]} << 8 | picture.colors[n][2];
    for (int y = 0; y < height_; ++y) {
        // Each output pixel takes the source pixel at its position divided by scale: at scale 2,
        // rows 0 and 1 both read source row 0.
        const uint8_t* from = picture.pixels.data() + static_cast<size_t>(y / scale) * static_cast<size_t>(picture.width);
        // argb_stride counts pixels, not bytes, and may exceed the width.
        uint32_t* to = frame.argb + static_cast<size_t>(y) * static_cast<size_t>(frame.argb_stride);
        for (int x = 0; x < width_; ++x) to[x] = argb[from[x / scale]];
    }
    // Only the beginning is given: the frame lasts until the next call's timestamp, so times must
    // not go backwards.
    const int added = WebPAnimEncoderAdd(encoder_, &frame, milliseconds(begin_ms), &config);
    WebPPictureFree(&frame);
    return added ? succeeded() : failed(std::string("cannot encode a frame: ") + WebPAnimEncoderGetError(encoder_));
}

Status WebpAnimation::close(int64_t end_ms) {
    if (!encoder_) return succeeded();
    WebPData data;
    WebPDataInit(&data);
    Status done = succeeded();
    // The null frame marks the end and so gives the last frame its length: begun at 1000 with
    // end_ms 1500, it lasts 500 ms.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, milliseconds(end_ms), nullptr) || !WebPAnimEncoderAssemble(encoder_, &data))
        done = failed(std::string("cannot finish the WebP: ") + WebPAnimEncoderGetError(encoder_));
    else if (!write_all(fd_, reinterpret_cast<const char*>(data.bytes), data.size))
        done = failed("cannot write: " + std::string(strerror(errno)));
    // Reached on success and failure alike; the error text was copied into `done` before the
    // encoder that owns it goes.
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder_);
    encoder_ = nullptr;
    return done;
}
