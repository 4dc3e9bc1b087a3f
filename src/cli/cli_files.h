// What the commands of quillmark-cli need from the platform: a file's identity, a rename that never replaces a file,
// the modification time read and written (with the read-only case handled), the current time, the
// conversions between local calendar times and universal time, and the system's ANSI code page.
#pragma once
#include <cstdint>
#include <string>

#include "batch/calendar_time.h"

// A modification time: seconds since 1970-01-01 00:00:00 universal time and the milliseconds.
struct CliFileTime {
  int64_t seconds;
  int milliseconds;
};

// Which file a path names, the same for every name of it (another letter case on NTFS or FAT, a
// hard link): the device or volume and the file number there.
struct CliFileIdentity {
  uint64_t volume;
  uint64_t file;
  bool operator<(const CliFileIdentity& o) const { return volume != o.volume ? volume < o.volume : file < o.file; }
  bool operator==(const CliFileIdentity& o) const { return volume == o.volume && file == o.file; }
};
// False with the reason in `why` when the path names nothing (or cannot be looked at).
bool cliFileIdentity(const std::string& path, CliFileIdentity* identity, std::string* why);

// Renames `from` to `to` unless `to` exists; false with the reason in `why`.
bool cliRenameWithoutReplacing(const std::string& from, const std::string& to, std::string* why);
bool cliReadModificationTime(const std::string& path, CliFileTime* time, std::string* why);
// Sets only the modification time (a read-only file stays read-only).
bool cliWriteModificationTime(const std::string& path, const CliFileTime& time, std::string* why);
CliFileTime cliCurrentTime();
// Universal seconds of a local calendar time, with the zone's offset on that date; false when the
// time cannot be converted.
bool cliLocalToUniversal(const CalendarTime& local, int64_t* seconds);
// The local calendar time of universal `seconds`, with the zone's offset on that date (summer time
// for a summer date whatever the season now); false when the time cannot be converted.
bool cliUniversalToLocal(int64_t seconds, CalendarTime* local);
// The system's ANSI code page of 8-bit texts (1250, 1252, ...), as the window has it; 0 where the
// system has none (Linux), so that the caller picks one.
int cliAnsiCodePage();
