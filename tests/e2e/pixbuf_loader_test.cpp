// The installed GdkPixbuf loader module in programs built on GdkPixbuf: Python's bindings
// (Debian's python3-gi) and gdk-pixbuf-thumbnailer, each finding it through a loaders'
// cache named by GDK_PIXBUF_MODULE_FILE and the file types in a home of the test's own.
// Every sample shows as the screen `zrvl -C FILE` leaves, a MAG file as its own picture; hostile files give an error and
// the host program goes on (in the ASan build too, with the runtime preloaded into it).
#include "support/desktop_home.h"
#include "support/loader_screen.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sample(const std::string& name) { return ZRVL_SOURCE_DIR "/samples/" + name; }

// What Python's GdkPixbuf makes of files, one command a run:
//   pixels FILE   "WIDTH HEIGHT ROWSTRIDE CHANNELS\n", then the pixel bytes
//   load FILE...  a line a file: "ok WIDTH HEIGHT" or "error CODE MESSAGE"
//   info FILE     "FORMAT WIDTH HEIGHT", the size alone
//   stream TYPE FILE  "WIDTH HEIGHT", written in pieces to a loader made for the MIME type
//   formats       the zrv format's MIME types and extensions
const char kScript[] = R"(
import sys, gi
gi.require_version('GdkPixbuf', '2.0')
from gi.repository import GdkPixbuf, GLib
command, args = sys.argv[1], sys.argv[2:]
if command == 'pixels':
    p = GdkPixbuf.Pixbuf.new_from_file(args[0])
    sys.stdout.buffer.write(b'%d %d %d %d\n' % (p.get_width(), p.get_height(), p.get_rowstride(), p.get_n_channels()))
    sys.stdout.buffer.write(p.get_pixels())
elif command == 'load':
    for name in args:
        try:
            p = GdkPixbuf.Pixbuf.new_from_file(name)
            print('ok', p.get_width(), p.get_height())
        except GLib.Error as e:
            print('error', e.code, e.message)
elif command == 'info':
    f, w, h = GdkPixbuf.Pixbuf.get_file_info(args[0])
    print(f.get_name(), w, h)
elif command == 'stream':
    loader = GdkPixbuf.PixbufLoader.new_with_mime_type(args[0])
    data = open(args[1], 'rb').read()
    for at in range(0, len(data), 1000):
        loader.write(data[at:at + 1000])
    loader.close()
    p = loader.get_pixbuf()
    print(p.get_width(), p.get_height())
elif command == 'formats':
    for f in GdkPixbuf.Pixbuf.get_formats():
        if f.get_name() == 'zrv':
            print(' '.join(f.get_mime_types()), ' '.join(f.get_extensions()), f.get_license())
)";

class PixbufLoader : public testing::Test {
protected:
    static void SetUpTestSuite() { desktop_ = new DesktopHome; }
    static void TearDownTestSuite() { delete desktop_; }
    static ProcessResult python(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"-c", kScript};
        all.insert(all.end(), args.begin(), args.end());
        return desktop_->run(kSystemPython, all);
    }
    static DesktopHome* desktop_;
};

DesktopHome* PixbufLoader::desktop_ = nullptr;

// The pixels of a pixbuf as the script's pixels command gives them.
RgbPicture pixbuf_pixels(const std::string& out) {
    std::istringstream header(out.substr(0, out.find('\n')));
    int width = 0, height = 0, stride = 0, channels = 0;
    header >> width >> height >> stride >> channels;
    RgbPicture picture{width, height, {}};
    const std::string pixels = out.substr(out.find('\n') + 1);
    if (channels != 3 || pixels.size() < static_cast<size_t>(stride) * (height - 1) + width * 3) return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const char* p = pixels.data() + static_cast<size_t>(y) * stride + x * 3;
            picture.rgb.push_back({uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])});
        }
    return picture;
}

class PixbufSample : public PixbufLoader, public testing::WithParamInterface<std::string> {};

TEST_P(PixbufSample, OpensAsTheScreenTheLoaderLeaves) {
    const ProcessResult r = python({"pixels", sample(GetParam())});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const RgbPicture shown = pixbuf_pixels(r.out);
    EXPECT_EQ(shown.width, 640);
    EXPECT_EQ(shown.height, 400);
    EXPECT_TRUE(shown.rgb == loader_screen(sample(GetParam())).rgb);
}

// gdk-pixbuf-thumbnailer, the file managers' thumbnailer of every GdkPixbuf format, makes
// of a picture file what it makes of a PNG of the same screen.
TEST_P(PixbufSample, ThumbnailsAsAPngOfTheSameScreen) {
    TempDir dir;
    const RgbPicture screen = loader_screen(sample(GetParam()));
    PngInput png;
    png.width = screen.width, png.height = screen.height, png.color_type = 2;  // RGB
    for (const auto& pixel : screen.rgb) png.samples.insert(png.samples.end(), pixel.begin(), pixel.end());
    ASSERT_EQ(write_png_input(dir.file("screen.png"), png), "");
    RgbPicture made[2];
    const std::string inputs[2] = {sample(GetParam()), dir.file("screen.png")};
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("thumbnail" + std::to_string(i) + ".png");
        const ProcessResult r = desktop_->run("/usr/bin/gdk-pixbuf-thumbnailer", {"-s", "256", inputs[i], out});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(read_png_rgb(out, made[i])) << inputs[i];
    }
    EXPECT_EQ(made[0].width, 256);
    EXPECT_EQ(made[0].height, 160);
    EXPECT_TRUE(made[0].rgb == made[1].rgb);
}

INSTANTIATE_TEST_SUITE_P(Samples, PixbufSample, testing::Values("CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P"),
                         [](const testing::TestParamInfo<std::string>& p) { return test_name_of(p.param); });

