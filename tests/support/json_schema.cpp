#include "support/json_schema.h"

#include "support/process.h"

std::string man_page_schema(const std::string& page) {
    const std::string text = read_file(std::string(ZRVL_SOURCE_DIR) + "/man/" + page + ".scd");
    const size_t heading = text.find("# JSON SCHEMA");
    if (heading == std::string::npos) return "";
    const size_t start = text.find("```\n", heading) + 4;
    return text.substr(start, text.find("```", start) - start);
}

testing::AssertionResult follows_schema(const std::string& document, const std::string& schema) {
    TempDir dir;
    write_file(dir.file("document.json"), document);
    write_file(dir.file("schema.json"), schema);
    const ProcessResult valid = run_process(
        "/usr/bin/python3",
        {"-c", "import json, sys, jsonschema; jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))",
         dir.file("document.json"), dir.file("schema.json")});
    if (valid.exit_code == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << valid.err;
}
