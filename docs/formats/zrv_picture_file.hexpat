// ImHex pattern of the PC-9801 .ZRV / .P picture file, the same layout as
// zrv_picture_file.ksy: pictures back to back, each a zrv header and a ZRV body, a beta
// header and a beta body, or a headerless raw tile; header fields coloured, palette
// entries shown in their colours (4-bit values taken to 8 bits).
#pragma description PC-9801 .ZRV / .P picture file
#pragma endian little
#pragma MIME image/x-zrv

#include <std/mem.pat>
#include <std/string.pat>

// True when the bytes at the offset are the tag.
fn tag_at(u128 offset, str tag) {
    if (offset + std::string::length(tag) > std::mem::size()) return false;
    return std::mem::read_string(offset, std::string::length(tag)) == tag;
};

// A file that begins with a header picture holds no tiles: bytes there that start no
// header are stray, skipped one at a time.
bool first_is_header = tag_at(0, "zrv") || tag_at(0, "beta");

// The plane bytes the current ZRV body's commands have produced.
s32 zrv_walked = 0;

struct Placement {
    s16 x0 [[color("4060E0"), comment("left edge, in byte columns of 8 pixels")]];
    s16 y0 [[color("4060E0"), comment("top line")]];
    s16 width [[color("40A0E0"), comment("byte columns")]];
    s16 height [[color("40A0E0"), comment("lines")]];
} [[format("placement_text")]];

fn placement_text(Placement p) {
    return std::format("{} x {} at {},{}", p.width * 8, p.height, p.x0 * 8, p.y0);
};

struct PaletteEntry {
    u8 red;
    u8 green;
    u8 blue;
} [[color(std::format("{:02X}{:02X}{:02X}", (red & 15) * 17, (green & 15) * 17, (blue & 15) * 17)),
    format("palette_entry_text")]];

fn palette_entry_text(PaletteEntry e) {
    return std::format("#{:X}{:X}{:X}", e.red & 15, e.green & 15, e.blue & 15);
};

// A command byte: the command in its high nibble, a count in its low one (0: the count is
// the next byte, 1 announcing 256 + the byte after it). 0 fill, 1 literals, 2 and E
// nothing, 3..7 pairs, 8..D copies of plane 0, plane 1 or the previous plane (as is or
// complemented), F FF to the foot of the current plane's column.
struct ZrvCommand<auto Lines> {
    u8 command [[color("E0A040")]];
    u8 op = command >> 4;
    u16 count = command & 0x0F;
    if (count == 0) {
        u8 count_byte [[color("C08030")]];
        count = count_byte;
        if (count_byte == 1) {
            u8 count_high [[color("C08030")]];
            count = 256 + count_high;
        }
    }
    if (op == 0x0) u8 fill [[color("60C060")]];
    if (op == 0x1) u8 literals[count] [[color("80D080")]];
    if (op == 0xF) zrv_walked += Lines - zrv_walked % Lines;
    else if (op >= 0x3 && op <= 0x7) zrv_walked += 2 * count;
    else if (op != 0x2 && op != 0xE) zrv_walked += count;
};

struct ZrvPicture {
    char tag[3] [[color("E04040")]];
    padding[3];
    s16 palette_flag [[color("E08040"), comment("2: a palette of its own follows")]];
    Placement placement;
    padding[4];
    if (palette_flag == 2) PaletteEntry palette[16];
    s32 walk_bytes = placement.width > 0 && placement.height > 0 ? placement.width * 4 * placement.height : 0;
    zrv_walked = 0;
    if (walk_bytes > 0)
        ZrvCommand<placement.height> commands[while(zrv_walked < walk_bytes && !std::mem::eof())];
};

struct BetaPicture {
    char tag[4] [[color("E04040")]];
    Placement placement;
    padding[20];
    if (placement.width > 0 && placement.height > 0)
        u8 body[placement.width * 4 * placement.height] [[comment("each line, each byte column: planes 0..3")]];
};

struct RawTile {
    u8 body[std::mem::size() - $ >= 7168 ? 7168 : std::mem::size() - $]
        [[comment("14 byte columns x 128 lines, each plane in turn")]];
};

struct Picture {
    if (tag_at($, "zrv")) ZrvPicture zrv;
    else if (tag_at($, "beta")) BetaPicture beta;
    else if (first_is_header) u8 stray [[color("808080"), comment("a stray byte")]];
    else RawTile tile;
};

Picture pictures[while(!std::mem::eof())] @ 0x00;
