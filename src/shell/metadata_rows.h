// The rows of the metadata list for one read JPEG file: the image data, the EXIF rows and the
// XMP rows as the display switches ask, with empty separator rows, or the single error row.
#pragma once
#include <string>
#include <vector>

#include "jpeg/jpeg_file.h"

struct MetadataRow {
  std::string name;   // parameter column
  std::string value;  // value column
};

// Which row groups are shown.
struct MetadataSwitches {
  bool imageData;
  bool exifMetaData;
  bool xmpMetaData;
};

// The rows for `file` after loadJpegFile, labels in the current language. A file whose read
// left an error code gives one row, "Error" with the code's message ("" when it has none).
std::vector<MetadataRow> CollectMetadataRows(const JpegFile& file, const MetadataSwitches& switches);

// The label of a property row: its own name, or the text TextTagNames + name id when it has none.
std::string PropertyRowLabel(const PropertyRow& row);
