// The TabPage control table: every control of the six tabs with its id, class, style, position,
// initial content and label, and the tab table that says which controls each tab shows.
#include "shell/win32/control_table.h"

#include <windows.h>
#include <commctrl.h>

#include "shell/win32/control_ids.h"

// Holds the TabPage as two constant tables that are joined by control id. ControlTable says how
// each control is made, and TabControlTable says which ids belong to which tab, so a new control
// needs a row in the first and its id in one list of the second. Controls of different tabs use
// the same coordinates, since they share one page. The macros below fill the columns that a kind
// of control has in common; ROW leaves the bitmap and the check flag null, and its limit and label
// are 0 where they do not apply.
#define ROW(id, cls, edge, style, x, y, w, h, text, limit, label) \
  {id, cls, edge, style, x, y, w, h, text, limit, label, nullptr, nullptr}
// The buttons share one line at y = 30 and are placed 30 apart with a width of 28, which leaves
// gaps of 2 pixels. The last one starts at 150 and ends at 178, the width of the
// IdRotateByOrientation button below them. The picture replaces a caption, so the label is 0.
#define BITMAP_BUTTON(id, x, bitmap) \
  {id, "BUTTON", true, WS_TABSTOP | BS_BITMAP, x, 30, 28, 28, nullptr, 0, 0, bitmap, nullptr}
// `flag` is the bare name of a DisplayFlagSet member, from which the macro forms a pointer to
// member. The row thus names a switch without holding a value, and a misspelt name or a member
// that is not a bool does not compile.
#define CHECK_AT(id, x, y, w, label, flag) \
  {id, "BUTTON", false, WS_TABSTOP | BS_AUTOCHECKBOX, x, y, w, 16, nullptr, 0, label, nullptr, &DisplayFlagSet::flag}
// A check box over the full width of 330. Two on one line need CHECK_AT: IdPreviewSwitch covers 0
// to 165 and IdDownloadPerDay 170 to 330.
#define CHECK(id, y, label, flag) CHECK_AT(id, 0, y, 330, label, flag)

