// The automatic download's rules on plain strings: the dated sub-folder name, path joining with
// the 259-character limit of the target, folder creation and the depth-first image scan over a
// small file-system interface, so that the window and the command line share them.
#include "batch/download_rules.h"

#include <cctype>
#include <cstring>
#include <string>

// MatchesScanPattern takes what follows the "*" as the extension and folds only the file name, so
// a pattern other than ScanPatternAll must begin with "*" and be in lower case.
const char* const ScanPatternJpg = "*.jpg";
const char* const ScanPatternJpeg = "*.jpeg";
const char* const ScanPatternAll = "*.*";

namespace {

// The minimum width after "%": the standard text-to-integer reading (spaces, a sign, digits),
// saturated instead of overflowing, then limited to 0-16. `*digitsEnd` is behind the digits
// that directly follow the "%" (the reading's spaces and sign are not skipped).
int readWidth(const char* text, const char** digitsEnd) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Once the value reaches 1000, further digits are read but not added, so it never passes 9999
    // however long the run is.
    if (value < 1000) value = value * 10 + (*p - '0');
    ++p;
  }
  // For "% 3d" the width is 3 but `*digitsEnd` stays at the space, so formatName takes the space
  // as the letter, drops it, and copies "3d" as plain text.
  const char* q = text;
  while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
  *digitsEnd = q;
  if (negative) return 0;
  return value > 16 ? 16 : static_cast<int>(value);
}

size_t decimalDigits(unsigned value) {
  // Starts at one because zero also takes a digit: 0 is written as "0", not as nothing.
  size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

namespace {

// The walk of FormatDateName and FormatTimeName: `time` null selects only "y", "m" and "d";
// false when the name was cut because the next piece did not fit.
bool formatName(const char* format, const int* date, const CalendarTime* time, const char* original,
                char* output, size_t size) {
  size_t p = 0;
  const char* f = format;
  bool whole = true;
  while (*f) {
    // Text left over when `size` characters are written means a cut: with size 3, "abc" is whole,
    // while "abcd" gives "abc" and false.
    if (p >= size) {
      whole = false;
      break;
    }
    if (*f != '%') {
      output[p++] = *f++;
      continue;
    }
    const char* next = nullptr;
    const size_t minimum = static_cast<size_t>(readWidth(f + 1, &next));
    f = next;
    // A format that ends in "%" or "%3" simply ends the name there, and the name still counts as
    // whole.
    if (!*f) break;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*f++)));
    if (time && letter == 'f') {
      const size_t length = std::strlen(original);
      // The old name goes in entirely or not at all; when it does not fit, the output ends before
      // it.
      if (p + length > size) {
        whole = false;
        break;
      }
      std::memcpy(output + p, original, length);
      p += length;
      continue;
    }
    int value = letter == 'y' ? date[0] : letter == 'm' ? date[1] : letter == 'd' ? date[2] : -1;
    if (time) value = letter == 'h' ? time->hour : letter == 'i' ? time->minute : letter == 's' ? time->second : value;
    // An unknown letter disappears together with its width, so "%%" writes nothing. Without `time`
    // this also holds for "f", "h", "i" and "s".
    if (value < 0) continue;
    const unsigned v = static_cast<unsigned>(value);
    const size_t digits = decimalDigits(v);
    const size_t width = digits > minimum ? digits : minimum;
    if (p + width >= size) {
      whole = false;
      break;
    }
    // Zeros fill the left and the loop writes the digits from the right: 7 under "%3m" has digits
    // 1 and width 3, so two zeros go in at p and the 7 at p + 2, giving "007".
    std::memset(output + p, '0', width - digits);
    unsigned rest = v;
    for (size_t i = 0; i < digits; ++i) {
      output[p + width - 1 - i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    p += width;
  }
  // p can equal `size` here, so the buffer must hold size + 1 bytes; PlanDateNames passes
  // DateNameLimit for an array one longer.
  output[p] = 0;
  return whole;
}

}  // namespace

// The result of formatName is dropped, so a cut name also returns true. `output` needs size + 1
// bytes, as in FormatTimeName.
bool FormatDateName(const char* format, int year, int month, int day, char* output, size_t size) {
  const int date[3] = {year, month, day};
  formatName(format, date, nullptr, nullptr, output, size);
  return true;
}

bool FormatTimeName(const char* format, const CalendarTime& time, const char* original, char* output, size_t size) {
  const int date[3] = {time.year, time.month, time.day};
  return formatName(format, date, &time, original ? original : "", output, size);
}

bool IsSubfolderNameInside(const char* name) {
  if (name[0] == '\\' || name[0] == '/') return false;  // absolute, or a network path
  const char* component = name;
  for (const char* p = name;; ++p) {
    // Unsigned, so that bytes above 127 are not negative and do not fall under the test for
    // control characters below 32.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == '\\' || c == '/') {
      const size_t length = static_cast<size_t>(p - component);
      // Checked at each separator and at the end, so "a/../b" is refused as well as "..". An empty
      // name passes.
      if ((length == 1 && component[0] == '.') || (length == 2 && component[0] == '.' && component[1] == '.'))
        return false;
      if (c == 0) return true;
      component = p + 1;
    } else if (c < 32 || std::strchr("<>:\"|?*", c)) {
      return false;
    }
  }
}

