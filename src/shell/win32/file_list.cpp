// The file list: one row per JPEG file of the current folder with its size and local modified
// time, sorted by a clicked column with a " +" or " --" marker in its title. The single selected
// row drives the metadata list and the preview; F2 or a click renames a file in place.
// Sorting reads every row's text once and compares by item data, so large folders sort fast.
#include "shell/win32/file_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "batch/batch_text.h"
#include "resources/text_ids.h"
#include "shell/file_list_text.h"
#include "shell/win32/main_window.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {

enum : int { ListTextSize = 256 };

const char* const Patterns[] = {"*.jpg", "*.jpeg"};
HIMAGELIST smallImages = nullptr;
LVITEMA pendingNameItem;                 // the posted column-0 update after ".jpg" was added
// Static like pendingNameItem, which points here: the list reads both only when the posted message
// arrives, after onEndLabelEdit has returned.
char pendingName[ShellPathSize];

// Reads a cell into a buffer of `size` bytes, the ending zero included, so at most `size` - 1
// characters come back: 255 by default. The message returns the length copied. Zero, as for an
// empty cell or a row that does not exist, gives an empty string.
std::string rowText(HWND list, int row, int column, int size = ListTextSize) {
  std::string text(static_cast<size_t>(size), '\0');
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = &text[0];
  item.cchTextMax = size;
  LRESULT n = SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void setRowText(HWND list, int row, int column, const char* text) {
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

int selectedCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0)); }
// The search starts before row 0 (-1) and returns -1 when nothing is selected, so callers check
// selectedCount first.
int firstSelected(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Only names whose extension really is .jpg or .jpeg: a short-name match ("x.jpgx" found by
// "*.jpg" through its 8.3 name) would list a file twice or list a file that is not a JPEG.
bool hasJpegExtension(const char* name, const char* pattern) {
  // The last dot counts, and `pattern` + 1 skips the star. "photo.jpeg" found by "*.jpg" compares
  // ".jpeg" with ".jpg" and is refused, then is accepted under "*.jpeg", so it gets one row.
  const char* dot = std::strrchr(name, '.');
  return dot && CompareListTexts(dot, pattern + 1) == 0;
}

void fillRowDetails(HWND list, int row, const WIN32_FIND_DATAA& found) {
  char size[FileSizeTextSize];
  FormatFileSize(found.nFileSizeLow, size);
  setRowText(list, row, 1, size);
  FILETIME local;
  SYSTEMTIME t;
  // The search reports times in UTC, so they are converted to local time before being split into
  // fields. If either step fails, the time column is not written.
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t)) {
    char time[FileTimeTextSize];
    FormatFileTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, time);
    setRowText(list, row, 2, time);
  }
}

// The texts of the sort column by item data, for the duration of one sort.
struct SortTexts {
  // Keyed by item data, not by row number: rows move during a sort, while the item data stays with
  // its item.
  std::unordered_map<LPARAM, std::string> byData;
};
// The list passes the item data of two rows and, as the third argument, the pointer SortFileList
// gave it. Data without a cached text compares as equal. Descending order only flips the sign.
int CALLBACK compareCached(LPARAM data1, LPARAM data2, LPARAM sortTexts) {
  const SortTexts* texts = reinterpret_cast<const SortTexts*>(sortTexts);
  auto a = texts->byData.find(data1), b = texts->byData.find(data2);
  if (a == texts->byData.end() || b == texts->byData.end()) return 0;
  int r = CompareListTexts(a->second.c_str(), b->second.c_str());
  return SortDescending ? -r : r;
}

void onColumnClick(HWND list, int column) {
  // The old column and direction are kept because the old title still carries the marker that
  // belongs to them. Clicking a column titled "Size" gives "Size +", a second click strips " +"
  // and gives "Size --", and a third returns to "Size +".
  int previous = SortColumn;
  bool previousDescending = SortDescending;
  if (column == SortColumn) {
    SortDescending = !SortDescending;
  } else {
    SortColumn = column;
    SortDescending = false;
  }
  char title[260];
  LVCOLUMNA c = {};
  c.mask = LVCF_TEXT;
  c.pszText = title;
  // Four bytes less than the buffer: a title cut at 255 characters still has room for " --" and
  // the ending zero (259 bytes).
  c.cchTextMax = 256;
  // SortColumn is -1 until the first click, when there is no marker to remove.
  if (previous >= 0 && previous <= 2) {
    title[0] = 0;
    SendMessageA(list, LVM_GETCOLUMNA, previous, reinterpret_cast<LPARAM>(&c));
    const char* marker = previousDescending ? " --" : " +";
    size_t n = std::strlen(title), m = std::strlen(marker);
    // The marker is cut only if it is really there: ApplyLanguage sets the plain titles again
    // while SortColumn stays as it was.
    if (n >= m && std::strcmp(title + n - m, marker) == 0) title[n - m] = 0;
    SendMessageA(list, LVM_SETCOLUMNA, previous, reinterpret_cast<LPARAM>(&c));
  }
  // Read again after the old marker is gone, since a second click on the same column changes the
  // same title. The empty string stands if the list gives no text.
  title[0] = 0;
  SendMessageA(list, LVM_GETCOLUMNA, SortColumn, reinterpret_cast<LPARAM>(&c));
  strncat(title, SortDescending ? " --" : " +", sizeof title - std::strlen(title) - 1);
  SendMessageA(list, LVM_SETCOLUMNA, SortColumn, reinterpret_cast<LPARAM>(&c));
  SortFileList(list);
}

