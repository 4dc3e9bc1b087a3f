// Texts of the file list: the size and time cells and the rule that turns an edited name into
// the file's new path (the order of two cells and the joined path: batch/batch_text.h).
#pragma once
#include <cstdint>

enum : int {
  FileSizeTextSize = 32,   // bytes enough for any size text
  FileTimeTextSize = 32,   // bytes enough for any time text
  ShellPathSize = 512,     // paths of the shell: 511 characters and the zero
};

// "1.5 KB", "2.47 MB", "500 " (number, space, unit): hundredths of the next unit, trailing zeros
// dropped, two decimals below 10, one below 100, none from 100. Defined for sizes below 2 GiB.
void FormatFileSize(uint32_t size, char text[FileSizeTextSize]);

// "2024-03-01   09:05:07": year, month, day, three spaces, hour, minute, second, zero-padded.
void FormatFileTime(int year, int month, int day, int hour, int minute, int second, char text[FileTimeTextSize]);

// What renaming to the edited name `name` means.
struct RenamePlan {
  char newPath[ShellPathSize];  // folder, "\" when needed, the name (plus ".jpg" when added)
  bool extensionAdded;          // the name had no extension: ".jpg" was appended
  bool asksExtensionChange;     // the extension is neither ".jpg" nor ".jpeg": ask first
};
// The last "." after the first character starts the extension; none: ".jpg" is appended.
void PlanRename(const char* folder, const char* name, RenamePlan* plan);
