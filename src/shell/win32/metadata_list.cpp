// The metadata list of the selected file: read the file into a fresh JpegFile with the EXIF and
// XMP readers the switches ask for, and show its rows (or its one error row), hidden meanwhile.
#include "shell/win32/metadata_list.h"

#include <commctrl.h>

#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "shell/metadata_rows.h"
#include "shell/win32/shell_state.h"

bool ShowFileInfo(const char* path, HWND list) {
  if (!list) return false;
  const DisplayFlagSet& on = DisplayFlags;
  if (!path || !path[0] || !(on.imageData || on.exifMetaData || on.xmpMetaData)) {
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    return true;
  }
  // Hidden before the old rows go: emptying a visible list repaints it and its scroll bars at once.
  ShowWindow(list, SW_HIDE);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  JpegFile* file = createJpegFile();
  if (file) {
    file->codePage = CodePageClass;
    loadJpegFile(file, path, on.exifMetaData, on.xmpMetaData);
    std::vector<MetadataRow> rows = CollectMetadataRows(*file, {on.imageData, on.exifMetaData, on.xmpMetaData});
    destroyJpegFile(file);
    for (size_t i = 0; i < rows.size(); ++i) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      item.lParam = static_cast<LPARAM>(i);
      item.pszText = const_cast<char*>(rows[i].name.c_str());
      int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
      LVITEMA value = {};
      value.iSubItem = 1;
      value.pszText = const_cast<char*>(rows[i].value.c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&value));
    }
  }
  ShowWindow(list, SW_SHOW);
  return true;
}
