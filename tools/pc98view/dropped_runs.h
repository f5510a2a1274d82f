// Picture files dropped on the window, shown one after another as `zrvl -C -K FILE` run
// beside the viewer would show them: on the viewer's device, the loader's waits ended by
// keys typed in the window. A dropped PC-98 disk image stands for its .ZRV and .P files,
// each copied out in its turn into a private directory for the loader, removed after. Its standard input is a pipe the viewer holds open and never
// writes, so only the device's key buffer ends a wait; when the viewer goes, the pipe
// closes and the run finishes as after a key at each wait.
#pragma once

#include "base/status.h"

#include <sys/types.h>

#include <deque>
#include <string>

class DroppedRuns {
public:
    DroppedRuns() = default;
    DroppedRuns(const DroppedRuns&) = delete;
    DroppedRuns& operator=(const DroppedRuns&) = delete;
    ~DroppedRuns();

    // Queues a dropped file behind those waiting, or the picture files of a dropped disk
    // image in the image's order; refuses, with the reason, a file that is neither, an
    // image without picture files, and a name that the loader would take as a wildcard
    // pattern.
    Status queue(const std::string& path);

    // Notices the end of the run shown, and starts the next file when none runs, on the
    // device at `device_path`; the reason when the loader cannot be started.
    Status tend(const std::string& device_path);

    const std::string& showing() const { return showing_; }  // the file shown now, "" when none
    size_t waiting() const { return queue_.size(); }

private:
    struct Dropped {
        std::string path;           // the file, or an image's file as input_file/image_input.h names it
        bool inside_image = false;
        std::string file;           // an image's file: its name, which its copy takes
    };
    // Removes the copy of the image's file shown last, if any.
    void remove_copy();

    std::deque<Dropped> queue_;
    std::string showing_;
    std::string copy_dir_;  // the private directory of the image's file shown, "" when none
    pid_t loader_ = -1;
    int keys_in_ = -1;  // the write end of the loader's standard input
};
