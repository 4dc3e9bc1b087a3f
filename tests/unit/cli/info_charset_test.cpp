// The command line's UTF-8 of the product's 8-bit texts: the letters where Windows-1250 and
// Windows-1252 differ, undefined bytes as their own code points, ASCII unchanged; a row text that
// is UTF-8 kept as it is; and the escapes of info's three forms for the bytes a file may hold.
#include <gtest/gtest.h>

#include <string>

#include "cli/info_charset.h"
#include "cli/info_output.h"

namespace {

TEST(AnsiToUtf8, EachCodePageGivesItsOwnLetters) {
  struct Case {
    const char* text;
    int codePage;
    const char* utf8;
  } cases[] = {
      {"\xC8" "as", 1250, "\xC4\x8C" "as"},     // C with caron
      {"\xC8" "as", 1252, "\xC3\x88" "as"},     // E with grave
      {"\x8A\x9E", 1250, "\xC5\xA0\xC5\xBE"},   // S and z with caron, at the same bytes in both
      {"\x8A\x9E", 1252, "\xC5\xA0\xC5\xBE"},
      {"\x80", 1250, "\xE2\x82\xAC"},           // euro sign
      {"\xFF", 1250, "\xCB\x99"},               // dot above
      {"\xFF", 1252, "\xC3\xBF"},               // y with diaeresis
      {"\x9D", 1252, "\xC2\x9D"},               // undefined: its own code point
      {"\xB9", 437, "\xC2\xB9"},                // any other code page reads as 1252
      {"plain ASCII", 1250, "plain ASCII"},
  };
  for (const Case& c : cases) EXPECT_EQ(ansiToUtf8(c.text, c.codePage), c.utf8) << c.text << " in " << c.codePage;
  EXPECT_EQ(ansiToUtf8(nullptr, 1250), "");
}

TEST(RowTextToUtf8, Utf8StaysAndOtherBytesGoThroughTheCodePage) {
  EXPECT_EQ(rowTextToUtf8("Caf\xC3\xA9", 1252), "Caf\xC3\xA9");
  EXPECT_EQ(rowTextToUtf8("Caf\xE9", 1252), "Caf\xC3\xA9");
  EXPECT_EQ(rowTextToUtf8("46\xB0 03'", 1250), "46\xC2\xB0 03'");
  EXPECT_EQ(rowTextToUtf8("\xC3\x28", 1252), "\xC3\x83(");  // a cut sequence is no UTF-8
  EXPECT_EQ(rowTextToUtf8("\xED\xA0\x80", 1252), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");  // nor a surrogate
}

// Every byte a value may hold, in each form: the text form keeps one row on one line, JSON is a
// valid string literal (control bytes as \u escapes), CSV quotes what would split a field.
TEST(InfoForms, EscapesOfTheThreeForms) {
  struct Case {
    std::string text, escaped, json, csv;
  } const cases[] = {
      {"plain", "plain", "\"plain\"", "plain"},
      {"a\tb\r\nc\\d", "a\\tb\\r\\nc\\\\d", "\"a\\tb\\r\\nc\\\\d\"", "\"a\tb\r\nc\\d\""},
      {"say \"hi\", then", "say \"hi\", then", "\"say \\\"hi\\\", then\"", "\"say \"\"hi\"\", then\""},
      {"\x01\x1F\x7F", "\x01\x1F\x7F", "\"\\u0001\\u001f\\u007f\"", "\x01\x1F\x7F"},
      {"\xC5\xBDiga, \xC4\x8C" "eh", "\xC5\xBDiga, \xC4\x8C" "eh", "\"\xC5\xBDiga, \xC4\x8C" "eh\"", "\"\xC5\xBDiga, \xC4\x8C" "eh\""},
      {"", "", "\"\"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeInfoText(c.text), c.escaped) << c.text;
    EXPECT_EQ(jsonString(c.text), c.json) << c.text;
    EXPECT_EQ(csvField(c.text), c.csv) << c.text;
  }
}

}  // namespace
