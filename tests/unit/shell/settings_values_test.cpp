// Settings file rules over an in-memory key store: defaults of a first start, the reading rules
// of integers, booleans and texts, the written forms and their order, and the "Columns" value.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/settings_values.h"

namespace {

// Checks the settings reader and writer without a file, through two callbacks over a map. accessTo
// bundles readKey, writeKey and the address of one MemoryIni, which must outlive the bundle; the
// functions under test reach the store only that way. Tests of reading fill the map first and then
// look at the resulting StartupSettings, while tests of writing look at the stored values or the
// ordered log. The column texts are parsed and formatted directly, with no store.
struct MemoryIni {
  std::map<std::pair<std::string, std::string>, std::string> keys;
  std::vector<std::string> writes;  // "Section/Key=value" in write order
};

// An absent key returns false and leaves the buffer alone, which lets the reader fall back to its
// default. A longer value is cut to size - 1 characters plus the terminator.
bool readKey(void* user, const char* section, const char* key, char* buffer, int size) {
  auto* ini = static_cast<MemoryIni*>(user);
  auto it = ini->keys.find({section, key});
  if (it == ini->keys.end()) return false;
  snprintf(buffer, static_cast<size_t>(size), "%s", it->second.c_str());
  return true;
}

void writeKey(void* user, const char* section, const char* key, const char* value) {
  auto* ini = static_cast<MemoryIni*>(user);
  ini->keys[{section, key}] = value;
  ini->writes.push_back(std::string(section) + "/" + key + "=" + value);
}

SettingsAccess accessTo(MemoryIni& ini) { return {readKey, writeKey, &ini}; }

TEST(SettingsValues, FirstStartGivesTheDefaults) {
  MemoryIni ini;
  StartupSettings s;
  ReadStartupSettings(accessTo(ini), LanguageSlovenian, "C:\\Start", &s);
  EXPECT_EQ(s.x, DefaultWindowPosition);
  // The same marker seen as bits: 0x80000000 is -2147483648 in a signed 32-bit field, so the cast
  // keeps both sides unsigned.
  EXPECT_EQ(static_cast<uint32_t>(s.y), 0x80000000u);
  EXPECT_EQ(s.width, DefaultWindowPosition);
  EXPECT_EQ(s.height, DefaultWindowPosition);
  EXPECT_EQ(s.showCmd, 1);
  EXPECT_FALSE(s.flags.preview);
  EXPECT_TRUE(s.flags.imageData);
  EXPECT_TRUE(s.flags.exifMetaData);
  EXPECT_FALSE(s.flags.xmpMetaData);
  EXPECT_FALSE(s.flags.histogram);
  EXPECT_FALSE(s.flags.isAutoDownload);
  EXPECT_FALSE(s.flags.repairExifDates);
  EXPECT_EQ(s.language, LanguageSlovenian);
  EXPECT_STREQ(s.currentDir, "C:\\Start");
  EXPECT_STREQ(s.autoDownloadDir, "C:\\Start");
  EXPECT_STREQ(s.dateFormat, "%4y-%2m-%2d");
  EXPECT_EQ(s.threads, 0) << "one thread per processor";
  EXPECT_FALSE(s.flags.downloadPerDay) << "the download keeps one folder unless asked";
  EXPECT_FALSE(s.flags.downloadKeepBoth);
  EXPECT_STREQ(s.dateNameFormat, "%4y-%2m-%2d_%2h%2i%2s");
  EXPECT_EQ(s.decoderKernels, DecoderKernels::Automatic);
}

TEST(SettingsValues, IntegersAreTheirLeadingDigits) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"640", 640}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-20", 0}, {" 5", 0}, {"99999999999", INT32_MAX}};
  // Reading stops at the first character that is not a digit, and a sign or a blank counts as one:
  // "12abc" gives 12, "-20" and " 5" give 0. Too large a number stops at INT32_MAX instead of
  // wrapping.
  for (const auto& c : cases) EXPECT_EQ(ParseSettingInteger(c.text), c.value) << c.text;
}

TEST(SettingsValues, StoredValuesAreReadByTheirRules) {
  MemoryIni ini;
  ini.keys[{"Window", "Preview"}] = "7";
  ini.keys[{"Window", "ImageData"}] = "0";
  ini.keys[{"Window", "ExifMetaData"}] = "no";  // no digits: 0, false
  ini.keys[{"Window", "Language"}] = "12345";
  ini.keys[{"Window", "X"}] = "-30";
  ini.keys[{"Window", "ShowCmd"}] = "3";
  ini.keys[{"AutoDL", "DateFormat"}] = std::string(100, 'd');
  ini.keys[{"Dir", "CurrentDir"}] = std::string(600, 'f');
  ini.keys[{"Window", "Threads"}] = "2";
  ini.keys[{"Window", "RepairExifDates"}] = "1";
  ini.keys[{"Window", "DownloadPerDay"}] = "1";
  ini.keys[{"Window", "DateNameFormat"}] = "%f_%4y";
  ini.keys[{"Window", "DecoderKernels"}] = "SSE2";
  StartupSettings s;
  ReadStartupSettings(accessTo(ini), LanguageEnglish, "C:\\", &s);
  EXPECT_TRUE(s.flags.preview);
  EXPECT_FALSE(s.flags.imageData);
  EXPECT_FALSE(s.flags.exifMetaData);
  // 12345 is 3 * 4096 + 57; the 57 in the low 12 bits is dropped and 12288 remains.
  EXPECT_EQ(s.language, 12288u);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.showCmd, 3);
  EXPECT_EQ(std::string(s.dateFormat), std::string(62, 'd'));
  EXPECT_EQ(std::string(s.currentDir), std::string(510, 'f'));
  EXPECT_EQ(s.threads, 2);
  EXPECT_TRUE(s.flags.repairExifDates);
  EXPECT_TRUE(s.flags.downloadPerDay);
  EXPECT_FALSE(s.flags.downloadKeepBoth);
  EXPECT_STREQ(s.dateNameFormat, "%f_%4y");
  EXPECT_EQ(s.decoderKernels, DecoderKernels::Sse2);
  // s still holds Sse2 from the read above, so Automatic here shows that an unknown name or a
  // number resets the field rather than leaving the old value.
  for (const char* other : {"avx512", "2"}) {
    ini.keys[{"Window", "DecoderKernels"}] = other;
    ReadStartupSettings(accessTo(ini), LanguageEnglish, "C:\\", &s);
    EXPECT_EQ(s.decoderKernels, DecoderKernels::Automatic) << other;
  }
}

