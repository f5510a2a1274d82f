// zrvl._zrvl: the C API of libzrvl for Python. A file is walked once, step by step as the
// loader takes them; each picture keeps its kind, rectangle, palettes and pixels, and each
// step the screen it left, so that the Python side holds plain values and no context.
#include <zrvl/zrvl.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

// A failure of the library: its code and its words, raised as zrvl.Error.
struct Failure {
    zrvl_error code;
    std::string message;
};

void check(zrvl_error err) {
    if (err != ZRVL_OK) throw Failure{err, zrvl_strerror(err)};
}

const char* kind_name(zrvl_kind kind) {
    switch (kind) {
    case ZRVL_KIND_ZRV: return "zrv";
    case ZRVL_KIND_ZRV_PALETTE: return "zrv_palette";
    case ZRVL_KIND_BETA: return "beta";
    case ZRVL_KIND_RAW_TILE: return "raw_tile";
    }
    return "zrv";
}

zrvl_kind kind_of(const std::string& name) {
    for (zrvl_kind k : {ZRVL_KIND_ZRV, ZRVL_KIND_ZRV_PALETTE, ZRVL_KIND_BETA, ZRVL_KIND_RAW_TILE})
        if (name == kind_name(k)) return k;
    throw py::value_error("no picture kind '" + name + "': zrv, zrv_palette, beta or raw_tile");
}

using Palette = std::array<uint8_t, ZRVL_PALETTE_BYTES>;
using Triples = std::vector<std::tuple<int, int, int>>;

// 16 (red, green, blue) of 4-bit register values, or of the 8-bit colours they show as.
Triples triples(const Palette& values, int factor) {
    Triples out;
    for (size_t i = 0; i < 3 * 16; i += 3)
        out.emplace_back((values[i] & 15) * factor, (values[i + 1] & 15) * factor, (values[i + 2] & 15) * factor);
    return out;
}

// Colour numbers row by row, read through the buffer protocol as a (height, width) array.
struct Indexed {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

py::buffer_info buffer_of(Indexed& image) {
    return py::buffer_info(image.pixels.data(), 1, py::format_descriptor<uint8_t>::format(), 2,
                           {image.height, image.width}, {image.width, 1}, true);
}

struct Picture : Indexed {
    std::string kind = "zrv_palette";
    int32_t x = 0, y = 0;
    bool whole = true;
    Palette palette{};  // its own, or the preset it is given, undimmed
    Palette shown{};    // the registers it is shown in
    zrvl_error pixels_error = ZRVL_OK;
};

struct Screen : Indexed {
    Triples colours;  // the 8-bit colours of the 16 palette registers
};

struct Step {
    std::string kind;
    std::optional<size_t> picture;
    std::shared_ptr<Screen> screen;
};

struct File {
    std::vector<std::shared_ptr<Picture>> pictures;
    std::vector<Step> steps;
};

struct Options {
    int32_t preset, tone;
    bool palette_off, clear;
};

struct Context {
    std::unique_ptr<zrvl_ctx, decltype(&zrvl_ctx_free)> ctx{zrvl_ctx_new(), zrvl_ctx_free};

    explicit Context(const Options& o) {
        if (!ctx) throw std::bad_alloc();
        check(zrvl_set_option(ctx.get(), "preset", o.preset));
        check(zrvl_set_option(ctx.get(), "tone", o.tone));
        check(zrvl_set_option(ctx.get(), "palette", o.palette_off ? 0 : 1));
        check(zrvl_set_option(ctx.get(), "clear", o.clear ? 1 : 0));
    }

    void open(const py::bytes& bytes, int kind) {
        const std::string_view data = bytes;
        check(zrvl_open(ctx.get(), reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                        static_cast<zrvl_file_kind>(kind)));
    }

    std::shared_ptr<Screen> screen() {
        auto s = std::make_shared<Screen>();
        int32_t w = 0, h = 0;
        size_t size = 0;
        check(zrvl_render_size(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, &w, &h, &size));
        s->width = w, s->height = h, s->pixels.resize(size);
        check(zrvl_render(ctx.get(), ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, s->pixels.data(), size));
        std::array<uint8_t, ZRVL_COLOURS * 3> rgb{};
        check(zrvl_render_colours(ctx.get(), rgb.data()));
        for (size_t i = 0; i < 3 * ZRVL_GRAPHICS_COLOURS; i += 3) s->colours.emplace_back(rgb[i], rgb[i + 1], rgb[i + 2]);
        return s;
    }

    std::shared_ptr<Picture> picture() {
        auto p = std::make_shared<Picture>();
        zrvl_kind kind{};
        zrvl_rect rect{};
        int32_t whole = 0;
        check(zrvl_picture_kind(ctx.get(), &kind));
        check(zrvl_picture_rect(ctx.get(), &rect));
        check(zrvl_picture_whole(ctx.get(), &whole));
        check(zrvl_picture_palette(ctx.get(), ZRVL_PALETTE_PICTURE, p->palette.data()));
        check(zrvl_picture_palette(ctx.get(), ZRVL_PALETTE_SHOWN, p->shown.data()));
        p->kind = kind_name(kind), p->x = rect.x, p->y = rect.y, p->width = rect.width, p->height = rect.height;
        p->whole = whole != 0;
        p->pixels.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
        p->pixels_error = zrvl_picture_pixels(ctx.get(), p->pixels.data(), p->pixels.size());
        if (p->pixels_error != ZRVL_OK) p->pixels.clear();
        return p;
    }

