// The moment a photograph was taken, from its EXIF block: DateTimeOriginal, else DateTimeDigitized,
// read from the header segments alone (the walk stops at the first scan, so a card reads fast).
#pragma once
#include <cstddef>
#include <cstdint>

enum CaptureSource : int {
  CaptureNone = 0,   // no usable date in the file (or no EXIF block, or not a JPEG file)
  CaptureOriginal,   // EXIF DateTimeOriginal (0x9003)
  CaptureDigitized,  // EXIF DateTimeDigitized (0x9004): the file has no usable original date
};

// The fields of an EXIF date as written; only their digits are checked (the calendar is the
// caller's: batch/capture_date.h).
struct ExifDateTime {
  int year, month, day, hour, minute, second;
};

// Parses an EXIF date "YYYY:MM:DD hh:mm:ss" (its first 19 characters; ":" or "-" between the
// date's fields, a space or "T" before the time). False for a blank or all-zero date and for
// any other text (a missing digit, a short value).
bool parseExifDateTime(const char* text, size_t length, ExifDateTime* time);

// The capture time in TIFF data in memory (from the byte-order mark on): the EXIF directory's
// DateTimeOriginal, else its DateTimeDigitized, each used only when `usable` accepts it (null:
// any that parses). Every offset and count is checked against `size`; a damaged block gives
// CaptureNone.
CaptureSource exifBlockCaptureTime(const uint8_t* data, size_t size, bool (*usable)(const ExifDateTime&),
                                   ExifDateTime* time);

// The capture time of the JPEG file at `path` from its first EXIF APP1 segment before the first
// scan, as exifBlockCaptureTime reads it. CaptureNone when the file cannot be opened, is no JPEG
// file or has no usable date; `*time` is set only otherwise.
CaptureSource readCaptureTime(const char* path, bool (*usable)(const ExifDateTime&), ExifDateTime* time);
