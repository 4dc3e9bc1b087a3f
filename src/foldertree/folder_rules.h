// The rules of the folder tree that need no file system: which directory entries it shows,
// the picture of each drive type, the path comparisons that open the tree along a target path.
#pragma once
#include <cstddef>
#include <cstdint>

// Pictures of the "TreeImage" strip, by index.
enum : int32_t {
  TreeImageFolder = 0,
  TreeImageOpenFolder = 1,
  TreeImageHardDisk = 2,
  TreeImageFloppy = 3,
  TreeImageCd = 4,
  TreeImageMemory = 5,
  TreeImageNetwork = 6,
  TreeImageUnknownDrive = 7,
  TreeImageComputer = 8,
  TreeImageCount = 9,
};

// A directory entry is listed when it is a directory, neither hidden nor system, and its name
// does not begin with "." (attributes as the file system reports them).
bool isListedFolder(uint32_t attributes, const char* name);
// The picture of a drive of the given type (the values GetDriveType returns; the unknown
// types and anything else show the drive with a question mark).
int32_t driveImage(uint32_t driveType);
// Whether the first n characters of `a` and `b` are equal without regard to ASCII case (a
// string shorter than n differs from a longer one at its end).
bool sameLeadingPath(const char* a, const char* b, size_t n);
// The key the tree selects for `path`: the path with one trailing backslash or slash removed
// when it is longer than three characters ("C:\" stays). Cut to `size` - 1 characters.
void folderTargetKey(const char* path, char* key, size_t size);
