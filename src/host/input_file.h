// The loader's picture files on the host: opened without waiting on whatever the name
// has become, and held whole in memory behind the read cursor, kSpareBytes zeroed bytes
// behind the data.
//
// A file of kMapFromBytes or more is mapped from the page cache under a read lease, so
// that it costs what reading it once costs. Another program that opens the file to write
// or truncates it waits until the loader has put a private copy of the bytes it holds in
// place of the mapping (a lease break, SIGIO), so the walk never meets a page taken from
// under it and shows the file as it was when held. A page that cannot be had all the same
// (the medium cannot read it; the kernel ended the lease of a process stopped for longer
// than lease-break-time) brings SIGBUS: the copy then takes the mapping's place, with
// zeros for the bytes that cannot be read. A copy taken after the kernel ended the lease
// finds the file as another program may have changed it since; that is said as a read
// error after the file's pictures, as bytes that could not be read are. A file that cannot be leased (another user's,
// one open for writing, a file system without leases) and a smaller one are read into a
// block, as the in-process library does.
#pragma once

#include "base/picture_input.h"
#include "host/file_buffer.h"

#include <cstdint>

// The length from which a file is mapped rather than read: below it, reading into a block
// costs no more (bench/load_bench.cpp, HoldBetaFile).
inline constexpr int64_t kMapFromBytes = 512 * 1024;

// Opens the file for reading: the open never waits (a FIFO put in the file's place
// answers at once) and only a regular file is kept, its reads blocking again. Its
// descriptor, or -1.
int open_input_file(const char* path);

// Holds the opened file whole behind the read cursor and gives the descriptor up,
// whatever the result. One file is held at a time.
ReadResult hold_input_file(int fd, PictureInput& input);

// Lets the held file go; the input is empty afterwards. kReadError when some of the
// mapped file's bytes could not be read while it was shown (they were zeros), or it was
// changed before its copy was taken; else kReadDone.
ReadResult release_input_file(PictureInput& input);