TEST(SettingsValues, ExitWritesEveryKeyInOrderAndForm) {
  MemoryIni ini;
  SettingsAccess access = accessTo(ini);
  // The size comes from the edges as given, 792 - (-8) = 800 and 597 - (-3) = 600, while a
  // negative position is written as 0. Show command 2 becomes 1; 3 is kept, as the next test
  // shows.
  WriteWindowPlacement(access, {-8, -3, 792, 597, 2});
  // Neighbouring flags alternate, so two of them exchanged would change the written list.
  DisplayFlagSet flags = {true, false, true, false, true, false, true, false, true};
  WriteStateSettings(access, "C:\\Photos", LanguageCroatian, flags, "D:\\In", "%2d.%2m", "%f_%2h");
  const std::vector<std::string> expected = {
      "Window/X=0", "Window/Y=0", "Window/W=800", "Window/H=600", "Window/ShowCmd=1",
      "Dir/CurrentDir=C:\\Photos", "Window/Language=8192", "Window/Preview=1", "Window/ImageData=0",
      "Window/ExifMetaData=1", "Window/XMPMetaData=0", "Window/Histogram=1", "AutoDL/IsAutoDownload=0",
      "AutoDL/Dir=D:\\In", "AutoDL/DateFormat=%2d.%2m", "Window/RepairExifDates=1", "Window/DownloadPerDay=0",
      "Window/DownloadKeepBoth=1", "Window/DateNameFormat=%f_%2h",
  };
  EXPECT_EQ(ini.writes, expected);
}

TEST(SettingsValues, MaximizedStateIsKept) {
  MemoryIni ini;
  WriteWindowPlacement(accessTo(ini), {100, 50, 900, 650, 3});
  EXPECT_EQ(ini.keys[std::make_pair(std::string("Window"), std::string("ShowCmd"))], "3");
  EXPECT_EQ(ini.keys[std::make_pair(std::string("Window"), std::string("W"))], "800");
}

TEST(SettingsValues, ColumnsAreParsedOverTheDefaults) {
  // Each entry fills the next position with a column before the colon and a width after it. Both
  // arrays go by position: "2:80,0:120,1:60," puts 80 at index 0 although it belongs to column 2.
  // An order that is no permutation falls back alone; the widths already read stay.
  const struct {
    const char* text;
    int order[3];
    int width[3];
  } cases[] = {
      {"", {0, 1, 2}, {100, 100, 100}},
      {"2:80,0:120,1:60,", {2, 0, 1}, {80, 120, 60}},
      {"1:50,0:70", {1, 0, 2}, {50, 70, 100}},       // the last entry needs no comma
      {"1:50", {0, 1, 2}, {50, 100, 100}},            // order 1, 1, 2 is no permutation: default order
      {"0:90,garbage", {0, 1, 2}, {90, 100, 100}},
      {"0:0,0:0,0:0,", {0, 1, 2}, {0, 0, 0}},         // one column three times: default order
      {"2:-5,1:30,0:40,", {2, 1, 0}, {-5, 30, 40}},   // widths are taken as they are
  };
  for (const auto& c : cases) {
    int order[3], width[3];
    ParseColumnsSetting(c.text, order, width);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(order[i], c.order[i]) << c.text << " position " << i;
      EXPECT_EQ(width[i], c.width[i]) << c.text << " column " << i;
    }
  }
}

TEST(SettingsValues, ColumnsAreWrittenPerPosition) {
  const int order[3] = {2, 0, 1}, width[3] = {80, 120, 60};
  char text[64];
  FormatColumnsSetting(order, width, text, sizeof text);
  EXPECT_STREQ(text, "2:80,0:120,1:60,");
  const int defaults[3] = {0, 1, 2}, widths[3] = {100, 100, 100};
  FormatColumnsSetting(defaults, widths, text, sizeof text);
  EXPECT_STREQ(text, "0:100,1:100,2:100,");
  // Ten bytes hold "0:100," and its terminator, but two entries need 13. A plain cut would leave
  // "0:100,1:1", which reads back as a width of 1.
  char small[10];
  FormatColumnsSetting(defaults, widths, small, sizeof small);
  EXPECT_STREQ(small, "0:100,");  // whole entries only
}

}  // namespace
