#include "support/loader_screen.h"

#include "support/device_dir.h"

#include <gtest/gtest.h>

RgbPicture loader_screen(const std::string& picture_file) {
    DeviceDir dev;
    const ProcessResult shown = dev.run("zrvl", {"-C", picture_file});
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    const ProcessResult png = dev.run("pc98screen", {"png", dev.dir.file("screen.png")});
    EXPECT_EQ(png.exit_code, 0) << png.err;
    RgbPicture screen;
    EXPECT_TRUE(read_png_rgb(dev.dir.file("screen.png"), screen));
    return screen;
}
