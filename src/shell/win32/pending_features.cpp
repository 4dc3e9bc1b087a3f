// Stand-ins for the commands of later features (see pending_features.h). Each records its call
// and reports success without touching any file. Remove a stand-in when its feature arrives.
#include "shell/win32/pending_features.h"

#include <cstdarg>
#include <cstdio>

// Every command here turns its arguments into one line of text and passes it to record, which
// overwrites LastPendingCall and returns true. Only the latest call can therefore be read back,
// and a caller sees the same result whatever arguments it gave.
PendingCall LastPendingCall;

namespace {

bool record(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool record(const char* name, const char* format, ...) {
  // The text is cut at 511 characters plus the terminator, so an overlong argument is recorded
  // shortened.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  LastPendingCall.name = name;
  LastPendingCall.arguments = text;
  return true;
}

}  // namespace

bool ChangeExtensionCase(bool lowerCase) { return record("ChangeExtensionCase", "%d", lowerCase); }
bool RenumberFiles(unsigned offset) { return record("RenumberFiles", "%u", offset); }
// Null is replaced before formatting because "%s" must not receive it: a null prefix with suffix
// "_a" is recorded as "(null)|_a".
bool AddPrefixSuffix(const char* prefix, const char* suffix) {
  return record("AddPrefixSuffix", "%s|%s", prefix ? prefix : "(null)", suffix ? suffix : "(null)");
}
bool StripCharacters(unsigned first, unsigned last) { return record("StripCharacters", "%u,%u", first, last); }
bool SetFileTimes(const SYSTEMTIME* t) {
  return record("SetFileTimes", "%04d-%02d-%02d %02d:%02d:%02d", t->wYear, t->wMonth, t->wDay, t->wHour,
                t->wMinute, t->wSecond);
}
bool RepairFileTimes(int years, int months, int days, int hours, int minutes, int seconds) {
  return record("RepairFileTimes", "%d,%d,%d,%d,%d,%d", years, months, days, hours, minutes, seconds);
}
bool ExportMetadataList(const char* outputPath) { return record("ExportMetadataList", "%s", outputPath); }
bool AutoDownload(const char* volumeRoot) { return record("AutoDownload", "%s", volumeRoot); }
