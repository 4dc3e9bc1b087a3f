// The rules of the automatic download of a camera card, without the platform: the name of the
// dated sub-folder, the paths of the target folder and of each copy, the creation of the target
// folder component by component, and the depth-first scan of the card for JPEG files.
#pragma once
#include <cstddef>

#include "batch/calendar_time.h"

enum : size_t {
  DownloadPathLimit = 259,      // longest target or copy path accepted (MAX_PATH without the zero)
  DownloadNameLimit = 255,      // longest sub-folder name
  DownloadScanPathSize = 2048,  // longest path built while scanning, zero included
};

// Writes the sub-folder name of `format` for the date into `output`, which holds at least
// `size` + 1 bytes: at most `size` characters and the terminating zero. Every character except
// "%" is copied. "%" is followed by an optional decimal minimum width (0-16) and a letter,
// "y", "m" or "d" in either case, which writes the year, month or day right-aligned in that
// width with leading zeros (never cut: "%2y" of 2004 is "2004"); any other letter writes
// nothing, and a format ending after the width ends the name there. A value that would reach
// `size` ends the name before it. Always true.
bool FormatDateName(const char* format, int year, int month, int day, char* output, size_t size);
// FormatDateName with the time of day and the file's name as well: "h", "i" and "s" write the
// hour, minute and second, "f" writes `original` (the old name without its extension; a width
// before it is read and ignored). False when the name did not fit and was cut.
bool FormatTimeName(const char* format, const CalendarTime& time, const char* original, char* output, size_t size);

// Whether a sub-folder name (FormatDateName's result) names a folder inside the download folder
// that Windows can make: nested folders ("2004\12", either separator) are fine; an absolute path
// (a leading separator), a drive or any ":", a "." or ".." component, a character below 32 or one
// of < > " | ? * are not. The empty name (the download folder itself) is fine.
bool IsSubfolderNameInside(const char* name);

// `folder`, `separator` when `folder` is not empty and does not end with it, then `name`, into
// `output` (capacity `size`). False, with `output` empty, when it does not fit.
bool JoinPath(const char* folder, const char* name, char separator, char* output, size_t size);

// The target folder of a download: JoinPath of the download folder and the sub-folder name.
// False, with `output` empty, when it is longer than DownloadPathLimit characters.
bool DownloadTargetPath(const char* downloadFolder, const char* subfolderName, char separator, char* output,
                        size_t size);
// The path of the copy of image file `fileName` in `target`; false (output empty) when it is
// longer than DownloadPathLimit characters.
bool DownloadCopyPath(const char* target, const char* fileName, char separator, char* output, size_t size);

// The file system as MakeDirectoryPath sees it. `separator` is "\" on Windows ("X:" prefixes
// then count as existing drives) and "/" elsewhere.
struct DirectoryAccess {
  char separator;
  bool (*isDirectory)(void* user, const char* path);      // an entry of that name is a directory
  bool (*createDirectory)(void* user, const char* path);  // false when it could not be made
  void* user;
};

// Makes every missing folder of `path`, from the first component on. A component counts as
// existing when its prefix is empty (a path starting with the separator), is a drive ("X:", on
// Windows) or is a directory. Returns the number of components handled; 0 for an empty path, a
// path longer than DownloadPathLimit, or when a folder cannot be created (the folders made
// before it stay).
int MakeDirectoryPath(const char* path, const DirectoryAccess& access);

// The three search patterns of the scan, in the order a folder is listed.
extern const char* const ScanPatternJpg;    // "*.jpg"
extern const char* const ScanPatternJpeg;   // "*.jpeg"
extern const char* const ScanPatternAll;    // "*.*"
// Whether entry `name` matches one of the three patterns the way Windows matches them: "*.*"
// matches every name, the others a name ending in that extension in any case.
bool MatchesScanPattern(const char* name, const char* pattern);

// The card as the scan sees it, and what the scan reports.
struct ImageScanAccess {
  char separator;
  // Calls visit(scan, name, isDirectory) for every entry of `folder` that matches `pattern`, in
  // the file system's order; "." and ".." may be among them.
  void (*listEntries)(void* user, const char* folder, const char* pattern,
                      void (*visit)(void* scan, const char* name, bool isDirectory), void* scan);
  void (*showFolder)(void* user, const char* folder);   // the folder being scanned (bar back to 0)
  void (*addImage)(void* user, const char* path);       // one image found, its full path
  bool (*pumpAndCheckAbort)(void* user);                // true when Cancel was pressed
  void* user;
};

// Depth-first scan of `folder`: its ".jpg" files, then its ".jpeg" files, each in the order the
// file system lists them, then each sub-folder (not "." or "..") in the same way. The abort
// test runs after each of the two file patterns and after each sub-folder. False as soon as
// Cancel was pressed; the images found so far stay reported.
bool ScanImageFolders(const ImageScanAccess& access, const char* folder);
