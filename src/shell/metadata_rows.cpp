// Metadata rows of one file: image data (frame header, JFIF header, comment) with their labels,
// then the EXIF rows and the XMP rows of the file's two row lists, empty rows between groups.
#include "shell/metadata_rows.h"

#include <cstdio>

#include "shell/error_text.h"
#include "uikit/texts.h"

namespace {

enum : TextId {
  TextError = 650,
  TextWidth = 530,
  TextHeight = 531,
  TextVersion = 532,
  TextComponents = 533,
  TextPlanes = 534,
  TextPrecision = 535,
  TextDensityUnits = 536,
  TextXDensity = 537,
  TextYDensity = 538,
  TextComment = 539,
  TextTagNames = 1000,
};

std::string decimal(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  return text;
}

void addRow(std::vector<MetadataRow>& rows, TextId label, const std::string& value) {
  rows.push_back({LoadText(label), value});
}

void addImageDataRows(const JpegFile& file, std::vector<MetadataRow>& rows) {
  if (file.hasFrame) {
    addRow(rows, TextWidth, decimal(file.width));
    addRow(rows, TextHeight, decimal(file.height));
    addRow(rows, TextComponents, decimal(file.componentCount));
    addRow(rows, TextPlanes, decimal(file.planeCount));
    addRow(rows, TextPrecision, decimal(file.precision));
  }
  if (file.hasJfif) {
    addRow(rows, TextVersion, file.jfifVersion);
    addRow(rows, TextDensityUnits, decimal(file.densityUnits));
    addRow(rows, TextXDensity, decimal(file.xDensity));
    addRow(rows, TextYDensity, decimal(file.yDensity));
  }
  if (file.comment) addRow(rows, TextComment, file.comment);
}

void addPropertyRows(const JpegFile& file, int list, std::vector<MetadataRow>& rows) {
  for (int32_t i = 0; i < file.rowCount[list]; ++i) {
    const PropertyRow& row = file.rows[list][i];
    rows.push_back({PropertyRowLabel(row), row.value ? row.value : ""});
  }
}

}  // namespace

std::string PropertyRowLabel(const PropertyRow& row) {
  if (row.name) return row.name;
  return LoadText(TextTagNames + row.nameId);
}

std::vector<MetadataRow> CollectMetadataRows(const JpegFile& file, const MetadataSwitches& on) {
  std::vector<MetadataRow> rows;
  if (file.error != 0) {
    TextId message = JpegErrorText(file.error);
    rows.push_back({LoadText(TextError), message ? LoadText(message) : ""});
    return rows;
  }
  if (on.imageData) addImageDataRows(file, rows);
  if (on.imageData && on.exifMetaData) rows.push_back({});
  if (on.exifMetaData) addPropertyRows(file, RowListExif, rows);
  // XMP rows come from the file's second row list, filled by the XMP reader during the read.
  if (on.xmpMetaData && (on.imageData || on.exifMetaData)) rows.push_back({});
  if (on.xmpMetaData) addPropertyRows(file, RowListXmp, rows);
  return rows;
}
