// The whole-file read: chunking, the cursor and its count, and both failure paths.
#include "host/file_buffer.h"
#include "load/buffer_block.h"
#include "support/capture.h"
#include "support/process.h"
#include "support/row_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Read {
    size_t offset, size;
};
std::vector<Read> reads;
const uint8_t* first_target = nullptr;
int fail_at_read = -1;  // the read (0-based) that delivers nothing

size_t counting_reader(void* into, size_t size, size_t count, FILE* file) {
    if (reads.empty()) first_target = static_cast<uint8_t*>(into);
    reads.push_back({static_cast<size_t>(static_cast<uint8_t*>(into) - first_target), size * count});
    if (static_cast<int>(reads.size()) - 1 == fail_at_read) return 0;
    return std::fread(into, size, count, file);
}

class FileBuffer : public testing::Test {
protected:
    void SetUp() override {
        reads.clear();
        fail_at_read = -1;
        chunk_reader = counting_reader;
    }
    void TearDown() override {
        chunk_reader = std::fread;
        if (state.buffer) release_buffer(state);
    }
    FILE* open_file_of(size_t length) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        contents = bytes;
        write_file(dir.file("f.zrv"), bytes);
        return std::fopen(dir.file("f.zrv").c_str(), "rb");
    }
    TempDir dir;
    PictureInput state;
    std::string contents;
};

struct ChunkCase {
    const char* name;
    size_t length;
    std::vector<Read> expected;
};

class FileBufferChunks : public FileBuffer, public testing::WithParamInterface<ChunkCase> {};

TEST_P(FileBufferChunks, ReadsInChunksOf16384AtShiftedOffsets) {
    const ChunkCase& c = GetParam();
    ASSERT_EQ(read_into_buffer(state, open_file_of(c.length)), kReadDone);
    ASSERT_EQ(reads.size(), c.expected.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].offset, c.expected[i].offset) << "read " << i;
        EXPECT_EQ(reads[i].size, c.expected[i].size) << "read " << i;
    }
    EXPECT_EQ(state.bytes_left, static_cast<int32_t>(c.length));
    EXPECT_EQ(state.cursor, state.buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, FileBufferChunks,
    testing::Values(
        ChunkCase{.name = "empty", .length = 0, .expected = {}},
        ChunkCase{.name = "one chunk", .length = 16384, .expected = {{.offset = 0, .size = 16384}}},
        ChunkCase{.name = "one chunk and a byte", .length = 16385,
                  .expected = {{.offset = 0, .size = 16384}, {.offset = 16384, .size = 1}}},
        ChunkCase{.name = "seven chunks", .length = 100000,
                  .expected = {{.offset = 0, .size = 16384}, {.offset = 16384, .size = 16384},
                               {.offset = 32768, .size = 16384}, {.offset = 49152, .size = 16384},
                               {.offset = 65536, .size = 16384}, {.offset = 81920, .size = 16384},
                               {.offset = 98304, .size = 1696}}}),
    RowName());

TEST_F(FileBuffer, FetchesGiveTheFileInOrderThenZeroSpareBytes) {
    ASSERT_EQ(read_into_buffer(state, open_file_of(100000)), kReadDone);
    for (size_t i = 0; i < contents.size(); ++i)
        ASSERT_EQ(fetch_byte(state), static_cast<uint8_t>(contents[i])) << i;
    EXPECT_EQ(state.bytes_left, 0);
    for (int i = 0; i < kSpareBytes; ++i) ASSERT_EQ(fetch_byte(state), 0) << i;
    EXPECT_EQ(state.bytes_left, -kSpareBytes);
}

TEST_F(FileBuffer, BytesLeftCountsDownPastZero) {
    ASSERT_EQ(read_into_buffer(state, open_file_of(3)), kReadDone);
    for (int n = 1; n <= 10; ++n) {
        fetch_byte(state);
        EXPECT_EQ(state.bytes_left, 3 - n);
    }
    advance_cursor(state, 68);
    EXPECT_EQ(state.bytes_left, -75);
    EXPECT_EQ(state.cursor - state.buffer, 78);
}

TEST_F(FileBuffer, ShortReadIsAReadErrorSaidByNoOneButTheCallerAndClosesTheFile) {
    fail_at_read = 1;
    FILE* file = open_file_of(40000);
    int fd = fileno(file);
    std::string out;
    {
        const CapturedStream stdout_file(1);
        EXPECT_EQ(read_into_buffer(state, file), kReadError);
        out = stdout_file.text();
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(reads.size(), 2u);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
    EXPECT_EQ(state.buffer, nullptr);
}

TEST_F(FileBuffer, LengthsBeyondASigned32BitCountTakeTheMemoryPathSaidByNoOneButTheCaller) {
    // Sparse files: no disk space, and no allocation is attempted for them.
    for (off_t length : {off_t{3} << 30, off_t{INT32_MAX} - 100}) {
        std::string path = dir.file("huge.zrv");
        int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, length), 0);
        ::close(fd);
        FILE* file = std::fopen(path.c_str(), "rb");
        int file_fd = fileno(file);
        std::string out;
        {
            const CapturedStream stdout_file(1);
            EXPECT_EQ(read_into_buffer(state, file), kReadNoMemory);
            out = stdout_file.text();
        }
        EXPECT_EQ(out, "") << length;
        EXPECT_TRUE(reads.empty());
        EXPECT_EQ(fcntl(file_fd, F_GETFD), -1);
        EXPECT_EQ(state.buffer, nullptr);
    }
}

}  // namespace
