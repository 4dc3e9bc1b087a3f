// Reading rules and written forms of the settings file. Integers are read from their leading
// digits only, booleans are any non-zero number, texts are cut to their buffers; every key is
// written one at a time so keys the program does not know survive.
#include "shell/settings_values.h"

#include <cstdio>
#include <cstring>

namespace {

// Moves the program's state to and from named keys through the callbacks of SettingsAccess, so the
// store itself is never touched directly. The typed readers end in access.read and use their
// fallback when it reports a missing key; the start-up reader builds a whole StartupSettings from
// them, and the exit writers store one key at a time. Section and key names must agree between the
// two directions, or a saved value is not found again. The column layout is a text of its own,
// parsed and formatted without the store.
const char WindowSection[] = "Window";
const char DirSection[] = "Dir";
const char AutoDownloadSection[] = "AutoDL";

void copyCut(char* buffer, int size, const char* text) {
  if (size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

}  // namespace

// No sign or leading space is accepted, so "12abc" gives 12 while "-5" and " 12" give 0.
int32_t ParseSettingInteger(const char* text) {
  if (!text) return 0;
  int64_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is; too
    // large a number becomes INT32_MAX.
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// The fallback is for a missing key only: a key that is present but holds no digits reads as 0.
int32_t ReadSettingInteger(const SettingsAccess& access, const char* section, const char* key, int32_t fallback) {
  char text[64];
  if (!access.read(access.user, section, key, text, sizeof text)) return fallback;
  return ParseSettingInteger(text);
}

// The word "true" has no leading digits and therefore reads as false, whatever the fallback.
bool ReadSettingBool(const SettingsAccess& access, const char* section, const char* key, bool fallback) {
  return ReadSettingInteger(access, section, key, fallback ? 1 : 0) != 0;
}

void ReadSettingText(const SettingsAccess& access, const char* section, const char* key, char* buffer, int size,
                     const char* fallback) {
  if (size <= 0) return;
  // Gives an empty text if the read succeeds without writing anything; the zero stored at the end
  // bounds a text that fills the whole buffer.
  buffer[0] = 0;
  if (!access.read(access.user, section, key, buffer, size)) copyCut(buffer, size, fallback);
  buffer[size - 1] = 0;
}

void WriteSettingInteger(const SettingsAccess& access, const char* section, const char* key, int32_t value) {
  // The longest value, -2147483648, needs 11 characters and the zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  access.write(access.user, section, key, text);
}

void WriteSettingBool(const SettingsAccess& access, const char* section, const char* key, bool value) {
  access.write(access.user, section, key, value ? "1" : "0");
}

// Assigns every field, so the caller may pass an uninitialized structure.
void ReadStartupSettings(const SettingsAccess& access, Language defaultLanguage, const char* workingDir,
                         StartupSettings* s) {
  // A fallback is returned without being parsed, which lets the negative DefaultWindowPosition
  // through; the same number stored as text would read as 0.
  s->x = ReadSettingInteger(access, WindowSection, "X", DefaultWindowPosition);
  s->y = ReadSettingInteger(access, WindowSection, "Y", DefaultWindowPosition);
  s->width = ReadSettingInteger(access, WindowSection, "W", DefaultWindowPosition);
  s->height = ReadSettingInteger(access, WindowSection, "H", DefaultWindowPosition);
  s->showCmd = ReadSettingInteger(access, WindowSection, "ShowCmd", 1);
  s->flags.preview = ReadSettingBool(access, WindowSection, "Preview", false);
  s->flags.imageData = ReadSettingBool(access, WindowSection, "ImageData", true);
  s->flags.exifMetaData = ReadSettingBool(access, WindowSection, "ExifMetaData", true);
  s->flags.xmpMetaData = ReadSettingBool(access, WindowSection, "XMPMetaData", false);
  s->flags.histogram = ReadSettingBool(access, WindowSection, "Histogram", false);
  s->flags.isAutoDownload = ReadSettingBool(access, AutoDownloadSection, "IsAutoDownload", false);
  s->flags.repairExifDates = ReadSettingBool(access, WindowSection, "RepairExifDates", false);
  s->language = MaskStoredLanguage(static_cast<unsigned long>(
      ReadSettingInteger(access, WindowSection, "Language", static_cast<int32_t>(defaultLanguage))));
  ReadSettingText(access, DirSection, "CurrentDir", s->currentDir, SettingsFolderSize, workingDir);
  ReadSettingText(access, AutoDownloadSection, "Dir", s->autoDownloadDir, SettingsFolderSize, workingDir);
  ReadSettingText(access, AutoDownloadSection, "DateFormat", s->dateFormat, SettingsDateFormatSize, "%4y-%2m-%2d");
  s->threads = ReadSettingInteger(access, WindowSection, "Threads", 0);
  s->flags.downloadPerDay = ReadSettingBool(access, WindowSection, "DownloadPerDay", false);
  s->flags.downloadKeepBoth = ReadSettingBool(access, WindowSection, "DownloadKeepBoth", false);
  ReadSettingText(access, WindowSection, "DateNameFormat", s->dateNameFormat, SettingsDateFormatSize,
                  DefaultDateNameFormat);
  char kernels[16];
  ReadSettingText(access, WindowSection, "DecoderKernels", kernels, sizeof kernels, "auto");
  // Set before the parse, so the field holds a valid value even if the text is not recognized and
  // the parse leaves it alone.
  s->decoderKernels = DecoderKernels::Automatic;
  parseDecoderKernels(kernels, &s->decoderKernels);
}

void WriteWindowPlacement(const SettingsAccess& access, const WindowPlacementValues& p) {
  WriteSettingInteger(access, WindowSection, "X", p.left < 0 ? 0 : p.left);
  WriteSettingInteger(access, WindowSection, "Y", p.top < 0 ? 0 : p.top);
  // The size comes from the unraised edges: left -8 and right 792 store X 0 and W 800, so moving
  // the window back to 0 does not shrink it.
  WriteSettingInteger(access, WindowSection, "W", p.right - p.left);
  WriteSettingInteger(access, WindowSection, "H", p.bottom - p.top);
  WriteSettingInteger(access, WindowSection, "ShowCmd", p.showCmd == 2 ? 1 : p.showCmd);
}

void WriteStateSettings(const SettingsAccess& access, const char* currentDir, Language language,
                        const DisplayFlagSet& flags, const char* autoDownloadDir, const char* dateFormat,
                        const char* dateNameFormat) {
  // "Dir" is the section here but a key of "AutoDL" further down; the two folders are separate
  // settings.
  access.write(access.user, DirSection, "CurrentDir", currentDir);
  WriteSettingInteger(access, WindowSection, "Language", static_cast<int32_t>(language));
  WriteSettingBool(access, WindowSection, "Preview", flags.preview);
  WriteSettingBool(access, WindowSection, "ImageData", flags.imageData);
  WriteSettingBool(access, WindowSection, "ExifMetaData", flags.exifMetaData);
  WriteSettingBool(access, WindowSection, "XMPMetaData", flags.xmpMetaData);
  WriteSettingBool(access, WindowSection, "Histogram", flags.histogram);
  WriteSettingBool(access, AutoDownloadSection, "IsAutoDownload", flags.isAutoDownload);
  access.write(access.user, AutoDownloadSection, "Dir", autoDownloadDir);
  access.write(access.user, AutoDownloadSection, "DateFormat", dateFormat);
  WriteSettingBool(access, WindowSection, "RepairExifDates", flags.repairExifDates);
  WriteSettingBool(access, WindowSection, "DownloadPerDay", flags.downloadPerDay);
  WriteSettingBool(access, WindowSection, "DownloadKeepBoth", flags.downloadKeepBoth);
  access.write(access.user, WindowSection, "DateNameFormat", dateNameFormat);
}

// A const pointer at namespace scope would be private to this source; the extern declaration in
// the header is what makes it visible to others.
const char* const DefaultDateNameFormat = "%4y-%2m-%2d_%2h%2i%2s";

namespace {

// The decimal number at `p` (an optional sign, then digits), as atoi reads it.
int numberAt(const char* p) {
  // Unlike ParseSettingInteger this keeps a minus sign, so a negative column index stays negative
  // and is rejected by the order check instead of turning into column 0.
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once the limit is reached, further digits are skipped, not added. The last accepted step
    // stays far below the 64-bit range, and the clamp below brings it back to INT32_MAX.
    if (value < INT32_MAX) value = value * 10 + (*p - '0');
  }
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

void ParseColumnsSetting(const char* text, int order[FileListColumnCount], int width[FileListColumnCount]) {
  // Defaults come first because the parse may stop at any entry.
  for (int i = 0; i < FileListColumnCount; ++i) {
    order[i] = i;
    width[i] = DefaultColumnWidth;
  }
  const char* p = text ? text : "";
  // "2:50,0:120,1:80," gives order 2, 0, 1 and widths 50, 120, 80. A short "2:50," leaves order 2,
  // 1, 2, which the check below resets to 0, 1, 2, while the widths stay 50, 100, 100.
  for (int i = 0; i < FileListColumnCount; ++i) {
    const char* colon = std::strchr(p, ':');
    if (!colon) break;
    order[i] = numberAt(p);
    width[i] = numberAt(colon + 1);
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  // A header order with a column twice (or none of a column) would hide a column for good.
  bool seen[FileListColumnCount] = {};
  bool permutation = true;
  for (int i = 0; i < FileListColumnCount; ++i) {
    // The range tests must come first, since they guard the index into seen. As many in-range
    // values as there are columns, with no repeat, must name every column, so no separate search
    // for a missing one is needed.
    if (order[i] < 0 || order[i] >= FileListColumnCount || seen[order[i]]) permutation = false;
    else seen[order[i]] = true;
  }
  if (!permutation) {
    for (int i = 0; i < FileListColumnCount; ++i) order[i] = i;
  }
}

void FormatColumnsSetting(const int order[FileListColumnCount], const int width[FileListColumnCount], char* text,
                          int size) {
  if (size <= 0) return;
  text[0] = 0;
  size_t used = 0;
  for (int i = 0; i < FileListColumnCount; ++i) {
    int n = std::snprintf(text + used, static_cast<size_t>(size) - used, "%d:%d,", order[i], width[i]);
    // snprintf returns the length it wanted, not what it wrote, so a result that reaches the size
    // means a cut entry. With size 8, "0:100," takes 6 characters, the next such entry does not
    // fit, and the text ends after the first.
    if (n < 0 || used + static_cast<size_t>(n) >= static_cast<size_t>(size)) {
      text[used] = 0;  // whole entries only
      break;
    }
    used += static_cast<size_t>(n);
  }
}
