// A benchmark's temporary directory, made on first use and removed when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct Scratch {
    std::filesystem::path root;
    explicit Scratch(const std::string& program) {
        std::string pattern = (std::filesystem::temp_directory_path() / (program + ".XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::perror((program + ": mkdtemp").c_str());
            std::exit(1);
        }
        root = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};
