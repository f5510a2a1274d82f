// The display state of the screen device, in two forms: lines for people, JSON for scripts.
#include "status.h"

#include "host/key_waiter.h"
#include "pc98/shared_field.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using nlohmann::json;

// A register's raw red, green and blue bytes as six hex digits.
std::string entry_hex(const uint8_t (&entry)[3]) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", entry[0], entry[1], entry[2]);
    return hex;
}

// "0x5a".
std::string byte_hex(uint8_t v) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", v);
    return hex;
}

// The cursor's row and column from 1, each read once and held to the screen: another
// program may have written anything there.
std::pair<int, int> cursor_position(const TextScreen& t) {
    return {std::min<int>(read_once(t.cursor_row), kTextRows - 1) + 1,
            std::min<int>(read_once(t.cursor_column), kTextColumns - 1) + 1};
}

}  // namespace

std::string status_text(const ScreenDevice& s) {
    auto on_off = [](uint8_t v) -> std::string { return v ? "on" : "off"; };
    std::string out;
    auto line = [&](const char* key, const std::string& value) { out.append(key).append(": ").append(value).append("\n"); };
    line("machine", s.hires ? "hires" : "normal");
    line("analog_mode", on_off(s.analog_mode));
    line("mode_640x400", on_off(s.mode_640x400));
    line("graphics", on_off(s.graphics_on));
    line("text", s.text_hidden ? "off" : "on");
    line("grcg_mode", byte_hex(s.grcg_mode));
    std::string tiles;
    for (const uint8_t tile : s.grcg_tile) tiles.append(tiles.empty() ? "" : " ").append(byte_hex(tile));
    line("grcg_tiles", tiles);
    out += "palette:";
    for (const auto& entry : s.palette) out.append(" ").append(entry_hex(entry));
    out += "\n";
    line("function_keys", on_off(s.text.function_keys_shown));
    line("cursor", on_off(s.text.cursor_shown));
    char position[16];
    const auto [row, column] = cursor_position(s.text);
    std::snprintf(position, sizeof position, "%d,%d", row, column);
    line("cursor_position", position);
    line("keys_waiting", std::to_string(key_queue_count(s.keys)));
    line("waiting_for_key", is_waiting_for_key(s) ? "yes" : "no");
    return out;
}

std::string status_json(const ScreenDevice& s) {
    const auto [row, column] = cursor_position(s.text);
    json palette = json::array();
    for (const auto& entry : s.palette) palette.push_back(entry_hex(entry));
    const json document = {
        {"schema", "pc98screen-status"},
        {"version", 1},
        {"machine", s.hires ? "hires" : "normal"},
        {"analog_mode", s.analog_mode != 0},
        {"mode_640x400", s.mode_640x400 != 0},
        {"graphics", s.graphics_on != 0},
        {"text", s.text_hidden == 0},
        {"grcg_mode", s.grcg_mode},
        {"grcg_tiles", {s.grcg_tile[0], s.grcg_tile[1], s.grcg_tile[2], s.grcg_tile[3]}},
        {"palette", palette},
        {"function_keys", s.text.function_keys_shown != 0},
        {"cursor", s.text.cursor_shown != 0},
        {"cursor_position", {{"row", row}, {"column", column}}},
        {"keys_waiting", key_queue_count(s.keys)},
        {"waiting_for_key", is_waiting_for_key(s)},
        {"key_waits", __atomic_load_n(&s.key_waits, __ATOMIC_SEQ_CST)},
    };
    return document.dump(2) + "\n";
}
