// The read-back check: a packed file through the loader's own picture walk and decoders.
//
// Each picture is decoded onto a screen that holds a known background everywhere, its
// own area first filled with a pattern of its own, so that a body which leaned on what
// the screen held before would not come out right by chance. Only the area is compared
// and put back, so a picture costs in proportion to its area. A byte written outside an
// area stays in the background: it shows when a later picture's area is checked before
// that picture is drawn over it, or when all planes are compared at the end. On any
// difference the file is checked once more, picture by picture over the whole screen, so
// that the message names the first picture at fault.
#include "zrv_encoder/picture_pack.h"

#include "base/picture_format.h"
#include "base/settings.h"
#include "load/buffer_block.h"
#include "load/picture_walk.h"
#include "palette/presets.h"
#include "pc98/screen.h"
#include "render/screen_image.h"

#include <cstring>
#include <memory>

namespace {

// The pattern byte of a picture at a plane offset; picture 0's is the area check's background.
uint8_t pattern_byte(int plane, int offset, size_t picture) {
    return static_cast<uint8_t>(offset * 7 + plane * 61 + picture * 29 + (offset >> 8));
}

// Fills every plane byte with the picture's pattern.
void fill_pattern(ScreenDevice& s, size_t picture) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int offset = 0; offset < kPlaneStorageBytes; ++offset) s.planes[plane][offset] = pattern_byte(plane, offset, picture);
}

// The loaded file as the loader's walk reads it: the input, the walk and its picture.
struct Reading {
    PictureInput input;
    PictureWalk walk;
    Picture picture;
};

// Takes the next picture with the loader's walk and checks what its header says against
// the picture: fails with what differs.
Status header_agrees(Reading& r, const PackPicture& p) {
    if (r.input.bytes_left <= 0) return failed("the file ends before it");
    const int32_t stray_before = r.walk.stray_bytes;
    if (!walk_next_picture(r.walk, r.input, r.picture, kDefaultPreset)) return failed("the file ends before it");
    if (r.walk.stray_bytes != stray_before) return failed("the loader would skip it as stray bytes");
    const Picture& got = r.picture;
    if (got.image_type != image_type_of(p.kind)) return failed("read as another kind of picture");
    if (got.x0 != p.x0 || got.y0 != p.y0 || got.width != p.image.width / 8 || got.height != p.image.height)
        return failed("read with another placement or size");
    if (p.kind == PackKind::zrv) {
        // After a tile the loader shows every picture in the tile palette.
        const Palette want = r.walk.tiles_seen > 0 ? preset_palettes[kTilePreset] : picture_palette(p);
        if (std::memcmp(got.palette.rgb, want.rgb, kPaletteBytes) != 0) return failed("read with another palette");
    }
    return succeeded();
}

// ---- Picture by picture over the whole screen: the first difference as the message ----

// Compares the screen with the picture's planes inside its area and with the pattern
// outside it; the first difference is the message.
bool compare_screen(const ScreenDevice& s, const ScreenDevice& before, const PackPicture& p, std::string& why) {
    const ScreenPlanes planes = picture_planes(p);
    // The area's offsets, as the loader addresses them: its lines 80 apart from the first.
    const int64_t first = p.y0 * kLineBytes + p.x0, columns = p.image.width / 8, lines = p.image.height;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        for (int offset = 0; offset < kPlaneStorageBytes; ++offset) {
            const int64_t from_first = offset - first;
            const bool inside = offset < kPlaneVisibleBytes && from_first >= 0 && from_first / kLineBytes < lines &&
                                from_first % kLineBytes < columns;
            const uint8_t want = inside ? planes[plane][offset] : before.planes[plane][offset];
            if (s.planes[plane][offset] != want) {
                why = std::string(inside ? "wrong byte" : "byte written outside the picture") + " in plane " +
                      std::to_string(plane) + " at offset " + std::to_string(offset);
                return false;
            }
        }
    }
    return true;
}

// Walks the loaded file against the pictures, each on a whole screen of its own pattern.
Status check_whole_screens(Reading& r, const std::vector<PackPicture>& pictures) {
    auto screen = std::make_unique<ScreenDevice>();
    auto before = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PackPicture& p = pictures[i];
        auto fail = [&](const std::string& why) {
            return failed("read-back check failed for picture " + std::to_string(i + 1) + " (" + p.name + "): " + why);
        };
        fill_pattern(*screen, i);
        *before = *screen;
        if (Status agrees = header_agrees(r, p); !agrees.ok()) return fail(agrees.error);
        walk_draw_picture(r.input, r.picture, *screen);
        std::string why;
        if (!compare_screen(*screen, *before, p, why)) return fail(why);
    }
    if (r.input.bytes_left != 0)
        return failed("read-back check failed: " + std::to_string(r.input.bytes_left) +
                      " bytes left after the last picture");
    return succeeded();
}

