// zrvpack's output, written as it is packed: into a temporary file beside the output (or,
// for standard output, an unnamed one), which takes the output's name, or is copied to
// standard output, only once the whole file has been checked. On any failure nothing is
// written under the name and the temporary file goes.
#pragma once

#include "base/status.h"
#include "host/file_replace.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file for the output `path` ("-": standard output).
    Status open(const std::string& path);
    // Appends bytes.
    Status write(const std::vector<uint8_t>& bytes);
    // The bytes written so far, read back.
    std::vector<uint8_t> written() const;
    // Makes the file durable once (its data, then its name in the directory) and gives it
    // its name, replacing any file of that name whole; or copies it to standard output.
    Status commit();

private:
    std::string path_;
    PendingFile file_;  // a named output's temporary file
    int fd_ = -1;       // the file written: file_'s, or the unnamed one for standard output
    uint64_t size_ = 0;
};
