// The main window procedure: a thin switch over the messages the main window and its two
// container windows handle, each calling a named handler, then the common tail (folder tree,
// pop-up help, default procedure). The command table maps every control id to its command.
#include "shell/win32/main_window_proc.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "batch/batch_text.h"
#include "batch/win32/auto_download.h"
#include "batch/win32/export_list.h"
#include "batch/win32/file_times.h"
#include "batch/win32/rename_files.h"
#include "display/win32/matrix_window.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/win32/control_table.h"
#include "shell/win32/file_list.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/exif_commands.h"
#include "shell/win32/main_window.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "transform/transform.h"
#include "transform/win32/transform_command.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {

// Notification codes, compared with the high word of wParam in HandleCommand. Each counts only
// together with its own control id (IdFolderTree, IdPreview, IdHistogram), so a value may mean
// something else for another control.
enum : int { FolderTreeSelection = 100, PreviewDoubleClick = 2, HistogramShownOrClosed = 1 };

// TabPage controls of the later tabs are read through TabPageControl, which makes them when needed.
bool isChecked(int id) { return SendMessageA(TabPageControl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The InfoPage and the TabPage are made from the same window class, so their WM_DESTROY arrives
// here too; only the main window's may save the settings and end the message loop. Windows sends
// it to the parent first, so the child windows still exist while the settings are saved.
void onDestroy(HWND window) {
  if (window != MainWindow) return;
  SaveSettingsAndRelease();
  PostQuitMessage(0);
  // Cleared last: the children's WM_DESTROY messages that follow no longer match MainWindow and do
  // nothing here.
  MainWindow = nullptr;
}

// Other programs can change the clipboard while this one is in the background, so its state is
// asked again at each WM_ACTIVATE, whether the window gains or loses activation. The button needs
// both Exif data on the clipboard and a selected file, the same pair of conditions as in
// EnableFileCommands.
void onActivate() {
  ExifOnClipboard = IsClipboardFormatAvailable(ExifClipboardFormat) != 0;
  EnableWindow(TabPageControl(IdReplaceExifClipboard), ExifOnClipboard && SelectedPath[0]);
}

// The returned brush paints the control's background, so the caller must return it as the message
// result; the default procedure in the common tail would answer with its own brush.
LRESULT onControlColour(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(BackgroundBrush);
}

// True when `result` is the message result (no common tail).
bool onNotify(const NMHDR* header, LRESULT* result) {
  // A tab change still goes through the common tail; for the file list, HandleFileListNotify
  // decides whether `result` stands.
  if (header->idFrom == IdTabControl && header->code == TCN_SELCHANGE) {
    ShowTabControls(header->hwndFrom);
  } else if (header->idFrom == IdFileList) {
    return HandleFileListNotify(header, result);
  }
  return false;
}

// A volume arrival starts the automatic download for the drive root when it is switched on (or
// queues it while an operation runs).
bool onDeviceChange(WPARAM event, LPARAM data, LRESULT* result) {
  if (event != DBT_DEVICEARRIVAL || !data) return false;
  // All device broadcast structures begin with this header, so the type is checked before the data
  // is read as a volume.
  const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) return false;
  // One bit per drive letter, A in bit 0 to Z in bit 25; the mask keeps those 26. A mask of zero
  // must leave here, or the search for a set bit below would not end.
  DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask & 0x3FFFFFF;
  if (!mask || !DisplayFlags.isAutoDownload) return false;
  // Finds the lowest set bit: mask 0x10 gives bit 4, hence 'E' and the root "E:\". When several
  // drives arrive in one message, only the first letter is used.
  int bit = 0;
  while (!(mask & (1u << bit))) ++bit;
  char root[4] = {static_cast<char>('A' + bit), ':', '\\', 0};
  *result = RequestAutoDownload(root) ? TRUE : FALSE;
  return true;
}

// Reached by the messages of all three windows of this class, except those that MainWindowProc
// answers with a direct return.
LRESULT commonTail(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FolderTreePaneExists()) FolderTreePaneMessage(window, message, wParam, lParam);
  ShowContextHelp(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// `window` is the parent that received the command, which for a TabPage button is the TabPage
// itself, so its fields are found by id. The offset is read before the field goes back to 1; an
// empty or unreadable field gives 0.
void renumber(HWND window) {
  unsigned offset = GetDlgItemInt(window, IdRenumberOffset, nullptr, FALSE);
  SetDlgItemInt(window, IdRenumberOffset, 1, FALSE);
  RenumberFiles(offset);
}

// Exactly one of the two arguments is non-null, which tells AddPrefixSuffix which end is meant.
// The text is cut at 253 characters, and the field keeps it afterwards.
void prefixOrSuffix(HWND window, int field, bool prefix) {
  char text[254];
  GetDlgItemTextA(window, field, text, sizeof text);
  AddPrefixSuffix(prefix ? text : nullptr, prefix ? nullptr : text);
}

// The count goes to one end and 0 to the other: 3 in the first-characters field calls
// StripCharacters(3, 0). The field is reset, so pressing again does not repeat the count.
void strip(HWND window, int field, bool first) {
  unsigned n = GetDlgItemInt(window, field, nullptr, FALSE);
  SetDlgItemInt(window, field, 0, FALSE);
  StripCharacters(first ? n : 0, first ? 0 : n);
}

void repairTimes(HWND window) {
  int values[6];
  // Called only for its side effect: it makes the controls of this tab if they do not exist yet,
  // so that the lookups below find them.
  TabPageControl(IdYearOffset);
  for (int i = 0; i < 6; ++i) {
    // The six fields have ids two apart, from IdYearOffset to IdYearOffset + 10, and their order
    // is the argument order of RepairFileTimes. They are read as signed numbers, so an offset can
    // go backwards; renumbering these ids would break the loop.
    values[i] = static_cast<int>(GetDlgItemInt(window, IdYearOffset + 2 * i, nullptr, TRUE));
    SetDlgItemInt(window, IdYearOffset + 2 * i, 0, TRUE);
  }
  RepairFileTimes(values[0], values[1], values[2], values[3], values[4], values[5]);
}

// Each picker returns a full SYSTEMTIME, so the day comes from the date picker and only hour,
// minute and second are taken over from the time picker.
void setChosenTime() {
  SYSTEMTIME date = {}, time = {};
  SendMessageA(TabPageControl(IdDatePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
  SendMessageA(TabPageControl(IdTimePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  date.wHour = time.wHour;
  date.wMinute = time.wMinute;
  date.wSecond = time.wSecond;
  SetFileTimes(&date);
}

void setNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SetFileTimes(&now);
}

// The language is stored as item data by finishControl, so the list position is not used as the
// language itself. ApplyLanguage relabels only the metadata list's column titles; its rows are
// filled again by ShowFileInfo.
void pickLanguage(HWND list) {
  LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  ApplyLanguage(static_cast<Language>(SendMessageA(list, CB_GETITEMDATA, index, 0)));
  ShowFileInfo(SelectedPath, MetadataList);
}

void switchPreview() {
  DisplayFlags.preview = isChecked(IdPreviewSwitch);
  if (Preview) showImageViewer(Preview, DisplayFlags.preview);
  // The pane is laid out before the file is decoded, so the preview is made for its real size
  // and not at full size for a pane that has never been shown.
  if (LeftRebar) showRebarPane(LeftRebar, PanePreview, DisplayFlags.preview);
  // ChangeFolder loads nothing while the preview is off, so the current selection has to be loaded
  // when it is switched on.
  if (Preview && DisplayFlags.preview) loadPreview(Preview, SelectedPath);
}

// The pointer to member lets one function serve the image data, Exif and XMP switches. The flag is
// stored before the list is filled again.
void switchRows(int id, bool DisplayFlagSet::*flag) {
  DisplayFlags.*flag = isChecked(id);
  ShowFileInfo(SelectedPath, MetadataList);
}

void switchHistogram() {
  DisplayFlags.histogram = isChecked(IdHistogramSwitch);
  if (Histogram) showHistogramWindow(Histogram, DisplayFlags.histogram);
  if (DisplayFlags.histogram) ShowSelectedHistogram();
}

// The opposite direction of switchHistogram: the histogram window reports its state and the check
// box follows. BM_SETCHECK sends no click notification, so this does not come back as a command.
void histogramReport(LPARAM shown) {
  DisplayFlags.histogram = shown != 0;
  SendMessageA(TabPageControl(IdHistogramSwitch), BM_SETCHECK, DisplayFlags.histogram ? BST_CHECKED : BST_UNCHECKED,
               0);
}

void browseDownloadFolder(HWND window) {
  if (BrowseForFolder(window, AutoDownloadFolder)) {
    SetWindowTextA(TabPageControl(IdAutoDownloadFolder), AutoDownloadFolder);
  }
}

void openLink(TextId target) { ShellExecuteA(nullptr, "open", LoadText(target), "", "", SW_SHOWNORMAL); }

}  // namespace

void ChangeFolder(const char* folder) {
  // Callers may pass CurrentFolder itself; copying a buffer onto itself with snprintf is
  // undefined, hence the pointer comparison. UpdateTitle and the list filling read CurrentFolder,
  // so it is set first.
  if (folder != CurrentFolder) std::snprintf(CurrentFolder, sizeof CurrentFolder, "%s", folder);
  UpdateTitle();
  FillFileList(FileList, CurrentFolder, false);
  // The selection belonged to the previous folder, so the path, preview, metadata and single-file
  // commands are all reset together.
  SelectedPath[0] = 0;
  if (Preview && DisplayFlags.preview) loadPreview(Preview, nullptr);
  ShowFileInfo(nullptr, MetadataList);
  EnableFileCommands(false);
}

void RefreshFolder() {
  if (FolderTreePaneExists()) RefreshFolderTreePane();
  FillFileList(FileList, CurrentFolder, false);
}

void ShowQuantizationTable(HWND) {
  LRESULT n = SendMessageA(TabPageControl(IdQuantTableList), CB_GETCURSEL, 0, 0);
  // The list holds "0" to "3" in that order, so its index is also the table's slot; the check
  // keeps it within file->quant.
  if (n == CB_ERR || n < 0 || n >= QuantTableSlots) return;
  JpegFile* file = createJpegFile();
  if (!file) return;
  file->codePage = CodePageClass;
  if (!loadJpegFile(file, SelectedPath, false, false)) {
    ReportJpegError(SelectedPath, file->error);
  } else {
    char title[ShellPathSize + 64];
    std::snprintf(title, sizeof title, "%s %d [%s]", LoadText(TextQuantTable), static_cast<int>(n),
                  FileNamePart(SelectedPath));
    // The matrix data points into the JpegFile object, which is therefore destroyed only after
    // showMatrixDisplay has returned.
    MatrixData data = {MatrixKindMatrix, MatrixTypeUint16, file->quant[n].values, 8, 8, 40};
    showMatrixDisplay(AppInstance, title, &data);
  }
  destroyJpegFile(file);
}

void ExportFlow() {
  char name[1024] = "";
  char filter[TextBufferSize];
  std::snprintf(filter, sizeof filter, "%s", LoadText(TextExportFilter));
  // Cancelling the dialog ends the flow silently; only a failed export shows a message.
  if (!AskFileName(MainWindow, name, 1023, filter, TextExportTitle, false)) return;
  if (!ExportMetadataList(name)) {
    ShowMessageBox(AppInstance, MainWindow, LoadText(TextCannotWrite), LoadText(TextError), MB_OK | MB_ICONERROR);
  }
}

// Cases that do not look at `code` run for every notification their control sends, so a control
// that reports more than clicks needs a test of the code.
void HandleCommand(HWND window, int id, int code, LPARAM lParam) {
  switch (id) {
    case IdFolderTree:
      if (code == FolderTreeSelection && FolderTreePaneExists()) {
        const char* folder = FolderTreeItemFolder(lParam);
        // The root item has no key, so selecting it leaves the current folder as it is.
        if (folder) ChangeFolder(folder);
      }
      break;
    case 204: ChangeExtensionCase(true); break;
    case 205: ChangeExtensionCase(false); break;
    case 206: renumber(window); break;
    case 209: prefixOrSuffix(window, IdPrefixText, true); break;
    case 211: prefixOrSuffix(window, IdSuffixText, false); break;
    case 213: strip(window, IdStripFirstCount, true); break;
    case 217: strip(window, IdStripLastCount, false); break;
    case 221: repairTimes(window); break;
    case 222: setNow(); break;
    case 225: setChosenTime(); break;
    case IdLanguageList:
      if (code == CBN_SELCHANGE) pickLanguage(reinterpret_cast<HWND>(lParam));
      break;
    case IdSaveExif: SaveExifFlow(); break;
    case IdCopyExif: CopyExifFlow(); break;
    case IdReplaceExifFile: ReplaceExifFromFileFlow(); break;
    case IdReplaceExifClipboard: ReplaceExifFromClipboardFlow(); break;
    case IdPreview:
      if (code == PreviewDoubleClick) OpenWithShell(SelectedPath);
      break;
    case IdPreviewSwitch: switchPreview(); break;
    case IdImageDataSwitch: switchRows(id, &DisplayFlagSet::imageData); break;
    case IdExifSwitch: switchRows(id, &DisplayFlagSet::exifMetaData); break;
    case IdXmpSwitch: switchRows(id, &DisplayFlagSet::xmpMetaData); break;
    case IdHistogramSwitch: switchHistogram(); break;
    case CommandRefresh: RefreshFolder(); break;
    case IdMirrorX: case IdMirrorY: case IdRotateRight: case IdRotate180: case IdRotateLeft: case IdNegative:
      RunTransformCommand(id);
      break;
    case IdShowQuantTable: ShowQuantizationTable(window); break;
    case IdHistogram:
      if (code == HistogramShownOrClosed) histogramReport(lParam);
      break;
    case IdExportList: ExportFlow(); break;
    case IdAutoDownloadSwitch: DisplayFlags.isAutoDownload = isChecked(id); break;
    case IdBrowseFolder: browseDownloadFolder(window); break;
    case IdSubfolderFormat:
      // Runs on each notification of the edit field, EN_CHANGE included, so SubfolderFormat
      // follows the typing without a separate confirmation.
      GetWindowTextA(TabPageControl(IdSubfolderFormat), SubfolderFormat, sizeof SubfolderFormat);
      break;
    case IdMailLink:
      if (code == STN_CLICKED) openLink(TextMailTarget);
      break;
    case IdWebLink:
      if (code == STN_CLICKED) openLink(TextWebTarget);
      break;
  }
}

// Serves the main window, the InfoPage and the TabPage, so handlers meant for one of them compare
// `window`. Leaving the switch with break passes the message on to the common tail; a direct
// return is used where the handler's own result must reach the sender.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_DESTROY:
      onDestroy(window);
      break;
    case WM_SIZE:
      LayoutWindow(window);
      break;
    case WM_ACTIVATE:
      onActivate();
      break;
    case WM_DRAWITEM:
      DrawTabPageItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return onControlColour(reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR:
      if (SetLinkCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_NOTIFY:
      if (onNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      break;
    case WM_DEVICECHANGE:
      if (onDeviceChange(wParam, lParam, &result)) return result;
      break;
    case WM_ENABLE:
      if (window == MainWindow) DownloadQueueMainWindowEnabled(wParam != 0);
      break;
    case WM_COMMAND:
      // The number filter sees the edit before HandleCommand, so a command handler reads the field
      // after filtering.
      if (HIWORD(wParam) == EN_CHANGE) FilterNumberEdit(window, LOWORD(wParam));
      HandleCommand(window, LOWORD(wParam), HIWORD(wParam), lParam);
      break;
    default:
      // Compared here because the message number is not a case label. The test against 0 keeps a
      // WM_NULL from starting a download while DownloadQueueMessage is still 0.
      if (message == DownloadQueueMessage && message != 0) {
        StartQueuedDownload();
        return 0;
      }
      break;
  }
  return commonTail(window, message, wParam, lParam);
}
