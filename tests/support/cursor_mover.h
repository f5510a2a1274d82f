// Another program moving the text screen's cursor, played by a thread of the test: until it
// is destroyed it flips the cursor between the first cell and a row far below the screen,
// storing each byte as a program writing the shared device stores it.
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
              for (uint8_t n = 0; !stop_.load(std::memory_order_relaxed); ++n) {
                  const bool far = n & 1;
                  __atomic_store_n(&t.cursor_row, far ? kFarRow : uint8_t{0}, __ATOMIC_RELAXED);
                  __atomic_store_n(&t.cursor_column, far ? uint8_t{kTextColumns - 1} : uint8_t{0}, __ATOMIC_RELAXED);
              }
          }) {}
    ~CursorMover() {
        stop_ = true;
        thread_.join();
    }
    CursorMover(const CursorMover&) = delete;
    CursorMover& operator=(const CursorMover&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
