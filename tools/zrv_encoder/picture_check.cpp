// The read-back check: a packed file through the loader's own picture walk and decoders,
// picture by picture as it is packed.
//
// Each picture is decoded onto a screen that holds a known background everywhere, its
// own area first filled with a pattern of its own, so that a body which leaned on what
// the screen held before would not come out right by chance. Only the area is compared
// and put back, so a picture costs in proportion to its area. A byte written outside an
// area stays in the background: it shows when a later picture's area is checked before
// that picture is drawn over it, or when all planes are compared at the end. On any
// difference the file so far is walked once more, picture by picture over the whole
// screen, so that the message names the first picture at fault.
#include "zrv_encoder/picture_check.h"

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

// A picture's rectangle on screen, in byte columns and lines, as the loader addresses it:
// its lines 80 bytes apart from the first.
struct Area {
    int64_t x0, y0, columns, lines;
    bool holds(int offset) const {
        const int64_t from_first = offset - (y0 * kLineBytes + x0);
        return offset < kPlaneVisibleBytes && from_first >= 0 && from_first / kLineBytes < lines &&
               from_first % kLineBytes < columns;
    }
};

Area area_of(const PackPicture& p) { return {p.x0, p.y0, p.image.width / 8, p.image.height}; }

// What is kept of a picture once it is checked: enough to walk it again.
struct CheckedPicture {
    std::string name;
    Area area;
    bool kept = false;  // written as its own bytes: drawn, not compared
};

// The loaded bytes as the loader's walk reads them: the input, the walk and its picture.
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

// The plane byte the picture shows at one of its own byte columns and lines (bit 7 leftmost).
uint8_t picture_byte(const IndexedImage& image, int plane, int column, int line) {
    const uint8_t* pixel = &image.pixels[static_cast<size_t>(line) * image.width + column * 8];
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>(byte << 1 | (pixel[bit] >> plane & 1));
    return byte;
}

// ---- Picture by picture over the whole screen: the first difference as the message ----

// Compares the screen with the picture inside its area (when it is given) and with the
// pattern outside it; the first difference is the message.
bool compare_screen(const ScreenDevice& s, const ScreenDevice& before, const Area& area, const PackPicture* picture,
                    std::string& why) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        for (int offset = 0; offset < kPlaneStorageBytes; ++offset) {
            const bool inside = area.holds(offset);
            if (inside && !picture) continue;
            const int64_t from_first = offset - (area.y0 * kLineBytes + area.x0);
            const uint8_t want = inside ? picture_byte(picture->image, plane, static_cast<int>(from_first % kLineBytes),
                                                       static_cast<int>(from_first / kLineBytes))
                                        : before.planes[plane][offset];
            if (s.planes[plane][offset] != want) {
                why = std::string(inside ? "wrong byte" : "byte written outside the picture") + " in plane " +
                      std::to_string(plane) + " at offset " + std::to_string(offset);
                return false;
            }
        }
    }
    return true;
}

// Walks the file's bytes again, each checked picture and then `current` (when given) on
// a whole screen of its own pattern: the first fault, or success when none shows so.
Status first_fault(const std::vector<uint8_t>& file, const std::vector<CheckedPicture>& checked,
                   const PackPicture* current) {
    Reading r;
    r.walk = walk_start(r.picture);
    if (!copy_into_buffer(r.input, file.data(), file.size()))
        return failed("read-back check failed: no memory for the file");
    auto screen = std::make_unique<ScreenDevice>();
    auto before = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Status fault = succeeded();
    for (size_t i = 0; fault.ok() && i <= checked.size(); ++i) {
        const bool is_current = i == checked.size();
        if (is_current && !current) break;
        const std::string& name = is_current ? current->name : checked[i].name;
        auto fail = [&](const std::string& why) {
            return failed("read-back check failed for picture " + std::to_string(i + 1) + " (" + name + "): " + why);
        };
        fill_pattern(*screen, i);
        *before = *screen;
        if (is_current) {
            if (Status agrees = header_agrees(r, *current); !agrees.ok()) fault = fail(agrees.error);
        } else if (!walk_next_picture(r.walk, r.input, r.picture, kDefaultPreset)) {
            break;
        }
        if (!fault.ok()) break;
        walk_draw_picture(r.input, r.picture, *screen);
        if (!is_current && checked[i].kept) continue;
        std::string why;
        const Area area = is_current ? area_of(*current) : checked[i].area;
        if (!compare_screen(*screen, *before, area, is_current ? current : nullptr, why)) fault = fail(why);
    }
    release_buffer(r.input);
    return fault;
}

// ---- Area by area: cost in proportion to the pictures' area ----

// True when the area's bytes all lie in the visible planes (never otherwise for planned
// pictures); only the whole-screen walk can judge one that does not.
bool area_in_planes(const Area& a) { return placement_in_visible_planes(a.x0, a.y0, a.columns, a.lines); }

// True when every plane byte of the area is want(plane, offset, column, line).
template <class Want>
bool area_holds(const ScreenDevice& s, const Area& a, Want want) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int line = 0; line < a.lines; ++line)
            for (int column = 0, offset = static_cast<int>((a.y0 + line) * kLineBytes + a.x0); column < a.columns;
                 ++column, ++offset)
                if (s.planes[plane][offset] != want(plane, offset, column, line)) return false;
    return true;
}

// Fills the area's plane bytes with the picture's pattern.
void fill_area(ScreenDevice& s, const Area& a, size_t picture) {
    for (int plane = 0; plane < kPlaneCount; ++plane)
        for (int line = 0; line < a.lines; ++line)
            for (int column = 0, offset = static_cast<int>((a.y0 + line) * kLineBytes + a.x0); column < a.columns;
                 ++column, ++offset)
                s.planes[plane][offset] = pattern_byte(plane, offset, picture);
}

}  // namespace

