// The rename by capture date: each file's new name from a format over its capture time (and its
// old name), made for the whole set at once so that photographs of one second are numbered
// "-1", "-2", ... in the order of their names and no name of a file outside the set is taken.
#pragma once
#include <string>

#include "batch/batch_text.h"
#include "batch/calendar_time.h"

enum : int {
  DateNameLimit = 255,  // characters of a file name (the name, its number and its extension)
};

enum DateNameResult : int {
  DateNameMade = 0,
  DateNameEmpty,    // the format gives no characters for this file
  DateNameTooLong,  // the name, its number and its extension take more than DateNameLimit characters
  DateNameNoTime,   // set by a caller for a file left out of the plan: its time cannot be read
};

struct DateNameTarget {
  // Set by the caller.
  std::string path;      // the file's path (its folder part is kept)
  CalendarTime time;     // its capture time
  // Set by PlanDateNames.
  std::string newPath;   // folder part, the name of the format, "-N" when numbered, the extension
  DateNameResult result; // DateNameMade, or why the file keeps its name (newPath empty then)
};

// Gives every target its new path: FormatTimeName of `format` with the target's time and old name
// (without its extension), then the old extension as it was. Targets whose names are one name
// (letter case ignored, as Windows compares names) are ordered by their old names (the name
// without its extension first, so that "x" comes before "x-1"): the first keeps the bare name,
// the others get "-1", "-2", ... before the extension. A candidate that `exists` reports and that
// is no target's present path (nor the present path of a target that keeps its name) is taken by
// a file outside the set: it is passed over, the file gets the next number. The old names of
// targets that keep their names stay taken.
void PlanDateNames(const char* format, DateNameTarget* targets, int count, PathExistsTest exists, void* user);

// `path` with "-<number>" between its name and its extension ("IMG_0001.JPG", 1: "IMG_0001-1.JPG").
std::string NumberedName(const std::string& path, unsigned number);
