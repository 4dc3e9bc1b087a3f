// Gathers the export table: one JpegFile per target, its fields as cells under merged column
// titles. Titles and values are the 8-bit texts the metadata pane shows for the same file.
#include "batch/export_table.h"

#include <cstdlib>
#include <cstring>

#include "jpeg/image_data.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "resources/text_ids.h"
#include "uikit/texts.h"

namespace {

// One cell: the column of `title` (added when new), then the cell itself under that number.
void addCell(ExportTable* table, PropertyList* row, const char* title, const char* value) {
  int32_t column = AddTextEntry(&table->columns, 0, title, true);
  if (column >= 0) AddTextEntry(row, column, value, false);
}

void addNumberCell(ExportTable* table, PropertyList* row, TextId title, int32_t value) {
  addCell(table, row, LoadText(title), IntToText(value));
}

void addFixedCells(ExportTable* table, PropertyList* row, const char* path, const JpegFile* file) {
  addCell(table, row, LoadText(TextFileListName), path);
  addNumberCell(table, row, TextImageWidth, file->width);
  addNumberCell(table, row, TextImageHeight, file->height);
  addNumberCell(table, row, TextComponentCount, file->componentCount);
  addNumberCell(table, row, TextPlaneCount, file->planeCount);
  addNumberCell(table, row, TextPrecision, file->precision);
  addCell(table, row, LoadText(TextJfifVersion), file->jfifVersion);
  addNumberCell(table, row, TextDensityUnits, file->densityUnits);
  addNumberCell(table, row, TextXDensity, file->xDensity);
  addNumberCell(table, row, TextYDensity, file->yDensity);
  addCell(table, row, LoadText(TextComment), file->comment);
}

void addPropertyCells(ExportTable* table, PropertyList* row, const JpegFile* file, int list) {
  char cut[ExportCellKept + 4];
  for (int32_t i = 0; i < file->rowCount[list]; ++i) {
    const PropertyRow& property = file->rows[list][i];
    const char* title = property.name ? property.name : LoadText(TextTagNames + property.nameId);
    const char* value = property.value;
    if (!title || !*title || !value || !*value) continue;
    if (!table->wholeValues && std::strlen(value) > ExportCellLimit) {
      std::memcpy(cut, value, ExportCellKept);
      std::memcpy(cut + ExportCellKept, "...", 4);
      value = cut;
    }
    addCell(table, row, title, value);
  }
}

}  // namespace

void InitExportTable(ExportTable* table) {
  InitPropertyList(&table->columns);
  InitPropertyList(&table->rows);
  table->wholeValues = false;
}

void ClearExportTable(ExportTable* table) {
  ClearPropertyList(&table->columns);
  ClearPropertyList(&table->rows);
}

JpegFile* LoadExportFile(const char* path, int32_t codePageClass) {
  JpegFile* file = createJpegFile();
  if (file) {
    file->codePage = codePageClass;
    // A file that cannot be read still gets its row: the fields hold zeros and empty texts.
    loadJpegFile(file, path, true, true);
  }
  return file;
}

void AddLoadedExportFile(ExportTable* table, const char* path, JpegFile* file) {
  PropertyList* row = NewPropertyList();
  if (row && file) {
    addFixedCells(table, row, path, file);
    addPropertyCells(table, row, file, RowListExif);
    addPropertyCells(table, row, file, RowListXmp);
  }
  destroyJpegFile(file);
  if (row && AddChildEntry(&table->rows, 0, row) < 0) {
    ClearPropertyList(row);
    std::free(row);
  }
}

void AddExportFile(ExportTable* table, const char* path, int32_t codePageClass) {
  AddLoadedExportFile(table, path, LoadExportFile(path, codePageClass));
}
