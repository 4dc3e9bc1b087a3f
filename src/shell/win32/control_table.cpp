// The TabPage control table: every control of the six tabs with its id, class, style, position,
// initial content and label, and the tab table that says which controls each tab shows.
#include "shell/win32/control_table.h"

#include <windows.h>
#include <commctrl.h>

#include "transform/transform.h"

// Describes the controls of the six tabs as constant data, without any code that runs.
// ControlTable says how each control looks and where it lies, and TabControlTable groups the same
// controls by tab. Only the ids tie the two together and the compiler does not compare them, so a
// control added to one table must be added to the other by hand. The macros fill the columns that
// a kind of row does not use with null, or fix those that its rows share.
#define ROW(id, cls, edge, style, x, y, w, h, text, limit, label) \
  {id, cls, edge, style, x, y, w, h, text, limit, label, nullptr, nullptr}
// The buttons are 28 pixels wide and stand 30 apart, which leaves gaps of 2: the six at x = 0 to
// 150 end at 178. They have no label for ApplyLanguage to set; the last argument names a bitmap
// resource instead.
#define BITMAP_BUTTON(id, x, bitmap) \
  {id, "BUTTON", true, WS_TABSTOP | BS_BITMAP, x, 30, 28, 28, nullptr, 0, 0, bitmap, nullptr}
// `flag` is pasted in as a member name of DisplayFlagSet, so a misspelt switch does not compile.
// The row keeps a pointer to the member, not to a value, and can be applied to whichever
// DisplayFlagSet is at hand. Boxes 16 pixels high at steps of 20 in y leave gaps of 4.
#define CHECK(id, y, label, flag) \
  {id, "BUTTON", false, WS_TABSTOP | BS_AUTOCHECKBOX, 0, y, 330, 16, nullptr, 0, label, nullptr, &DisplayFlagSet::flag}

