// Another program moving the text screen's cursor, played by a thread of the test: until it
// is destroyed it flips the cursor between the first cell and a row far below the screen,
// storing each byte as a program writing the shared device stores it. It is built only
// once its thread runs: a thread still starting may hold the allocator's lock (ASan's
// does), and a child forked then would wait on that lock for ever.
#pragma once

#include "pc98/text_screen.h"

#include <atomic>
#include <cstdint>
#include <thread>

class CursorMover {
public:
    static constexpr uint8_t kFarRow = 250;  // a row of 25 that a cursor byte can name

    explicit CursorMover(TextScreen& t)
        : thread_([this, &t] {
              running_ = true;
              for (uint8_t n = 0; !stop_.load(std::memory_order_relaxed); ++n) {
                  const bool far = n & 1;
                  __atomic_store_n(&t.cursor_row, far ? kFarRow : uint8_t{0}, __ATOMIC_RELAXED);
                  __atomic_store_n(&t.cursor_column, far ? uint8_t{kTextColumns - 1} : uint8_t{0}, __ATOMIC_RELAXED);
              }
          }) {
        while (!running_) std::this_thread::yield();
    }
    ~CursorMover() {
        stop_ = true;
        thread_.join();
    }
    CursorMover(const CursorMover&) = delete;
    CursorMover& operator=(const CursorMover&) = delete;

private:
    std::atomic<bool> stop_{false}, running_{false};
    std::thread thread_;
};