// Creation order also sets how siblings overlap, so a frame's row stands before those of the
// controls inside it, as IdExifFrame before its four buttons. Widths add up to 330: the six offset
// fields of 38 end at 228, where IdRepairTimes begins with 102. Those fields lack ES_NUMBER, which
// would refuse a minus sign, while the counts and the first number have it. The height of 100 of a
// COMBOBOX includes its dropped list. Rows with WS_DISABLED start greyed and stay so until other
// code enables them.
const ControlRow ControlTable[] = {
    // Tab "Name": extension case, renumbering, prefix and suffix, stripping.
    ROW(IdExtensionToUpper, "BUTTON", true, WS_TABSTOP, 0, 0, 164, 24, nullptr, 0, 462),
    ROW(IdExtensionToLower, "BUTTON", true, WS_TABSTOP, 166, 0, 164, 24, nullptr, 0, 461),
    ROW(IdLineBelowExtension, "STATIC", false, SS_ETCHEDHORZ, 0, 30, 330, 2, nullptr, 0, 0),
    ROW(IdRenumber, "BUTTON", true, WS_TABSTOP, 0, 37, 164, 24, nullptr, 0, 463),
    ROW(IdRenumberLabel, "STATIC", false, SS_CENTER, 166, 40, 45, 16, nullptr, 0, 464),
    ROW(IdRenumberOffset, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 211, 37, 45, 24, "1", 0, 0),
    ROW(IdLineBelowRenumber, "STATIC", false, SS_ETCHEDHORZ, 0, 70, 330, 2, nullptr, 0, 0),
    ROW(IdAddPrefix, "BUTTON", true, WS_TABSTOP, 0, 79, 164, 24, nullptr, 0, 469),
    ROW(IdPrefixText, "EDIT", true, WS_TABSTOP, 166, 79, 164, 24, "", 255, 0),
    ROW(IdAddSuffix, "BUTTON", true, WS_TABSTOP, 0, 107, 164, 24, nullptr, 0, 470),
    ROW(IdSuffixText, "EDIT", true, WS_TABSTOP, 166, 107, 164, 24, "", 255, 0),
    ROW(IdStripFirst, "BUTTON", true, WS_TABSTOP, 0, 135, 68, 24, nullptr, 0, 465),
    ROW(IdStripFirstLabel, "STATIC", false, SS_CENTER, 68, 139, 45, 16, nullptr, 0, 467),
    ROW(IdStripFirstCount, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 114, 135, 51, 24, "0", 0, 0),
    ROW(IdStripFirstUnit, "STATIC", false, SS_LEFT, 170, 139, 160, 16, nullptr, 0, 466),
    ROW(IdStripLast, "BUTTON", true, WS_TABSTOP, 0, 163, 68, 24, nullptr, 0, 465),
    ROW(IdStripLastLabel, "STATIC", false, SS_CENTER, 68, 166, 45, 16, nullptr, 0, 468),
    ROW(IdStripLastCount, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 114, 163, 51, 24, "0", 0, 0),
    ROW(IdStripLastUnit, "STATIC", false, SS_LEFT, 170, 166, 160, 16, nullptr, 0, 466),
    // Tab "Image": quantization table and the six transforms.
    ROW(IdQuantTableList, "COMBOBOX", true, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 0, 50, 100, nullptr, 0, 0),
    ROW(IdShowQuantTable, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 50, 0, 280, 24, nullptr, 0, 495),
    BITMAP_BUTTON(IdMirrorX, 0, "MirrorX"),
    BITMAP_BUTTON(IdMirrorY, 30, "MirrorY"),
    BITMAP_BUTTON(IdRotateLeft, 60, "Rotate270"),
    BITMAP_BUTTON(IdRotate180, 90, "Rotate180"),
    BITMAP_BUTTON(IdRotateRight, 120, "Rotate90"),
    BITMAP_BUTTON(IdNegative, 150, "Negative"),
    ROW(IdRotateByOrientation, "BUTTON", true, WS_TABSTOP, 0, 62, 178, 24, nullptr, 0, 711),
    // Tab "Time": set now, set a moment, repair by an offset.
    ROW(IdSetTimeNow, "BUTTON", true, WS_TABSTOP, 0, 0, 330, 24, nullptr, 0, 471),
    ROW(IdDatePicker, DATETIMEPICK_CLASSA, true, WS_TABSTOP | DTS_SHORTDATEFORMAT, 0, 30, 82, 24, nullptr, 0, 0),
    ROW(IdTimePicker, DATETIMEPICK_CLASSA, true, WS_TABSTOP | DTS_TIMEFORMAT, 84, 30, 82, 24, nullptr, 0, 0),
    ROW(IdSetChosenTime, "BUTTON", true, WS_TABSTOP, 168, 30, 162, 24, nullptr, 0, 472),
    ROW(IdLineBelowSetTime, "STATIC", false, SS_ETCHEDHORZ, 0, 59, 330, 2, nullptr, 0, 0),
    ROW(IdYearLabel, "STATIC", false, SS_LEFT, 0, 65, 38, 16, nullptr, 0, 488),
    ROW(IdYearOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 0, 81, 38, 24, "0", 0, 0),
    ROW(IdMonthLabel, "STATIC", false, SS_LEFT, 38, 65, 38, 16, nullptr, 0, 489),
    ROW(IdMonthOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 38, 81, 38, 24, "0", 0, 0),
    ROW(IdDayLabel, "STATIC", false, SS_LEFT, 76, 65, 38, 16, nullptr, 0, 490),
    ROW(IdDayOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 76, 81, 38, 24, "0", 0, 0),
    ROW(IdHourLabel, "STATIC", false, SS_LEFT, 114, 65, 38, 16, nullptr, 0, 491),
    ROW(IdHourOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 114, 81, 38, 24, "0", 0, 0),
    ROW(IdMinuteLabel, "STATIC", false, SS_LEFT, 152, 65, 38, 16, nullptr, 0, 492),
    ROW(IdMinuteOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 152, 81, 38, 24, "0", 0, 0),
    ROW(IdSecondLabel, "STATIC", false, SS_LEFT, 190, 65, 38, 16, nullptr, 0, 493),
    ROW(IdSecondOffset, "EDIT", true, WS_TABSTOP | ES_CENTER, 190, 81, 38, 24, "0", 0, 0),
    ROW(IdRepairTimes, "BUTTON", true, WS_TABSTOP, 228, 81, 102, 24, nullptr, 0, 473),
    CHECK(IdRepairExifDates, 110, 712, repairExifDates),
    ROW(IdNameByDate, "BUTTON", true, WS_TABSTOP, 0, 132, 164, 24, nullptr, 0, 735),
    ROW(IdDateNameFormat, "EDIT", true, WS_TABSTOP, 166, 132, 164, 24, nullptr, 63, 0),
    // Tab "Metadata": EXIF block transfer and the export.
    ROW(IdExifFrame, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, -2, 330, 75, nullptr, 0, 504),
    ROW(IdSaveExif, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 8, 13, 156, 24, nullptr, 0, 474),
    ROW(IdReplaceExifFile, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 166, 13, 156, 24, nullptr, 0, 477),
    ROW(IdCopyExif, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 8, 43, 156, 24, nullptr, 0, 475),
    ROW(IdReplaceExifClipboard, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 166, 43, 156, 24, nullptr, 0, 478),
    ROW(IdExportList, "BUTTON", true, WS_TABSTOP, 0, 78, 164, 24, nullptr, 0, 498),
    ROW(IdRemoveLocation, "BUTTON", true, WS_TABSTOP, 166, 78, 164, 24, nullptr, 0, 713),
    // Tab "Settings": language, display switches, automatic download.
    ROW(IdLanguageLabel, "STATIC", false, SS_LEFT, 0, 3, 60, 15, nullptr, 0, 481),
    ROW(IdLanguageList, "COMBOBOX", true, WS_TABSTOP | CBS_DROPDOWNLIST, 60, 0, 270, 100, nullptr, 0, 0),
    CHECK_AT(IdPreviewSwitch, 0, 30, 165, 482, preview),
    CHECK_AT(IdImageDataSwitch, 0, 50, 165, 483, imageData),
    CHECK_AT(IdDownloadPerDay, 170, 30, 160, 736, downloadPerDay),
    CHECK_AT(IdDownloadKeepBoth, 170, 50, 160, 737, downloadKeepBoth),
    CHECK(IdExifSwitch, 70, 484, exifMetaData),
    CHECK(IdXmpSwitch, 90, 485, xmpMetaData),
    CHECK(IdHistogramSwitch, 110, 486, histogram),
    CHECK(IdAutoDownloadSwitch, 130, 501, isAutoDownload),
    ROW(IdAutoDownloadFolder, "EDIT", true, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 20, 150, 230, 24, nullptr, 0, 0),
    ROW(IdBrowseFolder, "BUTTON", true, 0, 250, 150, 80, 24, nullptr, 0, 502),
    ROW(IdSubfolderLabel, "STATIC", false, SS_LEFT, 20, 178, 160, 16, nullptr, 0, 503),
    ROW(IdSubfolderFormat, "EDIT", true, WS_TABSTOP, 160, 174, 170, 24, nullptr, 63, 0),
    // Tab "About": two frames, the product and maker lines, two links.
    ROW(IdAboutFrameTop, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, 0, 330, 80, nullptr, 0, 0),
    ROW(IdAboutFrameBottom, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, 85, 330, 115, nullptr, 0, 0),
    ROW(IdProductLine, "STATIC", false, SS_CENTER, 8, 8, 314, 15, nullptr, 0, 413),
    ROW(IdPurposeLine, "STATIC", false, SS_CENTER, 8, 23, 314, 15, nullptr, 0, 416),
    ROW(IdVersionLine, "STATIC", false, SS_CENTER, 8, 38, 314, 15, nullptr, 0, 417),
    ROW(IdCopyrightLine, "STATIC", false, SS_CENTER, 8, 53, 314, 15, nullptr, 0, 411),
    ROW(IdMakerLine, "STATIC", false, SS_CENTER, 8, 93, 314, 15, nullptr, 0, 419),
    ROW(IdSupportLine, "STATIC", false, SS_CENTER, 8, 108, 314, 15, nullptr, 0, 420),
    ROW(IdSpareLineFirst, "STATIC", false, SS_CENTER, 8, 123, 314, 15, nullptr, 0, 421),
    ROW(IdSpareLineSecond, "STATIC", false, SS_CENTER, 8, 138, 314, 15, nullptr, 0, 422),
    ROW(IdMailLink, "STATIC", false, SS_NOTIFY | SS_OWNERDRAW, 8, 153, 314, 15, nullptr, 0, 423),
    ROW(IdWebLink, "STATIC", false, SS_NOTIFY | SS_OWNERDRAW, 8, 168, 314, 15, nullptr, 0, 424),
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the rows are. With the present 82 rows the count follows any row added or removed.
const int ControlTableCount = sizeof ControlTable / sizeof ControlTable[0];
// The 82 rows leave 14 places; the 97th row stops the build here, before storage kept by row index
// could be overrun.
static_assert(sizeof ControlTable / sizeof ControlTable[0] <= ControlTableCapacity, "ControlTableCapacity too small");

// The bound is tested before the element, so a full list of 24 ends without reading controls[24].
// The "Image" tab lists 9 ids and the other 15 places are 0, so the loop stops at n = 9. A 0 in
// the middle of a list would hide every id after it.
int TabControlCount(const TabRow& row) {
  int n = 0;
  while (n < TabMaxControls && row.controls[n]) ++n;
  return n;
}

// Places without an initialiser become 0, which ends each list without writing the 0 out. The
// longest list, that of the "Time" tab, has 21 ids and so room for 3 more. The number before each
// list is the text id of the tab's title. The ids need not follow the row order: the "Time" list
// begins with IdYearLabel, while its first row is IdSetTimeNow. The compiler does not check that
// an id listed here has a row in ControlTable, so keep the two in step by hand.
const TabRow TabControlTable[TabCount] = {
    {456, {IdExtensionToUpper, IdExtensionToLower, IdLineBelowExtension, IdRenumber, IdRenumberLabel,
           IdRenumberOffset, IdLineBelowRenumber, IdAddPrefix, IdPrefixText, IdAddSuffix, IdSuffixText, IdStripFirst,
           IdStripFirstCount, IdStripFirstLabel, IdStripFirstUnit, IdStripLast, IdStripLastCount, IdStripLastLabel,
           IdStripLastUnit}},
    {494, {IdQuantTableList, IdShowQuantTable, IdMirrorX, IdMirrorY, IdRotateRight, IdRotate180, IdRotateLeft,
           IdNegative, IdRotateByOrientation}},
    {457, {IdYearLabel, IdYearOffset, IdMonthLabel, IdMonthOffset, IdDayLabel, IdDayOffset, IdHourLabel, IdHourOffset,
           IdMinuteLabel, IdMinuteOffset, IdSecondLabel, IdSecondOffset, IdRepairTimes, IdLineBelowSetTime,
           IdSetTimeNow, IdDatePicker, IdTimePicker, IdSetChosenTime, IdRepairExifDates, IdNameByDate,
           IdDateNameFormat}},
    {458, {IdExifFrame, IdSaveExif, IdReplaceExifFile, IdCopyExif, IdReplaceExifClipboard, IdExportList,
           IdRemoveLocation}},
    {459, {IdLanguageLabel, IdLanguageList, IdPreviewSwitch, IdImageDataSwitch, IdExifSwitch, IdXmpSwitch,
           IdHistogramSwitch, IdAutoDownloadSwitch, IdAutoDownloadFolder, IdBrowseFolder, IdSubfolderFormat,
           IdSubfolderLabel, IdDownloadPerDay, IdDownloadKeepBoth}},
    {460, {IdProductLine, IdPurposeLine, IdVersionLine, IdCopyrightLine, IdMakerLine, IdSupportLine, IdSpareLineFirst,
           IdSpareLineSecond, IdMailLink, IdWebLink, IdAboutFrameTop, IdAboutFrameBottom}},
};
