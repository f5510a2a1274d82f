// zrvunpack --sheet within the sides viewers take: a sheet of more rows than 32,767 pixels
// hold is split into numbered pages of whole rows, and a row holds no more cells than fit
// in 32,767 pixels.
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A .P file of `count` 8 x 1 pictures: one of the smallest parts a sheet can show.
std::string small_parts(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) file += tiny_zrv(i % 80, i % 400, "abcd");
    return file;
}


struct PageCase {
    const char* name;
    std::string (*file)();
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::pair<int, int>>> pages;  // file, width x height
    std::vector<std::string> absent;
};

// Parts of 8 x 1 at --shrink=1 in one column: cells of 8 + 8 by 1 + 4 + 16 + 8 pixels, 8
// around them, so that a page of at most 32,767 holds (32,767 - 8) / 29 = 1,129 rows.
// Screens at --shrink=1: cells of 640 + 8 by 400 + 28, (32,767 - 8) / 648 = 50 a row.
const PageCase kPageCases[] = {
    {.name = "one page as long as it fits",
     .file = [] { return small_parts(1129); },
     .options = {"--parts", "--columns=1", "--shrink=1"},
     .pages = {{"sheet.png", {8 + 16, 8 + 1129 * 29}}},
     .absent = {"sheet-1.png"}},
    {.name = "a row more takes a second page",
     .file = [] { return small_parts(1130); },
     .options = {"--parts", "--columns=1", "--shrink=1"},
     .pages = {{"sheet-1.png", {8 + 16, 8 + 1129 * 29}}, {"sheet-2.png", {8 + 16, 8 + 29}}},
     .absent = {"sheet.png", "sheet-3.png"}},
    {.name = "no more cells a row than fit",
     .file = [] { return small_parts(51); },
     .options = {"--stops", "--columns=1000", "--shrink=1"},
     .pages = {{"sheet.png", {8 + 50 * 648, 8 + 2 * 428}}},
     .absent = {}},
};

class SheetPages : public testing::TestWithParam<PageCase> {};

TEST_P(SheetPages, EveryPageWithinTheSidesViewersTake) {
    const PageCase& c = GetParam();
    DeviceDir scene;
    write_file(scene.dir.file("PARTS.P"), c.file());
    std::vector<std::string> args = {"-q", "--sheet=sheet.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("PARTS.P");
    const ProcessResult r = scene.run("zrvunpack", args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& [name, size] : c.pages) {
        RgbPicture page;
        ASSERT_TRUE(read_png_rgb(scene.dir.file(name), page)) << name;
        EXPECT_EQ(page.width, size.first) << name;
        EXPECT_EQ(page.height, size.second) << name;
        EXPECT_LE(page.width, 32767) << name;
        EXPECT_LE(page.height, 32767) << name;
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(file_exists(scene.dir.file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Sides, SheetPages, testing::ValuesIn(kPageCases), RowName());

TEST(SheetPages, StandardOutputTakesOnlyASheetOfOnePage) {
    DeviceDir scene;
    write_file(scene.dir.file("PARTS.P"), small_parts(1130));
    const ProcessResult r = scene.run("zrvunpack", {"--sheet=-", "--parts", "--columns=1", "--shrink=1", "PARTS.P"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("the sheet takes 2 pages of at most 32767 pixels"), std::string::npos) << r.err;
}

}  // namespace