TEST_F(PixbufLoader, RegistersBothTypesAndTheirExtensions) {
    const ProcessResult r = python({"formats"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "image/x-zrv image/x-zrv-p image/x-mag zrv p mag MIT\n");
}

TEST_F(PixbufLoader, GivesTheSizeAloneWhenAskedForIt) {
    const ProcessResult r = python({"info", sample("LANDSCAP.ZRV")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "zrv 640 400\n");
}

// The size is fixed, so it is given without drawing: a file whose drawing would be refused
// as too costly still has it.
TEST_F(PixbufLoader, GivesTheSizeWithoutDrawingThePictures) {
    TempDir dir;
    write_file(dir.file("FLAT.ZRV"), flat_zrv_pictures(2032));
    const ProcessResult r = python({"info", dir.file("FLAT.ZRV")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "zrv 640 400\n");
}

// As image viewers load: a loader for the type the file manager found, fed in pieces.
TEST_F(PixbufLoader, LoadsInPiecesForEitherType) {
    for (const char* type : {"image/x-zrv", "image/x-zrv-p"}) {
        const ProcessResult r = python({"stream", type, sample("MIXED.P")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "640 400\n") << type;
    }
}

// A MAG file opens as its own picture in its own palette, from a file or in pieces.
TEST_F(PixbufLoader, OpensAMagFileAsItsOwnPicture) {
    TempDir dir;
    const std::string mag = dir.file("SHOT.MAG");
    write_file(mag, tiny_mag(16, 3, "\x01\x23\x45\x67"));
    const ProcessResult r = python({"pixels", mag});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const RgbPicture shown = pixbuf_pixels(r.out);
    ASSERT_EQ(shown.width, 8);
    ASSERT_EQ(shown.height, 1);
    for (int x = 0; x < 8; ++x) {
        const uint8_t grey = static_cast<uint8_t>(x * 17);
        EXPECT_EQ(shown.at(x, 0), (std::array<uint8_t, 3>{grey, grey, grey})) << x;
    }
    EXPECT_EQ(python({"info", mag}).out, "zrv 8 1\n");
    const ProcessResult streamed = python({"stream", "image/x-mag", mag});
    EXPECT_EQ(streamed.exit_code, 0) << streamed.err;
    EXPECT_EQ(streamed.out, "8 1\n");
    write_file(mag, tiny_mag(16, 3, "\x01\x23"));  // 2 of the 4 bytes of pixel data the header names
    EXPECT_EQ(python({"load", mag}).out,
              "error 0 Failed to load image “" + mag + "”: the pixel data lie outside the file\n");
}

struct HostileCase {
    std::string name;
    std::string bytes;  // the file's bytes (named .ZRV); "huge" a sparse file of 64 MiB + 1
    std::string line;   // what the host gets: "ok 640 400", or the start of "error CODE MESSAGE"
};

const HostileCase kHostile[] = {
    {"no bytes", "", "error 0 Image file “FILE” contains no data"},
    {"bytes that are no picture", std::string(100, '\x99'),
     "error 0 Failed to load image “FILE”: no picture: neither a header nor a whole raw tile at its start"},
    {"larger than 64 MiB", "huge",
     "error 0 Failed to load image “FILE”: larger than 64 MiB, the most the desktop's programs read"},
    {"a picture beyond 2,048 screens", zrv_header(0, 0, 0, 32767, 32767) + std::string(4, '\xf1'),
     "error 0 Failed to load image “FILE”: its pictures cover more than 2048 screens"},
    {"pictures of no height beyond 2,048 screens", flat_zrv_pictures(2032),
     "error 0 Failed to load image “FILE”: its pictures cover more than 2048 screens"},
    {"a tag alone", "zrv", "error 0 Failed to load image “FILE”: no whole picture: the file ends within its first"},
    {"a header cut short", zrv_header(2, 0, 0, 80, 400).substr(0, 12),
     "error 0 Failed to load image “FILE”: no whole picture: the file ends within its first"},
    {"placement off every plane", zrv_header(0, 32767, 32767, 300, 300) + std::string(1000, '\x1f'), "ok 640 400"},
    {"negative size", beta_header(-5, -5, -100, -100) + std::string(64, '\xff'), "ok 640 400"},
    {"a long count at the very end", zrv_header(0, 0, 0, 80, 400) + std::string("\x00\x01", 2),
     "error 0 Failed to load image “FILE”: no whole picture: the file ends within its first"},
    {"thousands of empty pictures", [] {
         std::string many;
         for (int i = 0; i < 20000; ++i) many += zrv_header(2, i % 80, i % 400, 0, 0, std::string(48, '\x0f'));
         return many;
     }(), "ok 640 400"},
};

TEST_F(PixbufLoader, RefusesHostileFilesWithAnErrorAndTheHostGoesOn) {
    TempDir dir;
    std::vector<std::string> args = {"load"};
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        const std::string& path = args.emplace_back(dir.file("hostile" + std::to_string(i) + ".ZRV"));
        if (kHostile[i].bytes == "huge") {
            write_file(path, "zrv");
            ASSERT_EQ(truncate(path.c_str(), (off_t{64} << 20) + 1), 0);
        } else {
            write_file(path, kHostile[i].bytes);
        }
    }
    const ProcessResult r = python(args);
    ASSERT_EQ(r.exit_code, 0) << "the host program ended: " << r.err;
    std::istringstream lines(r.out);
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        std::string line, expected = kHostile[i].line;
        std::getline(lines, line);
        if (const size_t at = expected.find("FILE"); at != std::string::npos)
            expected.replace(at, 4, args[i + 1]);
        EXPECT_TRUE(line.starts_with(expected)) << kHostile[i].name << ": " << line;
    }
}

}  // namespace
