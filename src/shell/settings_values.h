// The settings file "quillmark.ini": its keys, their defaults, reading rules and written forms,
// over a small access interface so that the same rules serve the INI file and the unit tests.
#pragma once
#include <cstdint>

#include "display/decoder_kernels.h"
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

// The six display switches, the Time tab's check box kept beside them, and the two choices of
// the automatic download.
struct DisplayFlagSet {
  bool preview;         // preview pane shown
  bool imageData;       // image-data rows in the metadata list
  bool exifMetaData;    // EXIF rows
  bool xmpMetaData;     // XMP rows
  bool histogram;       // histogram window shown
  bool isAutoDownload;  // automatic download on media arrival
  bool repairExifDates; // "Repair time" also shifts the EXIF dates ("RepairExifDates" of "Window")
  bool downloadPerDay;  // each photograph into the sub-folder of the day it was taken
  bool downloadKeepBoth;  // the second of two same-named photographs copied as name-1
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
  char dateNameFormat[64];      // DateNameFormat: the rename by capture date
  int32_t threads;              // "Threads": most threads of decoding and transforms; 0: one per processor
  DecoderKernels decoderKernels;  // "DecoderKernels": auto, sse2 or avx2; Automatic when missing or other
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
// "Threads" and "DecoderKernels" of "Window" (0 and auto when missing), and of "Window"
// "DownloadPerDay" and "DownloadKeepBoth" (off when missing) and "DateNameFormat"
// (DefaultDateNameFormat). "Threads" and "DecoderKernels" are set by editing the file: the exit
// does not write them, and they stay as the user left them.
void ReadStartupSettings(const SettingsAccess& access, Language defaultLanguage, const char* workingDir,
                         StartupSettings* settings);

// The saved window placement: the normal rectangle and show state of the main window.
struct WindowPlacementValues {
  int32_t left, top, right, bottom;
  int32_t showCmd;
};
// Exit step 1: "X", "Y" (raised to 0 when negative), "W", "H", "ShowCmd" (2, minimized, becomes 1).
void WriteWindowPlacement(const SettingsAccess& access, const WindowPlacementValues& placement);
// Exit step 2: "CurrentDir", "Language", the six switches, "Dir" of "AutoDL", "DateFormat", and
// of "Window" "RepairExifDates", "DownloadPerDay", "DownloadKeepBoth" and "DateNameFormat".
void WriteStateSettings(const SettingsAccess& access, const char* currentDir, Language language,
                        const DisplayFlagSet& flags, const char* autoDownloadDir, const char* dateFormat,
                        const char* dateNameFormat);

// The name format of the rename by capture date when the settings file has none.
extern const char* const DefaultDateNameFormat;  // "%4y-%2m-%2d_%2h%2i%2s"

// The "Columns" value of section "List": for each column position i, "%d:%d," with the index of
// the column at position i and the width of column i.
enum : int { FileListColumnCount = 3, DefaultColumnWidth = 100 };
// Parses `text` over the defaults (order i, width 100); entries missing at the end keep them.
// An order that is not a permutation of the three columns falls back to 0, 1, 2 (widths kept).
void ParseColumnsSetting(const char* text, int order[FileListColumnCount], int width[FileListColumnCount]);
// Writes the value into `text` (size bytes); cut to fit.
void FormatColumnsSetting(const int order[FileListColumnCount], const int width[FileListColumnCount], char* text,
                          int size);
