// The command table of the main window: one row per command id (named in control_ids.h) with the
// notification it answers and its handler. The handlers read what the TabPage's fields hold and
// call the commands (commands/win32/) or the shell's own services with it.
#include "shell/win32/command_table.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>

#include "batch/batch_text.h"
#include "commands/win32/exif_commands.h"
#include "commands/win32/export_list.h"
#include "commands/win32/file_times.h"
#include "commands/win32/metadata_commands.h"
#include "commands/win32/rename_files.h"
#include "commands/win32/transform_command.h"
#include "display/win32/matrix_window.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/main_window.h"
#include "shell/win32/main_window_proc.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"

namespace {

// Notification codes the table's rows answer besides every code.
enum : int {
  // Routes a command of the main window to the code that answers it. HandleCommand looks up the id
  // and notification code, packs the window, id and lParam into a Command and calls the handler
  // found; a pair without one is ignored. Handlers take their input from the tab controls at that
  // moment, then store it in shared state such as DisplayFlags or pass it to a command function.
  // Display switches also refresh the pane or list they affect, after the flag is stored.
  AnyNotification = -1,
  FolderTreeSelection = 100,    // IdFolderTree: another folder was selected
  PreviewDoubleClick = 2,       // IdPreview
  HistogramShownOrClosed = 1,   // IdHistogram: lParam 1 shown, 0 closed
};

// TabPage controls of the later tabs are read through TabPageControl, which makes them when needed.
bool isChecked(int id) { return SendMessageA(TabPageControl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void selectFolder(const Command& command) {
  if (!FolderTreePaneExists()) return;
  // The sender is the message's lParam, here standing for the tree item. An item that yields no
  // folder leaves the current folder as it is.
  const char* folder = FolderTreeItemFolder(command.sender);
  if (folder) ChangeFolder(folder);
}

void renumber(const Command& command) {
  // Read before the field is set back to 1, or the typed number would be lost. Text that is not a
  // number reads as 0.
  unsigned offset = GetDlgItemInt(command.window, IdRenumberOffset, nullptr, FALSE);
  SetDlgItemInt(command.window, IdRenumberOffset, 1, FALSE);
  RenumberFiles(offset);
}

// Exactly one of the two arguments passed on is non-null, which tells AddPrefixSuffix which end is
// meant. The buffer takes up to 253 characters and the zero.
void prefixOrSuffix(HWND window, int field, bool prefix) {
  char text[254];
  GetDlgItemTextA(window, field, text, sizeof text);
  AddPrefixSuffix(prefix ? text : nullptr, prefix ? nullptr : text);
}

// The count goes to one end and 0 to the other. The field is cleared after reading, so a second
// click does not strip again unless a new count is entered.
void strip(HWND window, int field, bool first) {
  unsigned n = GetDlgItemInt(window, field, nullptr, FALSE);
  SetDlgItemInt(window, field, 0, FALSE);
  StripCharacters(first ? n : 0, first ? 0 : n);
}

void repairTimes(const Command& command) {
  // The order must match the parameters of RepairFileTimes, because the values are passed on by
  // position.
  const int fields[6] = {IdYearOffset, IdMonthOffset, IdDayOffset, IdHourOffset, IdMinuteOffset, IdSecondOffset};
  int values[6];
  // Called for its effect alone: it makes the tab's controls if needed, so that the lookups by id
  // in the loop find them.
  TabPageControl(IdYearOffset);
  for (int i = 0; i < 6; ++i) {
    // Read as signed, since an offset may go backwards, such as -1 hour. Each field then returns
    // to 0, so that a repeated click does not shift the times twice.
    values[i] = static_cast<int>(GetDlgItemInt(command.window, fields[i], nullptr, TRUE));
    SetDlgItemInt(command.window, fields[i], 0, TRUE);
  }
  RepairFileTimes(values[0], values[1], values[2], values[3], values[4], values[5], DisplayFlags.repairExifDates);
}

void setChosenTime(const Command&) {
  SYSTEMTIME date = {}, time = {};
  SendMessageA(TabPageControl(IdDatePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
  SendMessageA(TabPageControl(IdTimePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  // Each picker reports a full date and time, so the time of day from the date picker must be
  // replaced by the other's. The date itself stays untouched.
  date.wHour = time.wHour;
  date.wMinute = time.wMinute;
  date.wSecond = time.wSecond;
  SetFileTimes(&date);
}

void setNow(const Command&) {
  SYSTEMTIME now;
  // Local time, matching the wall-clock values the pickers hand to the same function.
  GetLocalTime(&now);
  SetFileTimes(&now);
}

void pickLanguage(const Command& command) {
  HWND list = reinterpret_cast<HWND>(command.sender);
  LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // With nothing selected there is no item data to read. The language is taken from the item's
  // data, not its position, so the order of the list is free.
  if (index == CB_ERR) return;
  ApplyLanguage(static_cast<Language>(SendMessageA(list, CB_GETITEMDATA, index, 0)));
  // Shows the selected file again, so that its row labels are loaded in the language just applied.
  ShowFileInfo(SelectedPath, MetadataList);
}

void switchPreview(const Command&) {
  // Stored before the window tests, so the choice is kept even while the viewer or its pane does
  // not exist.
  DisplayFlags.preview = isChecked(IdPreviewSwitch);
  if (Preview) showImageViewer(Preview, DisplayFlags.preview);
  // The pane is laid out before the file is decoded, so the preview is made for its real size
  // and not at full size for a pane that has never been shown.
  if (LeftRebar) showRebarPane(LeftRebar, PanePreview, DisplayFlags.preview);
  // Switching off only hides the pane; a file is loaded just when the preview is turned on.
  if (Preview && DisplayFlags.preview) loadPreview(Preview, SelectedPath);
}

// The pointer to member lets one function serve the three row switches, each table row naming its
// own flag. The flag must change before ShowFileInfo is called for the new choice to count.
void switchRows(int id, bool DisplayFlagSet::*flag) {
  DisplayFlags.*flag = isChecked(id);
  ShowFileInfo(SelectedPath, MetadataList);
}

// Runs from the check box to the window, while histogramReport carries the window's own state back
// to the check box.
void switchHistogram(const Command&) {
  DisplayFlags.histogram = isChecked(IdHistogramSwitch);
  if (Histogram) showHistogramWindow(Histogram, DisplayFlags.histogram);
  if (DisplayFlags.histogram) ShowSelectedHistogram();
}

void histogramReport(const Command& command) {
  DisplayFlags.histogram = command.sender != 0;
  // BM_SETCHECK sends no click notification, so updating the box does not start switchHistogram
  // and the two cannot call each other in a circle.
  SendMessageA(TabPageControl(IdHistogramSwitch), BM_SETCHECK, DisplayFlags.histogram ? BST_CHECKED : BST_UNCHECKED,
               0);
}

void browseDownloadFolder(const Command& command) {
  // The field is rewritten only when the dialog reports success, so cancelling leaves the shown
  // folder alone.
  if (BrowseForFolder(command.window, AutoDownloadFolder)) {
    SetWindowTextA(TabPageControl(IdAutoDownloadFolder), AutoDownloadFolder);
  }
}

void openLink(TextId target) { ShellExecuteA(nullptr, "open", LoadText(target), "", "", SW_SHOWNORMAL); }

struct CommandRow {
  int id;                  // the control or command id
  int code;                // the notification it answers, AnyNotification for every one
  CommandHandler handler;
};

// Each id may have one row only, because the lookup stops at the first match; a second row for
// another code would never be reached. The rows of the two format fields answer every
// notification, so their variables follow the text as it is typed.
const CommandRow CommandTable[] = {
    {IdFolderTree, FolderTreeSelection, selectFolder},
    {IdPreview, PreviewDoubleClick, [](const Command&) { OpenWithShell(SelectedPath); }},
    {IdHistogram, HistogramShownOrClosed, histogramReport},
    {IdRefresh, AnyNotification, [](const Command&) { RefreshFolder(); }},
    // Tab "Name".
    {IdExtensionToLower, AnyNotification, [](const Command&) { ChangeExtensionCase(true); }},
    {IdExtensionToUpper, AnyNotification, [](const Command&) { ChangeExtensionCase(false); }},
    {IdRenumber, AnyNotification, renumber},
    {IdAddPrefix, AnyNotification, [](const Command& c) { prefixOrSuffix(c.window, IdPrefixText, true); }},
    {IdAddSuffix, AnyNotification, [](const Command& c) { prefixOrSuffix(c.window, IdSuffixText, false); }},
    {IdStripFirst, AnyNotification, [](const Command& c) { strip(c.window, IdStripFirstCount, true); }},
    {IdStripLast, AnyNotification, [](const Command& c) { strip(c.window, IdStripLastCount, false); }},
    // Tab "Image".
    {IdMirrorX, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdMirrorY, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdRotateRight, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdRotate180, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdRotateLeft, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdNegative, AnyNotification, [](const Command& c) { RunTransformCommand(c.id); }},
    {IdRotateByOrientation, AnyNotification, [](const Command&) { RotateSelectedByOrientation(); }},
    {IdShowQuantTable, AnyNotification, [](const Command& c) { ShowQuantizationTable(c.window); }},
    // Tab "Time".
    {IdRepairTimes, AnyNotification, repairTimes},
    {IdRepairExifDates, AnyNotification, [](const Command& c) { DisplayFlags.repairExifDates = isChecked(c.id); }},
    {IdSetTimeNow, AnyNotification, setNow},
    {IdSetChosenTime, AnyNotification, setChosenTime},
    {IdNameByDate, AnyNotification, [](const Command&) { NameFilesByDate(DateNameFormat); }},
    {IdDateNameFormat, AnyNotification,
     [](const Command&) { GetWindowTextA(TabPageControl(IdDateNameFormat), DateNameFormat, sizeof DateNameFormat); }},
    // Tab "Metadata".
    {IdSaveExif, AnyNotification, [](const Command&) { SaveExifFlow(); }},
    {IdCopyExif, AnyNotification, [](const Command&) { CopyExifFlow(); }},
    {IdReplaceExifFile, AnyNotification, [](const Command&) { ReplaceExifFromFileFlow(); }},
    {IdReplaceExifClipboard, AnyNotification, [](const Command&) { ReplaceExifFromClipboardFlow(); }},
    {IdExportList, AnyNotification, [](const Command&) { ExportFlow(); }},
    {IdRemoveLocation, AnyNotification, [](const Command&) { RemoveLocationFromFiles(); }},
    // Tab "Settings".
    {IdLanguageList, CBN_SELCHANGE, pickLanguage},
    {IdPreviewSwitch, AnyNotification, switchPreview},
    {IdImageDataSwitch, AnyNotification, [](const Command& c) { switchRows(c.id, &DisplayFlagSet::imageData); }},
    {IdExifSwitch, AnyNotification, [](const Command& c) { switchRows(c.id, &DisplayFlagSet::exifMetaData); }},
    {IdXmpSwitch, AnyNotification, [](const Command& c) { switchRows(c.id, &DisplayFlagSet::xmpMetaData); }},
    {IdHistogramSwitch, AnyNotification, switchHistogram},
    {IdAutoDownloadSwitch, AnyNotification, [](const Command& c) { DisplayFlags.isAutoDownload = isChecked(c.id); }},
    {IdDownloadPerDay, AnyNotification, [](const Command& c) { DisplayFlags.downloadPerDay = isChecked(c.id); }},
    {IdDownloadKeepBoth, AnyNotification, [](const Command& c) { DisplayFlags.downloadKeepBoth = isChecked(c.id); }},
    {IdBrowseFolder, AnyNotification, browseDownloadFolder},
    {IdSubfolderFormat, AnyNotification,
     [](const Command&) { GetWindowTextA(TabPageControl(IdSubfolderFormat), SubfolderFormat, sizeof SubfolderFormat); }},
    // Tab "About".
    {IdMailLink, STN_CLICKED, [](const Command&) { openLink(TextMailTarget); }},
    {IdWebLink, STN_CLICKED, [](const Command&) { openLink(TextWebTarget); }},
};

}  // namespace

CommandHandler FindCommandHandler(int id, int code) {
  for (const CommandRow& row : CommandTable) {
    // The code is compared only after the id matches. For example IdLanguageList answers
    // CBN_SELCHANGE, and its other notifications, such as the list dropping down, return null.
    if (row.id == id) return row.code == AnyNotification || row.code == code ? row.handler : nullptr;
  }
  return nullptr;
}

void HandleCommand(HWND window, int id, int code, LPARAM lParam) {
  // The meaning of lParam depends on the row: a window handle for pickLanguage, a tree item for
  // selectFolder, shown or closed for histogramReport. A handler must therefore be paired with the
  // right id.
  if (CommandHandler handler = FindCommandHandler(id, code)) handler(Command{window, id, lParam});
}

void ShowQuantizationTable(HWND) {
  LRESULT n = SendMessageA(TabPageControl(IdQuantTableList), CB_GETCURSEL, 0, 0);
  // The selection is used as an index into the file's tables, so it is checked against their
  // number first.
  if (n == CB_ERR || n < 0 || n >= QuantTableSlots) return;
  JpegFile* file = createJpegFile();
  if (!file) return;
  // Set before the load, so that it is in place while the file is read.
  file->codePage = CodePageClass;
  if (!loadJpegFile(file, SelectedPath, false, false)) {
    ReportJpegError(SelectedPath, file->error);
  } else {
    // Room for a full path plus the label and number; snprintf cuts a longer title instead of
    // overrunning it.
    char title[ShellPathSize + 64];
    std::snprintf(title, sizeof title, "%s %d [%s]", LoadText(TextQuantTable), static_cast<int>(n),
                  FileNamePart(SelectedPath));
    // Filled from the loaded file's own table, so the file may be destroyed only after
    // showMatrixDisplay has returned.
    MatrixData data = {MatrixKindMatrix, MatrixTypeUint16, file->quant[n].values, 8, 8, 40};
    showMatrixDisplay(AppInstance, title, &data);
  }
  // Reached after both a failed and a successful load, since the error code and the table are read
  // from the object before it goes.
  destroyJpegFile(file);
}
