// What the metadata pane and the export show of a file's headers rather than its metadata: the
// image-data rows (frame, JFIF, comment) in their fixed order, and the quantization tables.
#pragma once
#include <cstdint>

#include "jpeg/jpeg_file.h"

// Decimal text of n in one static 32-byte buffer that the next call overwrites.
const char* IntToText(int32_t n);

enum : int { ImageDataRowMax = 10 };

struct ImageDataRow {
  unsigned labelId;   // text of the label: TextImageWidth ... TextComment (resources/text_ids.h)
  char number[16];    // the value of a numeric row
  const char* text;   // the value of a text row (points into the JpegFile), or null for numbers
};
inline const char* imageDataRowValue(const ImageDataRow* row) { return row->text ? row->text : row->number; }

// Fills rows with the image-data rows of a read file in display order: Width, Height, Number of
// components, Number of planes, Precision (when SOF0 was read); Version, Density units, XDensity,
// YDensity (when a JFIF APP0 was read); Comment (when present). Returns the number of rows.
// Text rows point into `file` and live as long as it does.
int imageDataRows(const JpegFile* file, ImageDataRow rows[ImageDataRowMax]);

// The 64 values of quantization table n (0-3) in natural row-major order (value (r, c) at
// out[8*r + c]); zeros for a table the file does not define. False for n outside 0-3.
bool quantTableValues(const JpegFile* file, int n, uint16_t out[64]);
