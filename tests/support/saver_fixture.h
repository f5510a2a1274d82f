// Screens for the saver tests: a picture painted into an in-memory screen, saved as the
// device file of a test directory, and the savers run on it there.
#pragma once

#include "pc98/screen.h"
#include "support/process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Contents a saver meets: flat colour, ordered-dither shading as in 16-colour art, noise;
// and bands of noise that repeats only along one MAG copy offset each.
enum class Content { flat, dithered, noise, copy_bands };

// Colour index of pixel (x, y) of each kind of content.
int content_pixel(Content content, int x, int y);

struct SaverScreen {
    SaverScreen();
    TempDir dir;
    std::unique_ptr<ScreenDevice> screen;
    std::string device() const { return dir.file("screen.dev"); }

    // Paints the whole screen with the content.
    void paint(Content content);
    // Writes the device file.
    void save() const;
    // The 48-byte palette file beside NAME.MAG.
    void write_palette_file(const std::string& name, const std::vector<uint8_t>& rgb) const;
    // Options for a run in the directory on the device, without input.
    ProcessOptions options() const;
    // Runs a tool of build/bin in the directory on the device.
    ProcessResult run(const std::string& tool, const std::vector<std::string>& args) const;
    // The names in the directory, sorted.
    std::vector<std::string> files() const;
};

// A palette file's 48 bytes that differ from the registers: red, green, blue of entry n.
std::vector<uint8_t> test_palette();