// ---- Area by area: cost in proportion to the pictures' area ----

// A picture's rectangle on screen, in byte columns and lines.
struct Area {
    int x0, y0, columns, lines;
};

// The picture's area; false when its bytes do not all lie in the visible planes (never so
// for planned pictures), which only the whole-screen walk can judge. An area may run past
// column 79 onto the following line, as the loader's offsets do.
bool picture_area(const PackPicture& p, Area& area) {
    if (!placement_in_visible_planes(p.x0, p.y0, p.image.width / 8, p.image.height)) return false;
    area = {static_cast<int>(p.x0), static_cast<int>(p.y0), p.image.width / 8, p.image.height};
    return true;
}

// The plane byte the picture shows at one of its own byte columns and lines (bit 7 leftmost).
uint8_t picture_byte(const IndexedImage& image, int plane, int column, int line) {
    const uint8_t* pixel = &image.pixels[static_cast<size_t>(line) * image.width + column * 8];
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>(byte << 1 | (pixel[bit] >> plane & 1));
    return byte;
}

// True when every plane byte of the area is want(plane, offset, column, line).
template <class Want>
bool area_holds(const ScreenDevice& s, const Area& a, Want want) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int line = 0; line < a.lines; ++line)
            for (int column = 0, offset = (a.y0 + line) * kLineBytes + a.x0; column < a.columns; ++column, ++offset)
                if (s.planes[plane][offset] != want(plane, offset, column, line)) return false;
    return true;
}

// Fills the area's plane bytes with the picture's pattern.
void fill_area(ScreenDevice& s, const Area& a, size_t picture) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int line = 0; line < a.lines; ++line)
            for (int column = 0, offset = (a.y0 + line) * kLineBytes + a.x0; column < a.columns; ++column, ++offset)
                s.planes[plane][offset] = pattern_byte(plane, offset, picture);
}

// Walks the loaded file against the pictures area by area: true when every picture reads
// back and nothing outside the areas changed; no message.
bool areas_read_back(Reading& r, const std::vector<PackPicture>& pictures) {
    auto screen = std::make_unique<ScreenDevice>();
    auto background = std::make_unique<ScreenDevice>();
    screen_power_on(*background);
    fill_pattern(*background, 0);
    *screen = *background;
    const auto holds_background = [](int plane, int offset, int, int) { return pattern_byte(plane, offset, 0); };
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PackPicture& p = pictures[i];
        Area area;
        if (!header_agrees(r, p).ok() || !picture_area(p, area)) return false;
        if (!area_holds(*screen, area, holds_background)) return false;  // an earlier picture wrote here
        fill_area(*screen, area, i);
        walk_draw_picture(r.input, r.picture, *screen);
        const auto holds_picture = [&](int plane, int, int column, int line) {
            return picture_byte(p.image, plane, column, line);
        };
        if (!area_holds(*screen, area, holds_picture)) return false;
        fill_area(*screen, area, 0);
    }
    return r.input.bytes_left == 0 && std::memcmp(screen->planes, background->planes, sizeof screen->planes) == 0;
}

// Runs one of the two walks over a fresh copy of the file; false without memory for it.
template <class Walk>
bool run_walk(const std::vector<uint8_t>& file, Walk check) {
    Reading r;
    r.walk = walk_start(r.picture);
    if (!copy_into_buffer(r.input, file.data(), file.size())) return false;
    check(r);
    release_buffer(r.input);
    return true;
}

}  // namespace

Status check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures) {
    bool areas_read = false;
    Status whole = failed("read-back check failed: no memory for the file");
    if (!run_walk(file, [&](Reading& r) { areas_read = areas_read_back(r, pictures); })) return whole;
    if (areas_read) return succeeded();
    if (!run_walk(file, [&](Reading& r) { whole = check_whole_screens(r, pictures); })) return whole;
    // A stray byte can equal one pattern and not the other: a failure all the same.
    return whole.ok() ? failed("read-back check failed: a byte written outside the pictures") : whole;
}
