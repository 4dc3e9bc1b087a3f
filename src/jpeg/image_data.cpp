// Image-data rows and quantization tables for display: the JpegFile fields the metadata pane,
// the export and the matrix window show, in their order and form.
#include "jpeg/image_data.h"

#include <cstdio>
#include <cstring>

#include "resources/text_ids.h"

// Turns the header fields of a read JpegFile into labelled rows and copies out quantization
// tables. imageDataRows appends through addNumber and addText, which advance one shared count, so
// the order of the calls is the display order.
const char* IntToText(int32_t n) {
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(n));
  return buffer;
}

namespace {
// The null text is what makes imageDataRowValue fall back to the digits. The longest value,
// -2147483648, takes 11 characters and the zero byte, within the 16 of number.
void addNumber(ImageDataRow* rows, int* count, unsigned labelId, int32_t value) {
  ImageDataRow& row = rows[(*count)++];
  row.labelId = labelId;
  std::snprintf(row.number, sizeof row.number, "%d", static_cast<int>(value));
  row.text = nullptr;
}
// Keeps only the pointer, so a comment row dangles once resetJpegFile frees the comment.
void addText(ImageDataRow* rows, int* count, unsigned labelId, const char* text) {
  ImageDataRow& row = rows[(*count)++];
  row.labelId = labelId;
  row.number[0] = 0;
  row.text = text;
}
}  // namespace

// Nothing checks the bound: 5 frame rows, 4 JFIF rows and 1 comment make exactly ImageDataRowMax,
// so another row needs a larger maximum.
int imageDataRows(const JpegFile* file, ImageDataRow rows[ImageDataRowMax]) {
  int count = 0;
  if (file->hasFrame) {
    addNumber(rows, &count, TextImageWidth, file->width);
    addNumber(rows, &count, TextImageHeight, file->height);
    addNumber(rows, &count, TextComponentCount, file->componentCount);
    addNumber(rows, &count, TextPlaneCount, file->planeCount);
    addNumber(rows, &count, TextPrecision, file->precision);
  }
  if (file->hasJfif) {
    addText(rows, &count, TextJfifVersion, file->jfifVersion);
    addNumber(rows, &count, TextDensityUnits, file->densityUnits);
    addNumber(rows, &count, TextXDensity, file->xDensity);
    addNumber(rows, &count, TextYDensity, file->yDensity);
  }
  if (file->comment) addText(rows, &count, TextComment, file->comment);
  return count;
}

bool quantTableValues(const JpegFile* file, int n, uint16_t out[64]) {
  if (n < 0 || n >= QuantTableSlots) return false;
  std::memcpy(out, file->quant[n].values, sizeof file->quant[n].values);
  return true;
}