bool JoinPath(const char* folder, const char* name, char separator, char* output, size_t size) {
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(name);
  const bool addSeparator = folderLength > 0 && folder[folderLength - 1] != separator;
  const size_t length = folderLength + (addSeparator ? 1 : 0) + nameLength;
  if (size == 0) return false;
  if (length >= size) {
    output[0] = 0;
    return false;
  }
  // memmove lets `output` be the folder's own buffer, to append in place. `name` is read only
  // after the folder and separator are written, so it must not lie in the bytes they overwrite.
  std::memmove(output, folder, folderLength);
  size_t p = folderLength;
  if (addSeparator) output[p++] = separator;
  std::memmove(output + p, name, nameLength);
  output[length] = 0;
  return true;
}

namespace {
bool joinWithinLimit(const char* folder, const char* name, char separator, char* output, size_t size) {
  if (!JoinPath(folder, name, separator, output, size)) return false;
  // The limit holds even when the buffer is larger; a path over it leaves `output` empty, as
  // JoinPath does for one that does not fit.
  if (std::strlen(output) <= DownloadPathLimit) return true;
  output[0] = 0;
  return false;
}
}  // namespace

bool DownloadTargetPath(const char* downloadFolder, const char* subfolderName, char separator, char* output,
                        size_t size) {
  return joinWithinLimit(downloadFolder, subfolderName, separator, output, size);
}

bool DownloadCopyPath(const char* target, const char* fileName, char separator, char* output, size_t size) {
  return joinWithinLimit(target, fileName, separator, output, size);
}

// Returns the number of path components, existing ones included, or 0 on failure; an empty path
// also gives 0. With a backslash separator "C:\a\b" tries "C:", "C:\a" and "C:\a\b" and returns 3.
// Folders made before a failure stay.
int MakeDirectoryPath(const char* path, const DirectoryAccess& access) {
  const size_t length = std::strlen(path);
  if (length > DownloadPathLimit) return 0;
  char prefix[DownloadPathLimit + 1];
  size_t s = 0;
  int count = 0;
  while (path[s]) {
    size_t e = s;
    while (path[e] && path[e] != access.separator) ++e;
    std::memcpy(prefix, path, e);
    prefix[e] = 0;
    // A drive such as "C:" cannot be created, so it counts as existing without asking.
    const bool drive = access.separator == '\\' && e > 0 && prefix[e - 1] == ':';
    const bool exists = e == 0 || drive || access.isDirectory(access.user, prefix);
    if (!exists && !access.createDirectory(access.user, prefix)) return 0;
    ++count;
    s = path[e] == access.separator ? e + 1 : e;
  }
  return count;
}

bool MatchesScanPattern(const char* name, const char* pattern) {
  if (std::strcmp(pattern, ScanPatternAll) == 0) return true;
  const char* extension = pattern + 1;  // ".jpg" or ".jpeg"
  const size_t nameLength = std::strlen(name);
  const size_t extensionLength = std::strlen(extension);
  // A name that is nothing but the extension, such as ".jpg", is no match.
  if (nameLength <= extensionLength) return false;
  const char* tail = name + nameLength - extensionLength;
  for (size_t i = 0; i < extensionLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != extension[i]) return false;
  }
  return true;
}

namespace {

// One listing of a folder's image files.
struct ScanLevel {
  const ImageScanAccess* access;
  const char* folder;
  std::string child;  // path of the entry being visited
};

std::string childPath(const ImageScanAccess& access, const char* folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != access.separator) path += access.separator;
  path += name;
  return path;
}

void visitImage(void* scan, const char* name, bool isDirectory) {
  ScanLevel* level = static_cast<ScanLevel*>(scan);
  if (isDirectory) return;
  level->child = childPath(*level->access, level->folder, name);
  // A path that is too long is skipped silently and the scan goes on.
  if (level->child.size() < DownloadScanPathSize) level->access->addImage(level->access->user, level->child.c_str());
}

// Sub-folders are collected first and scanned after the listing, so that no listing of the
// file system stays open while the scan goes deeper.
struct FolderNames {
  const ImageScanAccess* access;
  const char* folder;
  std::string names;  // zero-separated full paths
};

void visitFolder(void* scan, const char* name, bool isDirectory) {
  FolderNames* found = static_cast<FolderNames*>(scan);
  // Following "." or ".." would send the recursion back into the same folder or its parent without
  // end.
  if (!isDirectory || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  std::string path = childPath(*found->access, found->folder, name);
  if (path.size() >= DownloadScanPathSize) return;
  found->names += path;
  found->names += '\0';
}

}  // namespace

// Reports a folder's own images before those of its sub-folders. An abort at any depth returns
// false through every level, so nothing more is listed.
bool ScanImageFolders(const ImageScanAccess& access, const char* folder) {
  access.showFolder(access.user, folder);
  for (const char* pattern : {ScanPatternJpg, ScanPatternJpeg}) {
    ScanLevel level = {&access, folder, std::string()};
    access.listEntries(access.user, folder, pattern, visitImage, &level);
    if (access.pumpAndCheckAbort(access.user)) return false;
  }
  FolderNames sub = {&access, folder, std::string()};
  access.listEntries(access.user, folder, ScanPatternAll, visitFolder, &sub);
  // Each path ends with a zero, so the search always finds one: "a", "bc" are stored in 5 bytes
  // and `at` runs 0, 2, 5, where the loop ends.
  for (size_t at = 0; at < sub.names.size(); at = sub.names.find('\0', at) + 1) {
    const char* child = sub.names.c_str() + at;
    if (!ScanImageFolders(access, child)) return false;
    if (access.pumpAndCheckAbort(access.user)) return false;
  }
  return true;
}
