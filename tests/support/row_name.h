// Test names for the rows of a parameterised suite: the row's own `name` field in lower
// case, each run of characters other than letters and digits made one '_', so that ctest
// lists a lower_snake_case name that says the case and stays the same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// "Full screen, one colour" -> "full_screen_one_colour".
inline std::string test_name_of(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c)) name += static_cast<char>(std::tolower(c));
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// The name generator: INSTANTIATE_TEST_SUITE_P(Prefix, Suite, values, RowName()).
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return test_name_of(row.param.name);
    }
};
