// The live window: SDL2 shows each frame at 56.42 Hz, stretched to the chosen shape.
#include "window.h"

#include "frame.h"
#include "snapshot.h"

#include "pc98/vsync.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kFrameRate = kFramesPer100Seconds / 100.0;  // vertical sync of the 640 x 400 mode

struct View {
    int scale = 1;
    bool aspect = false;
};

// The window size of a view.
void view_size(const View& view, int& width, int& height) {
    width = kScreenWidth * view.scale;
    height = (view.aspect ? kMonitorHeight : kScreenHeight) * view.scale;
}

// Converts a frame's indices and colours into ARGB8888 pixels.
void frame_pixels(const IndexedImage& frame, std::vector<uint32_t>& out) {
    std::array<uint32_t, 16> argb{};
    for (size_t n = 0; n < frame.colors.size() && n < argb.size(); ++n)
        argb[n] = 0xff000000u | frame.colors[n][0] << 16 | frame.colors[n][1] << 8 | frame.colors[n][2];
    out.resize(frame.pixels.size());
    for (size_t i = 0; i < frame.pixels.size(); ++i) out[i] = argb[frame.pixels[i] & 15];
}

// Saves a snapshot and says where it went.
void snapshot(const IndexedImage& frame) {
    std::string name, error;
    if (save_snapshot(frame, name, error)) std::printf("pc98view: saved %s\n", name.c_str());
    else std::fprintf(stderr, "pc98view: cannot save a snapshot: %s\n", error.c_str());
    std::fflush(stdout);
}

// Handles one key; false when it asks to quit.
bool handle_key(const SDL_KeyboardEvent& key, View& view, SDL_Window* window, const IndexedImage& frame) {
    const SDL_Keycode k = key.keysym.sym;
    if (k == SDLK_q || k == SDLK_ESCAPE) return false;
    if (key.repeat) return true;
    if (k == SDLK_s) {
        snapshot(frame);
        return true;
    }
    if (k == SDLK_a) view.aspect = !view.aspect;
    else if (k >= SDLK_1 && k <= SDLK_4) view.scale = static_cast<int>(k - SDLK_0);
    else return true;
    int width, height;
    view_size(view, width, height);
    SDL_SetWindowSize(window, width, height);
    return true;
}

// Waits until the next frame is due; a late frame starts the count afresh.
void wait_frame(uint64_t& due) {
    const uint64_t period = static_cast<uint64_t>(SDL_GetPerformanceFrequency() / kFrameRate);
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= due) {
        due = now + period;
        return;
    }
    SDL_Delay(static_cast<uint32_t>((due - now) * 1000 / SDL_GetPerformanceFrequency()));
    due += period;
}

}  // namespace

int run_window(const ScreenDevice& s) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "pc98view: cannot open a window: %s (try --once FILE.png)\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    View view;
    int width, height;
    view_size(view, width, height);
    SDL_Window* window = SDL_CreateWindow("pc98view", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                        kScreenWidth, kScreenHeight)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "pc98view: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::vector<uint32_t> pixels;
    uint64_t due = SDL_GetPerformanceCounter();
    for (bool running = true; running;) {
        const IndexedImage frame = screen_frame(s);
        SDL_Event event;
        while (running && SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) running = false;
            else if (event.type == SDL_KEYDOWN) running = handle_key(event.key, view, window, frame);
        }
        frame_pixels(frame, pixels);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * static_cast<int>(sizeof(uint32_t)));
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        wait_frame(due);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