    // Every step of the open file, with the screen after each.
    void walk(File& file) {
        zrvl_step step{};
        for (zrvl_error err; (err = zrvl_next_step(ctx.get(), &step)) != ZRVL_END;) {
            check(err);
            Step s{.kind = step == ZRVL_STEP_PICTURE ? "picture" : step == ZRVL_STEP_KEY_WAIT ? "key_wait" : "file_end",
                   .picture = std::nullopt, .screen = nullptr};
            if (step == ZRVL_STEP_PICTURE) file.pictures.push_back(picture());
            if (!file.pictures.empty()) s.picture = file.pictures.size() - 1;
            s.screen = screen();
            file.steps.push_back(std::move(s));
        }
    }
};

Options options(int32_t preset, int32_t tone, bool palette_off, bool clear) {
    return {preset, tone, palette_off, clear};
}

File open_bytes(const py::bytes& bytes, int kind, const Options& o) {
    Context c(o);
    c.open(bytes, kind);
    File file;
    c.walk(file);
    return file;
}

// The screen the files leave, drawn in turn on one screen as the loader draws its arguments.
std::shared_ptr<Screen> screen_of(const std::vector<std::pair<py::bytes, int>>& files, const Options& o) {
    Context c(o);
    for (const auto& [bytes, kind] : files) {
        c.open(bytes, kind);
        while (zrvl_next_picture(c.ctx.get()) == ZRVL_OK) {}
    }
    return c.screen();
}

Palette palette_from(const Triples& values) {
    if (values.size() != 16) throw py::value_error("a palette has 16 (red, green, blue) entries");
    Palette out{};
    size_t i = 0;
    for (const auto& [red, green, blue] : values)
        for (int value : {red, green, blue}) {
            if (value < 0 || value > 15) throw py::value_error("palette values are 0..15");
            out[i++] = static_cast<uint8_t>(value);
        }
    return out;
}

py::bytes encode(const std::vector<std::shared_ptr<Picture>>& pictures) {
    std::unique_ptr<zrvl_encoder, decltype(&zrvl_encoder_free)> enc{zrvl_encoder_new(), zrvl_encoder_free};
    if (!enc) throw std::bad_alloc();
    for (const auto& p : pictures) {
        if (p->pixels_error != ZRVL_OK) check(p->pixels_error);
        const zrvl_rect rect{p->x, p->y, p->width, p->height};
        const zrvl_kind kind = kind_of(p->kind);
        const zrvl_error err = zrvl_encoder_add(enc.get(), kind, &rect, p->pixels.data(),
                                                kind == ZRVL_KIND_ZRV_PALETTE ? p->palette.data() : nullptr);
        if (err != ZRVL_OK) {
            const std::string why = zrvl_encoder_message(enc.get());
            throw Failure{err, why.empty() ? zrvl_strerror(err) : why};
        }
    }
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    check(zrvl_encoder_bytes(enc.get(), &bytes, &size));
    return {reinterpret_cast<const char*>(bytes), size};
}

// A picture made in Python, for encode: its pixels copied from any buffer of width x
// height colour numbers.
std::shared_ptr<Picture> new_picture(int32_t width, int32_t height, const py::buffer& pixels, const std::string& kind,
                                     int32_t x, int32_t y, const std::optional<Triples>& palette) {
    if (width < 0 || height < 0) throw py::value_error("width and height are not negative");
    auto p = std::make_shared<Picture>();
    p->kind = kind_name(kind_of(kind)), p->x = x, p->y = y, p->width = width, p->height = height;
    const py::buffer_info info = pixels.request();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (info.itemsize != 1 || static_cast<size_t>(info.size) != count)
        throw py::value_error("pixels are width x height bytes, one colour number 0..15 each");
    const py::bytes copy(py::reinterpret_steal<py::object>(PyBytes_FromObject(pixels.ptr())));
    const std::string_view data = copy;
    p->pixels.assign(data.begin(), data.end());
    for (uint8_t v : p->pixels)
        if (v > 15) throw py::value_error("colour number " + std::to_string(v) + " is not 0..15");
    if (palette) p->palette = p->shown = palette_from(*palette);
    return p;
}

py::tuple identify(const py::bytes& bytes) {
    const std::string_view data = bytes;
    zrvl_file_kind kind{};
    int32_t confidence = 0;
    check(zrvl_identify(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &kind, &confidence));
    return py::make_tuple(static_cast<int>(kind), confidence);
}

}  // namespace