struct PackCheck::State {
    std::function<std::vector<uint8_t>()> file_so_far;
    Reading reading;                 // the bytes taken and not yet read, behind the walk's cursor
    std::unique_ptr<ScreenDevice> screen = std::make_unique<ScreenDevice>();
    std::unique_ptr<ScreenDevice> background = std::make_unique<ScreenDevice>();
    std::unique_ptr<ScreenDevice> aside;  // where kept pictures are drawn, made for the first
    std::vector<CheckedPicture> checked;
    bool ended = false;  // a kept picture read past the end of the bytes, as its original ended the file

    // The failure of the first picture at fault, found by walking the file again; the
    // reason given when that walk finds none.
    Status fault(const PackPicture* current, const std::string& otherwise) const {
        if (Status first = first_fault(file_so_far(), checked, current); !first.ok()) return first;
        return failed(otherwise);
    }
};

PackCheck::PackCheck(std::function<std::vector<uint8_t>()> file_so_far) : state_(std::make_unique<State>()) {
    state_->file_so_far = std::move(file_so_far);
    state_->reading.walk = walk_start(state_->reading.picture);
    screen_power_on(*state_->background);
    fill_pattern(*state_->background, 0);
    *state_->screen = *state_->background;
}

PackCheck::~PackCheck() { release_buffer(state_->reading.input); }

Status PackCheck::take(const uint8_t* bytes, size_t size) {
    // The bytes not yet read and the new ones, in one block behind the cursor.
    PictureInput& input = state_->reading.input;
    const size_t left = input.bytes_left > 0 ? static_cast<size_t>(input.bytes_left) : 0;
    std::vector<uint8_t> joined;
    if (left > 0) {
        joined.assign(input.cursor, input.cursor + left);
        joined.insert(joined.end(), bytes, bytes + size);
        bytes = joined.data(), size = joined.size();
    }
    PictureInput taken;
    if (!copy_into_buffer(taken, bytes, size)) return failed("read-back check failed: no memory for the file");
    release_buffer(input);
    input = taken;
    return succeeded();
}

Status PackCheck::pass(const KeptPicture& kept) {
    State& s = *state_;
    const size_t i = s.checked.size();
    const std::string where = "read-back check failed for picture " + std::to_string(i + 1) + " (" + kept.name + "): ";
    Reading& r = s.reading;
    if (s.ended || r.input.bytes_left <= 0) return failed(where + "the file ends before it");
    const int32_t stray_before = r.walk.stray_bytes;
    if (!walk_next_picture(r.walk, r.input, r.picture, kDefaultPreset)) return failed(where + "the file ends before it");
    if (r.walk.stray_bytes != stray_before) return failed(where + "the loader would skip it as stray bytes");
    const Picture& got = r.picture;
    if (got.image_type != image_type_of(kept.kind) || got.x0 != kept.x0 || got.y0 != kept.y0 ||
        got.width != kept.columns || got.height != kept.lines)
        return failed(where + "its bytes are read as another kind of picture, or with another placement or size");
    if (!s.aside) s.aside = std::make_unique<ScreenDevice>();
    walk_draw_picture(r.input, r.picture, *s.aside);
    s.ended = r.input.bytes_left < 0;
    s.checked.push_back({kept.name, {kept.x0, kept.y0, kept.columns, kept.lines}, true});
    return succeeded();
}

Status PackCheck::check(const PackPicture& p) {
    State& s = *state_;
    const size_t i = s.checked.size();
    const Area area = area_of(p);
    const std::string where = "read-back check failed for picture " + std::to_string(i + 1) + " (" + p.name + "): ";
    if (s.ended) return failed(where + "the file ends before it");
    if (Status agrees = header_agrees(s.reading, p); !agrees.ok()) return s.fault(&p, where + agrees.error);
    if (!area_in_planes(area)) return s.fault(&p, where + "its area leaves the visible planes");
    const auto holds_background = [](int plane, int offset, int, int) { return pattern_byte(plane, offset, 0); };
    if (!area_holds(*s.screen, area, holds_background))  // an earlier picture wrote here
        return s.fault(&p, "read-back check failed: a byte written outside the pictures");
    fill_area(*s.screen, area, i);
    walk_draw_picture(s.reading.input, s.reading.picture, *s.screen);
    // Bytes read past those taken would be the next picture's in the whole file.
    if (s.reading.input.bytes_left < 0)
        return s.fault(&p, where + "the loader reads " + std::to_string(-s.reading.input.bytes_left) +
                               " bytes past its end");
    const auto holds_picture = [&](int plane, int, int column, int line) { return picture_byte(p.image, plane, column, line); };
    if (!area_holds(*s.screen, area, holds_picture)) return s.fault(&p, where + "a wrong byte in its area");
    fill_area(*s.screen, area, 0);
    s.checked.push_back({p.name, area});
    return succeeded();
}

Status PackCheck::finish() {
    State& s = *state_;
    if (s.reading.input.bytes_left != 0 && !(s.ended && s.reading.input.bytes_left < 0))
        return failed("read-back check failed: " + std::to_string(s.reading.input.bytes_left) +
                      " bytes left after the last picture");
    if (std::memcmp(s.screen->planes, s.background->planes, sizeof s.screen->planes) != 0)
        return s.fault(nullptr, "read-back check failed: a byte written outside the pictures");
    return succeeded();
}

Status check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures) {
    PackCheck check([&] { return file; });
    if (Status taken = check.take(file.data(), file.size()); !taken.ok()) return taken;
    for (const PackPicture& p : pictures)
        if (Status checked = check.check(p); !checked.ok()) return checked;
    return check.finish();
}
