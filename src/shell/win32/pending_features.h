// Commands of the main window whose work lands with later features: the batch rename and time
// operations, the metadata export and the automatic download. Each exists with its final name and arguments and does nothing yet but
// remember that it was called, so the command routing can be seen working.
#pragma once
#include <windows.h>

#include <string>

// The last pending feature called: its name and its arguments as text ("" before any call).
struct PendingCall {
  std::string name;
  std::string arguments;
};
extern PendingCall LastPendingCall;

bool ChangeExtensionCase(bool lowerCase);
bool RenumberFiles(unsigned offset);
bool AddPrefixSuffix(const char* prefix, const char* suffix);
bool StripCharacters(unsigned first, unsigned last);
bool SetFileTimes(const SYSTEMTIME* localTime);
bool RepairFileTimes(int years, int months, int days, int hours, int minutes, int seconds);
bool ExportMetadataList(const char* outputPath);
bool AutoDownload(const char* volumeRoot);

