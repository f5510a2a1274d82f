// Prints every picture of a .ZRV or .P file: its kind, its rectangle, whether it is whole.
#include <zrvl/zrvl.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: pictures FILE.ZRV|FILE.P\n"), 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    zrvl::context ctx;
    zrvl::error err = ctx.open(bytes, zrvl::kind_of_name(argv[1]));
    while (err == ZRVL_OK && (err = ctx.next_picture()) == ZRVL_OK) {
        const zrvl_rect r = ctx.picture_rect();
        std::printf("kind %d: %d x %d at %d,%d%s\n", ctx.picture_kind(), r.width, r.height, r.x, r.y,
                    ctx.picture_whole() ? "" : " (cut)");
    }
    if (err != ZRVL_END) return std::fprintf(stderr, "%s: %s\n", argv[1], zrvl::message(err).data()), 1;
    return 0;
}