void onItemChanged(HWND list, const NMLISTVIEW* change) {
  bool becameSelected = (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED);
  bool selectionChanged = (change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED);
  if (!becameSelected && !selectionChanged) return;
  // Moving the selection reports the row that loses it as well as the row that gains it. Only a
  // state with exactly one selected row goes on, so an empty or multiple selection leaves
  // SelectedPath and the panes as they were.
  if (selectedCount(list) != 1) return;
  char path[ShellPathSize];
  JoinFolderPath(CurrentFolder, rowText(list, firstSelected(list), 0).c_str(), path, sizeof path);
  // Several notifications can arrive for the same row. The file is decoded and its metadata read
  // only when the path changes.
  if (std::strcmp(path, SelectedPath) == 0) return;
  std::snprintf(SelectedPath, sizeof SelectedPath, "%s", path);
  // The preview is loaded before the histogram is asked for, because ShowSelectedHistogram counts
  // from the preview's bitmap when the preview is on. It also reads SelectedPath, which is
  // therefore set first.
  if (Preview && DisplayFlags.preview) loadPreview(Preview, SelectedPath);
  ShowFileInfo(SelectedPath, MetadataList);
  EnableFileCommands(true);
  if (DisplayFlags.histogram) ShowSelectedHistogram();
}

void onItemActivate(HWND list, const NMITEMACTIVATE* activate) {
  if (selectedCount(list) != 1) return;
  char path[ShellPathSize];
  JoinFolderPath(CurrentFolder, rowText(list, activate->iItem, 0, 512).c_str(), path, sizeof path);
  OpenWithShell(path);
}

// True to accept the edited name, false to keep the old one.
bool onEndLabelEdit(HWND list, const NMLVDISPINFOA* info) {
  // A null text means that the editing was cancelled.
  if (!info->item.pszText) return false;
  const char* name = info->item.pszText;
  RenamePlan plan;
  PlanRename(CurrentFolder, name, &plan);
  if (plan.asksExtensionChange &&
      ShowMessageBox(AppInstance, MainWindow, LoadText(TextChangeExtension), LoadText(TextWarning),
                     MB_YESNO | MB_ICONWARNING) != IDYES) {
    return false;
  }
  char oldPath[ShellPathSize];
  // The row still holds the old name here: the list stores the edited text only after this
  // notification has returned TRUE.
  JoinFolderPath(CurrentFolder, rowText(list, info->item.iItem, 0).c_str(), oldPath, sizeof oldPath);
  // The file is renamed before the text is accepted. If the move fails, for example because the
  // new name already exists, false restores the old name in the row, so list and folder agree.
  if (!MoveFileA(oldPath, plan.newPath)) {
    ShowMessageBox(AppInstance, MainWindow, LoadText(TextCannotRename), oldPath, MB_OK | MB_ICONERROR);
    return false;
  }
  if (plan.extensionAdded) {
    // The list view stores the accepted text after this returns: post the full name behind it.
    std::snprintf(pendingName, sizeof pendingName, "%s.jpg", name);
    // For "holiday" typed without an extension, the list first stores "holiday", then the posted
    // message replaces it with "holiday.jpg". Sent directly, the full name would be overwritten by
    // the text accepted afterwards.
    pendingNameItem = LVITEMA{};
    pendingNameItem.iSubItem = 0;
    pendingNameItem.pszText = pendingName;
    PostMessageA(list, LVM_SETITEMTEXTA, info->item.iItem, reinterpret_cast<LPARAM>(&pendingNameItem));
  }
  // The EXIF commands open SelectedPath, so it has to follow the renamed file.
  std::snprintf(SelectedPath, sizeof SelectedPath, "%s", plan.newPath);
  return true;
}

}  // namespace

