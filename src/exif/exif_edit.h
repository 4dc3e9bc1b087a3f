// Changes to an EXIF block in memory that move no byte of it: a SHORT or LONG value set, an ASCII
// date of fixed length rewritten, directory entries removed, the GPS directory removed and blanked.
#pragma once
#include <cstdint>
#include <vector>

#include "exif/exif_parser.h"

// The directories an edit can reach: IFD0 (the header's), the EXIF and GPS directories (IFD0's
// pointers), the Interoperability directory (the EXIF directory's pointer) and IFD1 (IFD0's link).
enum ExifDirectory : int {
  ExifDirIfd0, ExifDirExif, ExifDirGps, ExifDirInterop, ExifDirIfd1, ExifDirCount
};

// What became of one change.
enum ExifEditResult : int {
  ExifEditChanged,  // the value was changed (or already had the asked value)
  ExifEditAbsent,   // the directory or the entry is not there: nothing to change
  ExifEditRefused,  // the entry or its directory is not in a form that can be changed in place
};

// The TIFF data of one EXIF block, opened for changes (openExifEdit).
struct ExifEdit {
  std::vector<uint8_t> block;                 // the TIFF data from the byte-order mark on
  TiffByteOrder order;                        // set by openExifEdit
  uint32_t directory[ExifDirCount];           // offsets of the directories; 0 when absent
  bool usable[ExifDirCount];                  // the directory with its entries and link lies inside
};

// Takes the block (moved into the record) and finds its directories. False for a block that
// does not begin with a TIFF header whose IFD0 lies inside it (isExifBlock).
bool openExifEdit(ExifEdit* edit, std::vector<uint8_t> block);

// The byte offset of the 12-byte entry `tag` in `dir`, or 0 when the directory or entry is absent
// (also when the directory is not usable: see exifDirectoryState).
uint32_t findExifEntry(const ExifEdit& edit, ExifDirectory dir, uint16_t tag);
// The value of a single SHORT or LONG entry (a pointer, a length); 0 when absent or of another form.
uint32_t exifNumber(const ExifEdit& edit, ExifDirectory dir, uint16_t tag);
// Absent when the directory is not there, Refused when it is there but does not lie inside the
// block, Changed when it can be edited.
ExifEditResult exifDirectoryState(const ExifEdit& edit, ExifDirectory dir);

// Sets a single SHORT (Orientation). Refused when the entry is not one SHORT.
ExifEditResult setExifShort(ExifEdit* edit, ExifDirectory dir, uint16_t tag, uint16_t value);
// Sets a single SHORT or LONG (the pixel dimensions); a SHORT that cannot hold the value becomes a
// LONG in the same 4-byte field. Refused for another type or count.
ExifEditResult setExifCount(ExifEdit* edit, ExifDirectory dir, uint16_t tag, uint32_t value);

// The date of an ASCII entry of at least 19 characters whose value lies inside the block: its
// first 19 characters copied to text[0..19] and text[19] = 0. Refused for another form.
ExifEditResult readExifDate(const ExifEdit& edit, ExifDirectory dir, uint16_t tag, char text[20]);
// Writes 19 characters over the first 19 of the same entry; the rest of its bytes stay.
ExifEditResult writeExifDate(ExifEdit* edit, ExifDirectory dir, uint16_t tag, const char text[19]);

// Removes the entry: the later entries and the next-directory link move up 12 bytes within the
// directory, its count falls by one and the freed 12 bytes are zeroed. The entry's own value
// bytes are not touched. Refused in a directory that does not lie inside the block.
ExifEditResult removeExifEntry(ExifEdit* edit, ExifDirectory dir, uint16_t tag);

// Removes the GPS pointer of IFD0 and zeroes the GPS directory and every value it points to.
// Refused (nothing changed) when the GPS directory or one of its values lies outside the block or
// shares bytes with another directory, another directory's values or the thumbnail.
ExifEditResult removeExifGps(ExifEdit* edit);

// The byte range [begin, end) of one structure of the block.
struct ExifRange {
  uint32_t begin, end;
};
// Appends the header, the bytes of every directory but `skip` and of the values out of line of their entries,
// and the thumbnail, to *ranges (the parts of the block that others' offsets point to).
void collectExifRanges(const ExifEdit& edit, ExifDirectory skip, std::vector<ExifRange>* ranges);

// The value bytes of an entry at `entry` that lie out of line: false when they are in line; a
// range beyond the block or too large is returned as it is, for the caller to refuse.
bool exifValueRange(const ExifEdit& edit, uint32_t entry, uint64_t* begin, uint64_t* end);

// 16- and 32-bit writes in the block's byte order.
void exifPut16(ExifEdit* edit, uint32_t at, uint16_t value);
void exifPut32(ExifEdit* edit, uint32_t at, uint32_t value);
