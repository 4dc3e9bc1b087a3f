// The file-system-free rules of the folder tree: entry filter, drive pictures, path prefixes.
#include "foldertree/folder_rules.h"

#include <cstring>

namespace {
// Attribute bits and drive types as the Windows file system reports them.
enum : uint32_t { AttributeHidden = 0x2, AttributeSystem = 0x4, AttributeDirectory = 0x10 };
enum : uint32_t { DriveRemovable = 2, DriveFixed = 3, DriveRemote = 4, DriveCdRom = 5, DriveRamDisk = 6 };

// Folds ASCII letters only; bytes above 127 come back unchanged, so accented letters match only
// byte for byte.
int foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

bool isListedFolder(uint32_t attributes, const char* name) {
  if (!(attributes & AttributeDirectory) || (attributes & (AttributeHidden | AttributeSystem))) return false;
  // The dot test drops "." and "..", and with them every folder whose name starts with a dot.
  return name && name[0] && name[0] != '.';
}

int32_t driveImage(uint32_t driveType) {
  switch (driveType) {
    case DriveFixed: return TreeImageHardDisk;
    case DriveRemovable: return TreeImageFloppy;
    case DriveCdRom: return TreeImageCd;
    case DriveRamDisk: return TreeImageMemory;
    case DriveRemote: return TreeImageNetwork;
    default: return TreeImageUnknownDrive;
  }
}

bool sameLeadingPath(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int x = foldCase(static_cast<unsigned char>(a[i])), y = foldCase(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    // Both strings end here, so stopping keeps the loop from reading past the terminators when n
    // exceeds their length.
    if (!x) return true;
  }
  return true;
}

void folderTargetKey(const char* path, char* key, size_t size) {
  if (!size) return;
  size_t n = std::strlen(path);
  // Drops one trailing separator: "C:\Temp\" (8) becomes "C:\Temp" (7), while "C:\" (3) keeps the
  // one that marks a root.
  if (n > 3 && (path[n - 1] == '\\' || path[n - 1] == '/')) --n;
  // Longer paths are cut to leave room for the terminator.
  if (n >= size) n = size - 1;
  std::memcpy(key, path, n);
  key[n] = 0;
}
