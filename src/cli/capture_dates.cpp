// The command line's side of the capture dates: the EXIF reader of the core with the system's
// file time and local time behind it.
#include "cli/capture_dates.h"

#include <string>

#include "cli/cli_files.h"

bool cliLocalModificationTime(const char* path, CalendarTime* local) {
  CliFileTime modified;
  std::string why;
  return cliReadModificationTime(path, &modified, &why) && cliUniversalToLocal(modified.seconds, local);
}

namespace {
bool localFileTime(void*, const char* path, CalendarTime* local) { return cliLocalModificationTime(path, local); }
}  // namespace

CaptureDateSource cliCaptureDate(const char* path, CalendarTime* time) {
  return CaptureDateOf(path, localFileTime, nullptr, time);
}