bool SetUpFileList(HWND list) {
  if (!list) return false;
  int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  // Made once and kept for later calls. The lists are created with LVS_SHAREIMAGELISTS, so
  // destroying a list does not free it.
  if (!smallImages) {
    smallImages = ImageList_Create(cx, cy, ILC_COLORDDB | ILC_MASK, 1, 1);
    HICON icon = static_cast<HICON>(LoadImageA(AppInstance, "ImageIcon", IMAGE_ICON, cx, cy, 0));
    if (icon) {
      ImageList_AddIcon(smallImages, icon);
      // The image list keeps its own copy of the icon.
      DestroyIcon(icon);
    }
  }
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP);
  char text[SettingsColumnsSize];
  ReadSettingText(SettingsFile, "List", "Columns", text, sizeof text, "");
  int order[FileListColumnCount], width[FileListColumnCount];
  ParseColumnsSetting(text, order, width);
  for (int i = 0; i < FileListColumnCount; ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = width[i];
    // The columns start without titles; ApplyLanguage fills them in.
    column.pszText = const_cast<char*>("");
    SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  // The order can be set only once all the columns exist.
  SendMessageA(list, LVM_SETCOLUMNORDERARRAY, FileListColumnCount, reinterpret_cast<LPARAM>(order));
  return true;
}

void SaveFileListColumns(HWND list) {
  // The initial order stands if the list does not fill the array. Widths are stored by column
  // index, not by position on the screen.
  int order[FileListColumnCount] = {0, 1, 2}, width[FileListColumnCount];
  SendMessageA(list, LVM_GETCOLUMNORDERARRAY, FileListColumnCount, reinterpret_cast<LPARAM>(order));
  for (int i = 0; i < FileListColumnCount; ++i) {
    width[i] = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0));
  }
  char text[SettingsColumnsSize];
  FormatColumnsSetting(order, width, text, sizeof text);
  SettingsFile.write(SettingsFile.user, "List", "Columns", text);
}

bool FillFileList(HWND list, const char* folder, bool keepRows) {
  if (!list) return false;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  if (!keepRows) SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  // Counts the files across both patterns, so the "*.jpeg" files continue after the "*.jpg" ones.
  int n = 0;
  for (const char* pattern : Patterns) {
    char search[ShellPathSize];
    JoinFolderPath(folder ? folder : "", pattern, search, sizeof search);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(search, &found);
    // No match for one pattern does not end the listing; the next is still tried.
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      // In this do-while loop `continue` goes to the FindNextFileA test, so a skipped entry still
      // moves the search on.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (!hasJpegExtension(found.cFileName, pattern)) continue;
      if (!keepRows) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = n;
        item.pszText = found.cFileName;
        item.iImage = 0;
        // A number unique among the rows, which SortFileList needs to tell their texts apart. Rows
        // rewritten with keepRows keep the number they have.
        item.lParam = n;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      } else if (n < rows) {
        setRowText(list, n, 0, found.cFileName);
      } else {
        ++n;
        continue;  // more files than rows: not shown
      }
      fillRowDetails(list, n, found);
      ++n;
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // Sorted while redrawing is still off, so the unsorted rows are not painted. Turning it on again
  // does not repaint by itself, hence the InvalidateRect.
  SortFileList(list);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return true;
}

// A sort passes item data, not row numbers, so each comparison first searches for both rows and
// then reads their texts. A row that is not found compares as equal.
int CALLBACK CompareListItems(LPARAM data1, LPARAM data2, LPARAM listHandle) {
  HWND list = reinterpret_cast<HWND>(listHandle);
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM;
  find.lParam = data1;
  int row1 = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  find.lParam = data2;
  int row2 = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  if (row1 < 0 || row2 < 0) return 0;
  int column = SortColumn >= 0 ? SortColumn : 0;
  int r = CompareListTexts(rowText(list, row1, column).c_str(), rowText(list, row2, column).c_str());
  return SortDescending ? -r : r;
}

void SortFileList(HWND list) {
  // The same order as CompareListItems, with each row's text read once instead of per comparison.
  SortTexts texts;
  const int column = SortColumn >= 0 ? SortColumn : 0;
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  texts.byData.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) continue;
    texts.byData.emplace(item.lParam, rowText(list, row, column));
  }
  // The message returns only when the sort is finished, so the callback can use the local `texts`
  // through its pointer.
  SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&texts), reinterpret_cast<LPARAM>(compareCached));
}

bool HandleFileListNotify(const NMHDR* header, LRESULT* result) {
  HWND list = header->hwndFrom;
  switch (header->code) {
    case LVN_ITEMCHANGED:
      onItemChanged(list, reinterpret_cast<const NMLISTVIEW*>(header));
      break;
    case LVN_ITEMACTIVATE:
      onItemActivate(list, reinterpret_cast<const NMITEMACTIVATE*>(header));
      break;
    case LVN_KEYDOWN:
      if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_F2 && selectedCount(list) == 1) {
        // A label can be edited only while the list has the focus.
        SetFocus(list);
        SendMessageA(list, LVM_EDITLABELA, firstSelected(list), 0);
      }
      break;
    case LVN_ENDLABELEDITA:
      *result = onEndLabelEdit(list, reinterpret_cast<const NMLVDISPINFOA*>(header)) ? TRUE : FALSE;
      // The only case that sets `result`: TRUE makes the list keep the edited text, FALSE brings
      // back the old one.
      return true;
    case LVN_COLUMNCLICK:
      onColumnClick(list, reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
      break;
  }
  return false;
}
