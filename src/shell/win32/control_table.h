// The controls of the main window's TabPage as data: one row per control, in creation order,
// and which controls each of the six tabs shows.
#pragma once
#include <windows.h>

#include "shell/settings_values.h"
#include "uikit/texts.h"

struct ControlRow {
  int id;
  const char* className;
  bool edge;                        // WS_EX_CLIENTEDGE
  DWORD style;                      // besides WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
  int x, y, width, height;          // TabPage client pixels
  const char* text;                 // initial text, or null
  int limit;                        // edit fields: at most this many characters (0: no limit set)
  TextId label;                     // set by ApplyLanguage, 0 for none
  const char* bitmap;               // BS_BITMAP buttons: the bitmap resource, or null
  bool DisplayFlagSet::*checkFlag;  // check boxes: the switch they show, or null
};

extern const ControlRow ControlTable[];
extern const int ControlTableCount;
enum : int { ControlTableCapacity = 80 };  // at least ControlTableCount

enum : int { TabCount = 6, TabMaxControls = 20 };

struct TabRow {
  TextId title;
  int controls[TabMaxControls];  // ids, ended by 0
};
extern const TabRow TabControlTable[TabCount];

// Control ids the commands and the layout refer to.
enum : int {
  IdRenumberOffset = 208,
  IdPrefixText = 210,
  IdSuffixText = 212,
  IdStripFirstCount = 214,
  IdStripLastCount = 218,
  IdDatePicker = 223,
  IdTimePicker = 224,
  IdLanguageList = 227,
  IdExifFrame = 228,
  IdSaveExif = 229,
  IdCopyExif = 230,
  IdReplaceExifFile = 231,
  IdReplaceExifClipboard = 232,
  IdPreviewSwitch = 234,
  IdImageDataSwitch = 235,
  IdExifSwitch = 236,
  IdXmpSwitch = 237,
  IdHistogramSwitch = 238,
  IdQuantTableList = 255,
  IdShowQuantTable = 256,
  IdExportList = 258,
  IdAutoDownloadSwitch = 259,
  IdAutoDownloadFolder = 260,
  IdBrowseFolder = 261,
  IdSubfolderFormat = 262,
  IdYearOffset = 271,
  IdAboutFrameTop = 332,
  IdAboutFrameBottom = 333,
  IdMailLink = 330,
  IdWebLink = 331,
};
