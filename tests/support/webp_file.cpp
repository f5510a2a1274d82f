#include "support/webp_file.h"

#include "support/process.h"

#include <webp/demux.h>

WebpRead read_webp(const std::string& path) {
    WebpRead out;
    const std::string bytes = read_file(path);
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        out.error = "libwebp is not the version built against";
        return out;
    }
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) {
        out.error = "not an animated WebP";
        return out;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.width = static_cast<int>(info.canvas_width), out.height = static_cast<int>(info.canvas_height);
    out.loop_count = static_cast<int>(info.loop_count);
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;  // when the frame ends
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
            out.error = "a frame cannot be decoded";
            break;
        }
        WebpFrameRead frame;
        frame.duration_ms = timestamp - before;
        before = timestamp;
        frame.shown.width = out.width, frame.shown.height = out.height;
        frame.shown.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        for (size_t i = 0; i < frame.shown.rgb.size(); ++i) frame.shown.rgb[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
        out.frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}