PYBIND11_MODULE(_zrvl, m) {
    m.doc() = "The C API of libzrvl; use the zrvl package, which wraps it.";
    static py::exception<Failure> error(m, "Error");
    error.attr("__module__") = "zrvl";
    error.attr("__doc__") = "A failure of libzrvl: code is its zrvl_error number, message its words.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Failure& f) {
            py::object e = py::handle(error)(f.message);
            e.attr("code") = static_cast<int>(f.code);
            e.attr("message") = f.message;
            PyErr_SetObject(error.ptr(), e.ptr());
        }
    });
    m.attr("FILE_UNKNOWN") = static_cast<int>(ZRVL_FILE_UNKNOWN);
    m.attr("FILE_ZRV") = static_cast<int>(ZRVL_FILE_ZRV);
    m.attr("FILE_P") = static_cast<int>(ZRVL_FILE_P);
    m.attr("SCREEN_WIDTH") = ZRVL_SCREEN_WIDTH;
    m.attr("SCREEN_HEIGHT") = ZRVL_SCREEN_HEIGHT;
    m.attr("version") = zrvl_version();

    py::class_<Options>(m, "Options");
    m.def("options", &options);

    py::class_<Picture, std::shared_ptr<Picture>>(m, "Picture", py::buffer_protocol(), R"(One picture of a file.

Its pixels are colour numbers 0..15 row by row, cropped to its rectangle: the picture
is itself a buffer of shape (height, width), and `pixels` a memoryview of it, so that
numpy.asarray(picture) takes them without a copy.)")
        .def(py::init(&new_picture), py::arg("width"), py::arg("height"), py::arg("pixels"), py::kw_only(),
             py::arg("kind") = "zrv_palette", py::arg("x") = 0, py::arg("y") = 0, py::arg("palette") = py::none(),
             "A picture to encode: width x height colour numbers, placed at x, y (x and width multiples of 8); "
             "palette: 16 (red, green, blue) of 0..15, a zrv_palette picture's own.")
        // An exception may not leave the buffer slot: a picture without pixels is 0 x 0 there.
        .def_buffer([](Picture& p) {
            Indexed none;
            return buffer_of(p.pixels_error == ZRVL_OK ? static_cast<Indexed&>(p) : none);
        })
        .def_property_readonly("pixels",
                               [](py::object self) {
                                   check(self.cast<const Picture&>().pixels_error);
                                   return py::memoryview(py::buffer(self));
                               },
                               "Its colour numbers, a (height, width) memoryview of bytes; zrvl.Error when the "
                               "picture lies partly outside the visible screen.")
        .def_readonly("kind", &Picture::kind, "zrv, zrv_palette (its own palette), beta or raw_tile")
        .def_readonly("x", &Picture::x)
        .def_readonly("y", &Picture::y)
        .def_readonly("width", &Picture::width)
        .def_readonly("height", &Picture::height)
        .def_property_readonly("rect", [](const Picture& p) { return py::make_tuple(p.x, p.y, p.width, p.height); },
                               "(x, y, width, height) in screen pixels")
        .def_readonly("whole", &Picture::whole, "False when the file ended inside it")
        .def_property_readonly("palette", [](const Picture& p) { return triples(p.palette, 17); },
                               "Its own palette, or the preset it is given, undimmed: 16 (red, green, blue) of 0..255")
        .def_property_readonly("palette_values", [](const Picture& p) { return triples(p.palette, 1); },
                               "The same as the registers hold them, 0..15")
        .def_property_readonly("shown_palette", [](const Picture& p) { return triples(p.shown, 17); },
                               "The palette registers it is shown in (toned): 16 (red, green, blue) of 0..255")
        .def_property_readonly("shown_palette_values", [](const Picture& p) { return triples(p.shown, 1); },
                               "The same as the registers hold them, 0..15")
        .def("__repr__", [](const Picture& p) {
            return "<zrvl.Picture " + p.kind + " " + std::to_string(p.width) + "x" + std::to_string(p.height) + " at " +
                   std::to_string(p.x) + "," + std::to_string(p.y) + ">";
        });

    py::class_<Screen, std::shared_ptr<Screen>>(m, "Screen", py::buffer_protocol(),
                                                "The 640 x 400 graphics screen: colour numbers 0..15 through the "
                                                "buffer protocol, shape (400, 640).")
        .def_buffer([](Screen& s) { return buffer_of(s); })
        .def_property_readonly("pixels", [](py::object self) { return py::memoryview(py::buffer(self)); },
                               "Its colour numbers, a (height, width) memoryview of bytes")
        .def_readonly("width", &Screen::width)
        .def_readonly("height", &Screen::height)
        .def_readonly("palette", &Screen::colours, "The 16 palette registers as 8-bit (red, green, blue)");

    py::class_<Step>(m, "Step", "One step of the run as the loader takes them under -K.")
        .def_readonly("kind", &Step::kind, "picture (one was drawn), key_wait (after each picture of a .P file) "
                                           "or file_end (the wait after the file)")
        .def_readonly("picture", &Step::picture, "The index of the picture drawn last, None before the first")
        .def_readonly("screen", &Step::screen, "The screen after this step");

    py::class_<File>(m, "File")
        .def_readonly("pictures", &File::pictures)
        .def_readonly("steps", &File::steps);

    m.def("open_bytes", &open_bytes);
    m.def("screen_of", &screen_of);
    m.def("encode", &encode);
    m.def("identify", &identify);
}