// Rows of different tabs use the same coordinates, because the tabs share one page and take turns
// on it. The page is laid out 330 pixels wide: two halves of 164 with a gap of 2 cover 0 to 164
// and 166 to 330. Row order is creation order, which dialog keyboard handling follows for the Tab
// key, so 205 comes before 204 there. An id is also the number of the help text in
// ShowContextHelp, so renumbering a row changes its help. Date and time pickers need
// ICC_DATE_CLASSES registered before they are created, as RunQuillmark does.
const ControlRow ControlTable[] = {
    // Tab "Name": extension case, renumbering, prefix and suffix, stripping.
    ROW(205, "BUTTON", true, WS_TABSTOP, 0, 0, 164, 24, nullptr, 0, 462),
    ROW(204, "BUTTON", true, WS_TABSTOP, 166, 0, 164, 24, nullptr, 0, 461),
    ROW(290, "STATIC", false, SS_ETCHEDHORZ, 0, 30, 330, 2, nullptr, 0, 0),
    ROW(206, "BUTTON", true, WS_TABSTOP, 0, 37, 164, 24, nullptr, 0, 463),
    ROW(207, "STATIC", false, SS_CENTER, 166, 40, 45, 16, nullptr, 0, 464),
    ROW(208, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 211, 37, 45, 24, "1", 0, 0),
    ROW(292, "STATIC", false, SS_ETCHEDHORZ, 0, 70, 330, 2, nullptr, 0, 0),
    ROW(209, "BUTTON", true, WS_TABSTOP, 0, 79, 164, 24, nullptr, 0, 469),
    ROW(210, "EDIT", true, WS_TABSTOP, 166, 79, 164, 24, "", 255, 0),
    ROW(211, "BUTTON", true, WS_TABSTOP, 0, 107, 164, 24, nullptr, 0, 470),
    ROW(212, "EDIT", true, WS_TABSTOP, 166, 107, 164, 24, "", 255, 0),
    ROW(213, "BUTTON", true, WS_TABSTOP, 0, 135, 68, 24, nullptr, 0, 465),
    ROW(215, "STATIC", false, SS_CENTER, 68, 139, 45, 16, nullptr, 0, 467),
    ROW(214, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 114, 135, 51, 24, "0", 0, 0),
    ROW(216, "STATIC", false, SS_LEFT, 170, 139, 160, 16, nullptr, 0, 466),
    ROW(217, "BUTTON", true, WS_TABSTOP, 0, 163, 68, 24, nullptr, 0, 465),
    ROW(219, "STATIC", false, SS_CENTER, 68, 166, 45, 16, nullptr, 0, 468),
    ROW(218, "EDIT", true, WS_TABSTOP | ES_NUMBER | ES_CENTER, 114, 163, 51, 24, "0", 0, 0),
    ROW(220, "STATIC", false, SS_LEFT, 170, 166, 160, 16, nullptr, 0, 466),
    // Tab "Image": quantization table and the six transforms.
    ROW(255, "COMBOBOX", true, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 0, 50, 100, nullptr, 0, 0),
    ROW(256, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 50, 0, 280, 24, nullptr, 0, 495),
    BITMAP_BUTTON(IdMirrorX, 0, "MirrorX"),
    BITMAP_BUTTON(IdMirrorY, 30, "MirrorY"),
    BITMAP_BUTTON(IdRotateLeft, 60, "Rotate270"),
    BITMAP_BUTTON(IdRotate180, 90, "Rotate180"),
    BITMAP_BUTTON(IdRotateRight, 120, "Rotate90"),
    BITMAP_BUTTON(IdNegative, 150, "Negative"),
    // Tab "Time": set now, set a moment, repair by an offset.
    ROW(222, "BUTTON", true, WS_TABSTOP, 0, 0, 330, 24, nullptr, 0, 471),
    ROW(223, DATETIMEPICK_CLASSA, true, WS_TABSTOP | DTS_SHORTDATEFORMAT, 0, 30, 82, 24, nullptr, 0, 0),
    ROW(224, DATETIMEPICK_CLASSA, true, WS_TABSTOP | DTS_TIMEFORMAT, 84, 30, 82, 24, nullptr, 0, 0),
    ROW(225, "BUTTON", true, WS_TABSTOP, 168, 30, 162, 24, nullptr, 0, 472),
    ROW(291, "STATIC", false, SS_ETCHEDHORZ, 0, 59, 330, 2, nullptr, 0, 0),
    ROW(270, "STATIC", false, SS_LEFT, 0, 65, 38, 16, nullptr, 0, 488),
    ROW(271, "EDIT", true, WS_TABSTOP | ES_CENTER, 0, 81, 38, 24, "0", 0, 0),
    ROW(272, "STATIC", false, SS_LEFT, 38, 65, 38, 16, nullptr, 0, 489),
    ROW(273, "EDIT", true, WS_TABSTOP | ES_CENTER, 38, 81, 38, 24, "0", 0, 0),
    ROW(274, "STATIC", false, SS_LEFT, 76, 65, 38, 16, nullptr, 0, 490),
    ROW(275, "EDIT", true, WS_TABSTOP | ES_CENTER, 76, 81, 38, 24, "0", 0, 0),
    ROW(276, "STATIC", false, SS_LEFT, 114, 65, 38, 16, nullptr, 0, 491),
    ROW(277, "EDIT", true, WS_TABSTOP | ES_CENTER, 114, 81, 38, 24, "0", 0, 0),
    ROW(278, "STATIC", false, SS_LEFT, 152, 65, 38, 16, nullptr, 0, 492),
    ROW(279, "EDIT", true, WS_TABSTOP | ES_CENTER, 152, 81, 38, 24, "0", 0, 0),
    ROW(280, "STATIC", false, SS_LEFT, 190, 65, 38, 16, nullptr, 0, 493),
    ROW(281, "EDIT", true, WS_TABSTOP | ES_CENTER, 190, 81, 38, 24, "0", 0, 0),
    ROW(221, "BUTTON", true, WS_TABSTOP, 228, 81, 102, 24, nullptr, 0, 473),
    // Tab "Metadata": EXIF block transfer and the export.
    ROW(228, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, -2, 330, 75, nullptr, 0, 504),
    ROW(229, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 8, 13, 156, 24, nullptr, 0, 474),
    ROW(231, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 166, 13, 156, 24, nullptr, 0, 477),
    ROW(230, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 8, 43, 156, 24, nullptr, 0, 475),
    ROW(232, "BUTTON", true, WS_TABSTOP | WS_DISABLED, 166, 43, 156, 24, nullptr, 0, 478),
    ROW(258, "BUTTON", true, WS_TABSTOP, 0, 78, 164, 24, nullptr, 0, 498),
    // Tab "Settings": language, display switches, automatic download.
    ROW(226, "STATIC", false, SS_LEFT, 0, 3, 60, 15, nullptr, 0, 481),
    ROW(227, "COMBOBOX", true, WS_TABSTOP | CBS_DROPDOWNLIST, 60, 0, 270, 100, nullptr, 0, 0),
    CHECK(234, 30, 482, preview),
    CHECK(235, 50, 483, imageData),
    CHECK(236, 70, 484, exifMetaData),
    CHECK(237, 90, 485, xmpMetaData),
    CHECK(238, 110, 486, histogram),
    CHECK(259, 130, 501, isAutoDownload),
    ROW(260, "EDIT", true, WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 20, 150, 230, 24, nullptr, 0, 0),
    ROW(261, "BUTTON", true, 0, 250, 150, 80, 24, nullptr, 0, 502),
    ROW(263, "STATIC", false, SS_LEFT, 20, 178, 160, 16, nullptr, 0, 503),
    ROW(262, "EDIT", true, WS_TABSTOP, 160, 174, 170, 24, nullptr, 63, 0),
    // Tab "About": two frames, the product and maker lines, two links.
    ROW(332, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, 0, 330, 80, nullptr, 0, 0),
    ROW(333, "BUTTON", false, BS_OWNERDRAW | BS_LEFT, 0, 85, 330, 115, nullptr, 0, 0),
    ROW(321, "STATIC", false, SS_CENTER, 8, 8, 314, 15, nullptr, 0, 413),
    ROW(322, "STATIC", false, SS_CENTER, 8, 23, 314, 15, nullptr, 0, 416),
    ROW(323, "STATIC", false, SS_CENTER, 8, 38, 314, 15, nullptr, 0, 417),
    ROW(324, "STATIC", false, SS_CENTER, 8, 53, 314, 15, nullptr, 0, 411),
    ROW(325, "STATIC", false, SS_CENTER, 8, 93, 314, 15, nullptr, 0, 419),
    ROW(326, "STATIC", false, SS_CENTER, 8, 108, 314, 15, nullptr, 0, 420),
    ROW(327, "STATIC", false, SS_CENTER, 8, 123, 314, 15, nullptr, 0, 421),
    ROW(328, "STATIC", false, SS_CENTER, 8, 138, 314, 15, nullptr, 0, 422),
    ROW(330, "STATIC", false, SS_NOTIFY | SS_OWNERDRAW, 8, 153, 314, 15, nullptr, 0, 423),
    ROW(331, "STATIC", false, SS_NOTIFY | SS_OWNERDRAW, 8, 168, 314, 15, nullptr, 0, 424),
};
// Counted from the rows, so it follows when one is added. A const object is private to its source
// file in C++ unless it was declared extern before; the header included above does that for this
// count and for both tables.
const int ControlTableCount = sizeof ControlTable / sizeof ControlTable[0];
// Guards code that sizes its arrays by ControlTableCapacity, since the real count is not a
// constant outside this file. The table has 75 rows now (19, 8, 18, 6, 12 and 12 by tab), so five
// more fit before the capacity must be raised.
static_assert(sizeof ControlTable / sizeof ControlTable[0] <= ControlTableCapacity, "ControlTableCapacity too small");

// Each row is the title text and the ids of one tab. Places left over are filled with 0, and that
// is the end mark, so a list may hold at most TabMaxControls - 1 ids. The first tab has 19 and is
// full: a twentieth would still compile but leave no room for the 0, and a reader would run on
// past the row. Raise TabMaxControls before adding to it. The order within a list is independent
// of the creation order in ControlTable; the second tab, for example, names IdRotateRight before
// IdRotateLeft, the reverse of their rows.
const TabRow TabControlTable[TabCount] = {
    {456, {205, 204, 290, 206, 207, 208, 292, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220}},
    {494, {IdQuantTableList, IdShowQuantTable, IdMirrorX, IdMirrorY, IdRotateRight, IdRotate180, IdRotateLeft,
           IdNegative}},
    {457, {270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 221, 291, 222, 223, 224, 225}},
    {458, {228, 229, 231, 230, 232, 258}},
    {459, {226, 227, 234, 235, 236, 237, 238, 259, 260, 261, 262, 263}},
    {460, {321, 322, 323, 324, 325, 326, 327, 328, 330, 331, 332, 333}},
};
