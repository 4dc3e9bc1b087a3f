// Size and time texts of the file list and the in-place rename rule. Sizes are shown in the
// largest unit below 1024 with at most three digits.
#include "shell/file_list_text.h"

#include <cstdio>
#include <cstring>

#include "batch/batch_text.h"

// Turns raw numbers and an edited name into texts for the file list. A size is divided by 1024
// until it fits a unit, keeping hundredths from the last division, and loses decimals as its whole
// part grows. A rename is only planned: the path is joined and two flags tell the caller about the
// extension.
void FormatFileSize(uint32_t size, char text[FileSizeTextSize]) {
  static const char* const units[] = {"", "KB", "MB", "GB"};
  unsigned unit = 0;
  uint32_t fraction = 0;
  while (size > 1023 && unit < 3) {
    fraction = ((size % 1024) * 100) / 1024;
    size /= 1024;
    ++unit;
  }
  int decimals = 2;
  if (size >= 10) {
    fraction /= 10;
    decimals = 1;
  }
  if (size >= 100) {
    fraction /= 10;
    decimals = 0;
  }
  if (size >= 1000) fraction /= 10;
  // The width given to the format keeps a leading zero: 1100 bytes leave 1 and fraction 7, shown
  // as 1.07 KB, while 1536 leave 50, cut to 5 with one decimal, 1.5 KB.
  while (fraction > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --decimals;
  }
  if (fraction != 0) {
    std::snprintf(text, FileSizeTextSize, "%u.%0*u %s", static_cast<unsigned>(size), decimals,
                  static_cast<unsigned>(fraction), units[unit]);
  } else {
    std::snprintf(text, FileSizeTextSize, "%u %s", static_cast<unsigned>(size), units[unit]);
  }
}

void FormatFileTime(int year, int month, int day, int hour, int minute, int second, char text[FileTimeTextSize]) {
  std::snprintf(text, FileTimeTextSize, "%.4d-%.2d-%.2d   %.2d:%.2d:%.2d", year, month, day, hour, minute, second);
}

namespace {

bool equalsFolded(const char* a, const char* b) { return CompareListTexts(a, b) == 0; }

}  // namespace

void PlanRename(const char* folder, const char* name, RenamePlan* plan) {
  JoinFolderPath(folder, name, plan->newPath, ShellPathSize);
  plan->extensionAdded = false;
  plan->asksExtensionChange = false;
  // Searching from the second character makes ".hidden" a name without extension; the test for an
  // empty name keeps the search inside the string.
  const char* dot = name[0] ? std::strrchr(name + 1, '.') : nullptr;
  if (!dot) {
    size_t n = std::strlen(plan->newPath);
    if (n + 4 < ShellPathSize) std::memcpy(plan->newPath + n, ".jpg", 5);
    plan->extensionAdded = true;
  } else if (!equalsFolded(dot, ".jpg") && !equalsFolded(dot, ".jpeg")) {
    plan->asksExtensionChange = true;
  }
}
