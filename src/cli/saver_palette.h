// The palette file a saver finds beside its MAG file (-M, -E): the run writes it for the
// saver and removes it after. A file of that name that the user has in the current
// directory is set aside meanwhile and put back, never lost. Beside -R as well, no palette
// file of the run's is left behind.
#pragma once

#include "base/settings.h"
#include "cli/run_file.h"

// Before a picture file's pictures are shown: sets a user's own file of the palette file's
// name aside, and hands both names to the ways out. When it cannot be set aside, no
// palette file is written for this picture file and the user's stays as it is.
void saver_palette_begin(const Settings& settings, RunFile& file);
// After the saver, or at a break before it: the run's palette file gone, the user's back.
void saver_palette_end(const Settings& settings, RunFile& file);
