// The capture dates inside a photograph changed: the three EXIF dates (DateTime, DateTimeOriginal,
// DateTimeDigitized) shifted by an offset or set to one date, in place, through the safe write path.
#pragma once
#include <cstdint>

#include "base/safe_write.h"
#include "batch/calendar_time.h"
#include "exif/exif_edit.h"
#include "jpeg/jpeg_file.h"
#include "metadata/metadata_rewrite.h"

// Reads an offset "[+|-][DAYS ]H:MM[:SS]" (minutes and seconds 0-59, as "+1:00", "-0:30:15",
// "+2 0:00") into signed seconds. False for any other text.
bool ParseExifShift(const char* text, int64_t* seconds);
// Reads an EXIF date "YYYY:MM:DD HH:MM:SS" (exactly 19 characters) of a real calendar day in the
// years 1 to 9999. False for any other text (blank or zero dates included).
bool ParseExifDate(const char* text, CalendarTime* time);
// Writes the date as EXIF writes it: 19 characters and a terminating zero.
void FormatExifDate(const CalendarTime& time, char text[20]);

// What to do with the dates: set to `date`, or shifted by whole years and months and then by
// `shiftSeconds`, as the window's repair of file times shifts them (AddToCalendarTime).
struct ExifDateChange {
  bool set;              // true: every date becomes `date`
  CalendarTime date;     // the date to set
  int64_t shiftSeconds;  // the offset to add when not set
  int years, months;     // added first; with either, the result must also lie in the file-time years
};

// Changes every one of the three dates that is present. All or nothing: a present date that is not
// a valid EXIF date, or that would leave the years 1 to 9999, is JpegErrorExifDate; an entry that
// is not an ASCII date in the block is JpegErrorExifEdit; a block without any of the three is
// JpegErrorNoExifDate. *capture receives the new capture time (DateTimeOriginal, else
// DateTimeDigitized, else DateTime).
bool ChangeExifDates(JpegFile* file, ExifEdit* edit, const ExifDateChange& change, CalendarTime* capture);

// ChangeExifDates on the file's EXIF block, written to destinationPath (null: in place) through the
// safe write path (metadata/metadata_rewrite.h); the mode as rewriteMetadata takes it. A file without
// an EXIF block is JpegErrorNoExif.
bool ChangeExifDatesInFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                           const ExifDateChange& change, CalendarTime* capture, SafeWriteOutcome* outcome,
                           MetadataWriteMode mode = MetadataWrite);
