// JSON documents against the schemas the manual pages give.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The JSON Schema that the manual page (man/PAGE.scd) gives under its "JSON SCHEMA" heading.
std::string man_page_schema(const std::string& page);

// Success when the document follows the schema (checked by Python's jsonschema), else the
// validator's reason.
testing::AssertionResult follows_schema(const std::string& document, const std::string& schema);
