// The settings file "quillmark.ini": its keys, their defaults, reading rules and written forms,
// over a small access interface so that the same rules serve the INI file and the unit tests.
#pragma once
#include <cstdint>

#include "uikit/texts.h"

// Reads and writes single keys. `read` fills `buffer` (size bytes, cut to fit) and returns
// false when the key is missing; `write` stores one key at once, keeping every other line.
struct SettingsAccess {
  bool (*read)(void* user, const char* section, const char* key, char* buffer, int size);
  void (*write)(void* user, const char* section, const char* key, const char* value);
  void* user;
};

enum : int32_t {
  DefaultWindowPosition = INT32_MIN,  // CW_USEDEFAULT: the system's default position and size
  SettingsFolderSize = 511,           // "CurrentDir" and "Dir": bytes read, zero included
  SettingsDateFormatSize = 63,        // "DateFormat"
  SettingsColumnsSize = 1023,         // "Columns"
  DefaultTreePageWidth = 200,
  TreePageHeightMargin = 150,         // default tree pane height: client height minus this
  ListPageHeightMargin = 245,         // default file-list pane height: client height minus this
};

// The six display switches, and the Time tab's check box kept beside them.
struct DisplayFlagSet {
  bool preview;         // preview pane shown
  bool imageData;       // image-data rows in the metadata list
  bool exifMetaData;    // EXIF rows
  bool xmpMetaData;     // XMP rows
  bool histogram;       // histogram window shown
  bool isAutoDownload;  // automatic download on media arrival
  bool repairExifDates; // "Repair time" also shifts the EXIF dates ("RepairExifDates" of "Window")
};

// What the start-up reads before any window exists.
struct StartupSettings {
  int32_t x, y, width, height;  // normal position; DefaultWindowPosition when missing
  int32_t showCmd;              // 1 when missing
  DisplayFlagSet flags;
  Language language;            // masked with 0xF800
  char currentDir[512];         // CurrentFolder
  char autoDownloadDir[512];    // AutoDownloadFolder
  char dateFormat[64];          // SubfolderFormat
  int32_t threads;              // "Threads": most threads of decoding and transforms; 0: one per processor
};

// The value of an integer key: its leading decimal digits; no digits or a negative number give 0.
int32_t ParseSettingInteger(const char* text);

int32_t ReadSettingInteger(const SettingsAccess& access, const char* section, const char* key, int32_t fallback);
bool ReadSettingBool(const SettingsAccess& access, const char* section, const char* key, bool fallback);
// Reads a text key into `buffer` (size bytes including the zero, cut to fit); `fallback` when missing.
void ReadSettingText(const SettingsAccess& access, const char* section, const char* key, char* buffer, int size,
                     const char* fallback);
void WriteSettingInteger(const SettingsAccess& access, const char* section, const char* key, int32_t value);
void WriteSettingBool(const SettingsAccess& access, const char* section, const char* key, bool value);

// Start-up step 6: the window keys, the switches, "Language" (defaultLanguage when missing, then
// masked), then "CurrentDir", "Dir" of "AutoDL" (both defaulting to `workingDir`) and "DateFormat",
// and "Threads" of "Window" (0 when missing). "Threads" is set by editing the file: the exit
// does not write it, and it stays as the user left it.
void ReadStartupSettings(const SettingsAccess& access, Language defaultLanguage, const char* workingDir,
                         StartupSettings* settings);

// The saved window placement: the normal rectangle and show state of the main window.
struct WindowPlacementValues {
  int32_t left, top, right, bottom;
  int32_t showCmd;
};
// Exit step 1: "X", "Y" (raised to 0 when negative), "W", "H", "ShowCmd" (2, minimized, becomes 1).
void WriteWindowPlacement(const SettingsAccess& access, const WindowPlacementValues& placement);
// Exit step 2: "CurrentDir", "Language", the six switches, "Dir" of "AutoDL", "DateFormat",
// "RepairExifDates".
void WriteStateSettings(const SettingsAccess& access, const char* currentDir, Language language,
                        const DisplayFlagSet& flags, const char* autoDownloadDir, const char* dateFormat);

// The "Columns" value of section "List": for each column position i, "%d:%d," with the index of
// the column at position i and the width of column i.
enum : int { FileListColumnCount = 3, DefaultColumnWidth = 100 };
// Parses `text` over the defaults (order i, width 100); entries missing at the end keep them.
// An order that is not a permutation of the three columns falls back to 0, 1, 2 (widths kept).
void ParseColumnsSetting(const char* text, int order[FileListColumnCount], int width[FileListColumnCount]);
// Writes the value into `text` (size bytes); cut to fit.
void FormatColumnsSetting(const int order[FileListColumnCount], const int width[FileListColumnCount], char* text,
                          int size);
