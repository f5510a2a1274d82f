// Replacing a file only by a whole one: the bytes go to a temporary file in the same
// directory, which is then renamed over the name, so that the name never holds a half-
// written file and a link of that name is replaced, its target never written through.
//
// A name that is no file to replace, a device or FIFO (or a link to one), or a descriptor
// of a running process (/dev/stdout, /proc/self/fd/N), is written into as it stands, as
// cp does: never removed or renamed over. The bytes gather in an unnamed temporary file
// and go into it at the commit, so that it gets nothing of a failed run. A socket, which
// no program can open by name, is refused.
//
// The temporary file is named ".partial-PROGRAM-PID-XXXXXX" after the program and process
// that write it, so that one left by a process that was killed outright (SIGKILL, which
// no program can catch) can later be told for what it is.
#pragma once

#include "base/status.h"

#include <cstddef>
#include <string>

// Whether the bytes reach the disk before the rename.
enum class FileSync { kBeforeRename, kNone };

// Writes `size` bytes as the file `path`, with the mode of any new file. On failure the
// file at `path` is as it was and no temporary file is left.
Status replace_file(const std::string& path, const void* data, size_t size, FileSync sync = FileSync::kBeforeRename);

// The same for a file written piece by piece: open, write to `fd`, then commit.
struct PendingFile {
    std::string path;  // the name it takes once whole
    std::string temp;  // its temporary name beside it; empty for an output written in place
    int fd = -1;
    int in_place = -1;  // the device, FIFO or descriptor's file written into at the commit
};
// Creates the temporary file beside `path`, with the mode of any new file; or, for a name
// written in place, opens what it names and an unnamed temporary file.
Status pending_file_open(const std::string& path, PendingFile& file);
// Opens it and writes `size` bytes to it, then closes it (one written in place stays open),
// so that many can wait for their commits; on failure nothing of it is left.
Status pending_file_write(const std::string& path, const void* data, size_t size, PendingFile& file,
                          FileSync sync = FileSync::kBeforeRename);
// Closes it (unless pending_file_write did) and renames it over the path; on failure it
// is removed, the path as it was. For a name written in place, copies the bytes into it.
Status pending_file_commit(PendingFile& file, FileSync sync = FileSync::kBeforeRename);
// Closes and removes it.
void pending_file_abandon(PendingFile& file);

// Removes the temporary files of this program in `directory` that can only be stale: named
// as above by this program, a plain file of this user's of at most `largest` bytes, its
// process no longer running and nothing written to it for a minute. Anything else stays.
void remove_stale_partial_files(const std::string& directory, size_t largest);
