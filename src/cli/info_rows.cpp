// The metadata rows of a file in the metadata pane's order, for quillmark-cli info.
#include "cli/info_rows.h"

#include "jpeg/image_data.h"
#include "jpeg/jpeg_file.h"
#include "shell/error_text.h"
#include "uikit/texts.h"

namespace {
// Builds label and value rows in two steps joined by a JpegFile pointer. loadInfoFile creates and
// fills the object; infoRowsOf turns it into rows and destroys it, so the pointer is dead
// afterwards. Both steps need the same switches: the first uses them to choose what is read, the
// second what is listed.
enum : unsigned { TextError = 650, TextTagNames = 1000 };

void addList(std::vector<InfoRow>& rows, const JpegFile* file, int list) {
  for (int32_t i = 0; i < file->rowCount[list]; ++i) {
    // A row without its own name takes its label from the string table: nameId 5 looks up text
    // 1005.
    const PropertyRow& row = file->rows[list][i];
    rows.push_back({row.name ? row.name : LoadText(TextTagNames + row.nameId), row.value});
  }
}
}  // namespace

JpegFile* loadInfoFile(const char* path, const InfoSwitches& switches, int32_t codePageClass) {
  if (!path || !*path || !(switches.imageData || switches.exif || switches.xmp)) return nullptr;
  JpegFile* file = createJpegFile();
  if (!file) return nullptr;
  file->codePage = codePageClass;
  // The outcome is not tested here; infoRowsOf finds a failed read in file->error.
  loadJpegFile(file, path, switches.exif, switches.xmp);
  return file;
}

std::vector<InfoRow> infoRowsOf(JpegFile* file, const InfoSwitches& switches, int32_t* error) {
  std::vector<InfoRow> rows;
  if (error) *error = 0;
  if (!file) return rows;
  if (error) *error = file->error;
  if (file->error != JpegErrorNone) {
    unsigned textId = JpegErrorText(file->error);
    rows.push_back({LoadText(TextError), textId ? LoadText(textId) : ""});
  } else {
    if (switches.imageData) {
      ImageDataRow image[ImageDataRowMax];
      int count = imageDataRows(file, image);
      for (int i = 0; i < count; ++i) rows.push_back({LoadText(image[i].labelId), imageDataRowValue(&image[i])});
    }
    if (switches.imageData && switches.exif) rows.push_back({"", ""});
    if (switches.exif) addList(rows, file, RowListExif);
    // Separators follow the switches, not the rows found, so an empty EXIF list still leaves its
    // blank row.
    if (switches.xmp && (switches.imageData || switches.exif)) rows.push_back({"", ""});
    if (switches.xmp) addList(rows, file, RowListXmp);
  }
  destroyJpegFile(file);
  return rows;
}

std::vector<InfoRow> fileInfoRows(const char* path, const InfoSwitches& switches, int32_t codePageClass,
                                  int32_t* error) {
  return infoRowsOf(loadInfoFile(path, switches, codePageClass), switches, error);
}
