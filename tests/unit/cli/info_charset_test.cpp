// The command line's UTF-8 of the product's 8-bit texts: the letters where Windows-1250 and
// Windows-1252 differ, undefined bytes as their own code points, ASCII unchanged.
#include <gtest/gtest.h>

#include <string>

#include "cli/info_charset.h"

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

}  // namespace
