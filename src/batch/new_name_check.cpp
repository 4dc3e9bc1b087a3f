// The check of a new name before a rename: a name that would move the file (a separator, "..")
// or that Windows cannot give a file is refused, by the rules of Windows file names.
#include "batch/new_name_check.h"

#include <cctype>
#include <cstring>

#include "batch/batch_text.h"

namespace {
const char* const DeviceNames[] = {"CON", "PRN", "AUX", "NUL"};

// True when the `length` bytes at `stem` begin with `device` in any letter case.
bool startsAs(const char* stem, size_t length, const char* device) {
  const size_t size = std::strlen(device);
  if (length < size) return false;
  for (size_t i = 0; i < size; ++i)
    if (std::toupper(static_cast<unsigned char>(stem[i])) != device[i]) return false;
  return true;
}

// True when the `length` bytes at `stem` name a device, letter case aside.
bool isDeviceName(const char* stem, size_t length) {
  while (length > 0 && stem[length - 1] == ' ') --length;  // "CON .jpg" is CON too
  if (length == 3) {
    for (const char* device : DeviceNames)
      if (startsAs(stem, length, device)) return true;
  }
  return length == 4 && stem[3] >= '1' && stem[3] <= '9' && (startsAs(stem, length, "COM") || startsAs(stem, length, "LPT"));
}
}  // namespace

bool IsPlainFileName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || std::strchr("\\/<>:\"|?*", c)) return false;
  }
  const size_t length = std::strlen(name);
  if (name[length - 1] == '.' || name[length - 1] == ' ') return false;
  const char* dot = std::strchr(name, '.');
  return !isDeviceName(name, dot ? static_cast<size_t>(dot - name) : length);
}

bool NewNameStaysInFolder(const char* path, const char* newPath) {
  if (!path || !newPath) return false;
  const size_t folder = static_cast<size_t>(FileNamePart(path) - path);
  if (std::strncmp(path, newPath, folder) == 0) return IsPlainFileName(newPath + folder);
  return IsPlainFileName(FileNamePart(newPath));
}
