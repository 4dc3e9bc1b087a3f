// A JPEG file rewritten with its EXIF block and XMP packet changed by the caller, through the safe
// write path: every other byte of the file is copied as it stands.
#pragma once
#include <string>

#include "base/safe_write.h"
#include "exif/exif_edit.h"
#include "jpeg/jpeg_file.h"

// How the result is written.
enum MetadataWriteMode : int {
  MetadataWrite,     // written in one step; unchanged, a file in place is left alone, another gets a copy
  MetadataPlanOnly,  // the changes made in memory only: nothing is locked or written
  MetadataFromCopy,  // the source is a copy of the destination (the window's temporary copy): the
                     // destination is written only when something changed
};

// The caller's changes. Each is called once: changeExif with the opened EXIF block (null when
// the file has none or its block is not a TIFF structure), changeXmp with the XMP packet (null
// when the file has none). Each sets *changed when it changed something, and returns false
// with the file's error code set to refuse the file (nothing is then written).
struct MetadataChange {
  bool (*changeExif)(void* context, JpegFile* file, ExifEdit* edit, bool* changed);  // or null
  bool (*changeXmp)(void* context, JpegFile* file, std::string* packet, bool* changed);  // or null
  void* context;
  MetadataWriteMode mode = MetadataWrite;
};

// Reads sourcePath under the lock of its destination (destinationPath, or sourcePath itself when
// null), applies the changes and writes the result in one step. When nothing changed, a file in
// place is left untouched and a destination gets an identical copy. *changed (optional) tells
// which. The change's mode may plan only or write only a change. False with the error code: OpenImage, Header, Marker (the walk), NoMemory, ExifMarker
// (a block or packet that no longer fits its segment), the changes' own, Write (*outcome says why).
bool rewriteMetadata(JpegFile* file, const char* sourcePath, const char* destinationPath,
                     const MetadataChange& change, bool* changed = nullptr, SafeWriteOutcome* outcome = nullptr);

// The same from a stream of a whole JPEG file (read from its start) into a safe write the caller
// has begun and commits or abandons; the output is written whether or not anything changed.
bool rewriteMetadataInto(JpegFile* file, JpegStream* source, SafeWrite* output, const MetadataChange& change,
                         bool* changed = nullptr);
