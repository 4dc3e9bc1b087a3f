// The window's changes of the metadata inside its files: "Remove location" over the file list's
// targets, and the EXIF dates that "Repair time" shifts before the file times when asked to.
#pragma once
#include <windows.h>

// The location removed from each target file (the selection, or every file when none is
// selected), each rewritten in place from its temporary copy through the safe write path and
// given back its times and attributes; files without a location are left untouched. A failure
// leaves its file as it was and shows why. When no target held a location, one box says so.
// False when the targets cannot be collected.
bool RemoveLocationFromFiles();

// One file's three EXIF dates shifted by the repair's offsets (years, months, days, hours,
// minutes, seconds), in place from its temporary copy. *keepTime is set when the file must keep
// its time (the dates could not change: shown, the file left as it was). A file without EXIF
// dates is left alone with its time to repair. False when the user ended the walk.
bool RepairExifDatesOfFile(const char* path, const int offsets[6], bool* keepTime);
