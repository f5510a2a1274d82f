#include "support/gif_file.h"

#include <gif_lib.h>

#include <cstring>

GifRead read_gif(const std::string& path) {
    GifRead out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        out.error = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    RgbPicture canvas;
    canvas.width = out.width;
    canvas.height = out.height;
    canvas.rgb.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), {0, 0, 0});
    RgbPicture before_previous;  // what the frame before the last was drawn over, for its disposal
    int previous_disposal = DISPOSAL_UNSPECIFIED;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        if (i > 0 && previous_disposal == DISPOSE_BACKGROUND) {
            const GifFrameRead& was = out.frames.back();
            for (int y = was.top; y < was.top + was.height; ++y)
                for (int x = was.left; x < was.left + was.width; ++x)
                    canvas.rgb[static_cast<size_t>(y) * static_cast<size_t>(out.width) + x] = {0, 0, 0};
        } else if (i > 0 && previous_disposal == DISPOSE_PREVIOUS) {
            canvas = before_previous;
        }
        before_previous = canvas;
        GifFrameRead frame;
        frame.left = image.ImageDesc.Left, frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width, frame.height = image.ImageDesc.Height;
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                out.loops = true;
        }
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK)
            frame.delay = control.DelayTime, frame.disposal = control.DisposalMode, frame.transparent = control.TransparentColor;
        previous_disposal = frame.disposal;
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (image.ImageDesc.ColorMap)
            for (int n = 0; n < map->ColorCount; ++n)
                frame.colours.push_back({map->Colors[n].Red, map->Colors[n].Green, map->Colors[n].Blue});
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const int index = image.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + x];
                if (index == frame.transparent) continue;
                const GifColorType& c = map->Colors[index];
                canvas.rgb[static_cast<size_t>(frame.top + y) * static_cast<size_t>(out.width) + frame.left + x] = {
                    c.Red, c.Green, c.Blue};
            }
        frame.shown = canvas;
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return out;
}
