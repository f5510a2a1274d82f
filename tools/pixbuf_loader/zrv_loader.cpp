// libpixbufloader-zrv.so: the GdkPixbuf image loader of .ZRV and .P picture files, so
// that every program that opens pictures through GdkPixbuf shows the screen `zrvl -C
// FILE` leaves, 640 x 400 RGB (a MAG file's own picture, at its own size). It is given
// the file's bytes in pieces and draws the pictures once it has them all. Every failure reaches the host program as a GError:
// nothing is printed, and no C++ exception leaves the module.
#include "file_screen/file_screen.h"
#include "mag_image/mag_image.h"

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// One picture file being loaded: GdkPixbuf's callbacks and the bytes given so far.
struct Load {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    std::vector<uint8_t> bytes;
    bool refused = false;  // the bytes were refused: nothing is drawn of them
};

gboolean refuse(GError** error, GdkPixbufError code, const std::string& why) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, why.c_str());
    return FALSE;
}

gboolean out_of_memory(GError** error) {
    return refuse(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory for a PC-9801 picture file");
}

gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
    Load* load = new (std::nothrow) Load{size_func, prepared_func, updated_func, user_data, {}, false};
    if (!load) out_of_memory(error);
    return load;
}

gboolean load_increment(gpointer context, const guchar* buf, guint size, GError** error) {
    Load& load = *static_cast<Load*>(context);
    if (load.bytes.size() + size > kDesktopInputBytes) {
        load.refused = true;
        return refuse(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, kDesktopTooLarge);
    }
    try {
        load.bytes.insert(load.bytes.end(), buf, buf + size);
    } catch (const std::bad_alloc&) {
        load.refused = true;
        return out_of_memory(error);
    }
    return TRUE;
}

// The screen's pixels in a new RGB pixbuf, or nullptr without memory.
GdkPixbuf* screen_pixbuf(const IndexedImage& screen) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, screen.width, screen.height);
    if (!pixbuf) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            std::memcpy(pixels + y * stride + x * 3, screen.colors[screen.pixels[y * screen.width + x]].data(), 3);
    return pixbuf;
}

// Hands the screen to GdkPixbuf: its fixed size first, which the host may set to 0 to
// learn it alone, so that nothing is drawn; then the pictures drawn, all at once.
gboolean stop_load(gpointer context, GError** error) {
    const std::unique_ptr<Load> load(static_cast<Load*>(context));
    if (load->refused) return refuse(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the picture file was refused");
    try {
        if (Status checked = file_screen_check(load->bytes.data(), load->bytes.size()); !checked.ok())
            return refuse(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, checked.error);
        int width = kScreenWidth, height = kScreenHeight;
        mag_picture_size(load->bytes.data(), load->bytes.size(), width, height);  // a MAG file's own size
        if (load->size_func) {
            load->size_func(&width, &height, load->user_data);
            if (width == 0 || height == 0) return TRUE;
        }
        IndexedImage screen;
        if (Status shown = file_screen_image(load->bytes.data(), load->bytes.size(), screen); !shown.ok())
            return refuse(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, shown.error);
        GdkPixbuf* pixbuf = screen_pixbuf(screen);
        if (!pixbuf) return out_of_memory(error);
        if (load->prepared_func) load->prepared_func(pixbuf, nullptr, load->user_data);
        if (load->updated_func) load->updated_func(pixbuf, 0, 0, screen.width, screen.height, load->user_data);
        g_object_unref(pixbuf);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return out_of_memory(error);
    }
}

// GdkPixbuf's records hold plain char pointers to texts it never changes.
char* text(const char* s) { return const_cast<char*>(s); }

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = begin_load;
    module->stop_load = stop_load;
    module->load_increment = load_increment;
}

// The three MIME types of share/mime/packages/zrvl.xml; a file of raw tiles has no
// signature, and is found by its name.
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    static GdkPixbufModulePattern signature[] = {{text("zrv"), nullptr, 100}, {text("beta"), nullptr, 100},
                                                 {text("MAKI02  "), nullptr, 100}, {nullptr, nullptr, 0}};
    static gchar* mime_types[] = {text("image/x-zrv"), text("image/x-zrv-p"), text("image/x-mag"), nullptr};
    static gchar* extensions[] = {text("zrv"), text("p"), text("mag"), nullptr};
    info->name = text("zrv");
    info->signature = signature;
    info->description = text("PC-9801 .ZRV, .P and .MAG pictures");
    info->mime_types = mime_types;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = text("MIT");
}

}  // extern "C"
