// Metadata rows of one file: image data (frame header, JFIF header, comment) with their labels,
// then the EXIF rows and the XMP rows of the file's two row lists, empty rows between groups.
#include "shell/metadata_rows.h"

#include "jpeg/image_data.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
#include "uikit/texts.h"

namespace {

void addImageDataRows(const JpegFile& file, std::vector<MetadataRow>& rows) {
  ImageDataRow data[ImageDataRowMax];
  int n = imageDataRows(&file, data);
  for (int i = 0; i < n; ++i) rows.push_back({LoadText(data[i].labelId), imageDataRowValue(&data[i])});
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
    TextId message = jpegErrorText(file.error);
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
