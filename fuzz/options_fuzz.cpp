// The option parser and the command-line split: fuzzed arguments, separated by zero
// bytes, through parse_option, is_option and next_file_argument. Every setting must stay
// in its range and the saver's name zero-terminated.
#include "cli/options.h"
#include "cli/run_driver.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "zrvl");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Settings settings;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i])) {
            parse_option(settings, argv[i]);
        } else {
            ++files;
        }
    }
    for (int i = next_file_argument(argc, argv.data(), 1); i != 0; i = next_file_argument(argc, argv.data(), i + 1)) {
        if (i <= 0 || i >= argc || is_option(argv[i])) std::abort();
        --files;
    }
    if (files != 0) std::abort();
    if (settings.tone < 0 || settings.tone > 100 || settings.fade_tone < 0 || settings.fade_tone > 100 ||
        settings.preset_number < 0 || settings.preset_number > 6 || (settings.palette_off != 0 && settings.palette_off != -1) ||
        std::memchr(settings.saver_name, 0, kSaverNameSize) == nullptr)
        std::abort();
    return 0;
}
