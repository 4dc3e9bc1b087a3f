// The check of a new name before a rename: separators, the characters and device names Windows
// refuses, and a dot or space at the end make a name that is not a name in its own folder.
#include <gtest/gtest.h>

#include <string>

#include "batch/batch_text.h"
#include "batch/new_name_check.h"
#include "batch/rename_rules.h"

namespace {

TEST(NewNameCheck, PlainFileNames) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"IMG_0001.JPG", true},     {".jpg", true},           {"x_003.jpg", true},      {"CONSOLE.jpg", true},
      {"COM0.jpg", true},         {"LPT10.jpg", true},      {"con-1.jpg", true},      {"a b.jpg", true},
      {"\xC4\x8D" "a.jpg", true},  // bytes above 127 (UTF-8 or a code page) are letters
      {"", false},                {"../003.jpg", false},    {"sub\\003.jpg", false},  {"a/b.jpg", false},
      {"a<b.jpg", false},         {"a>b.jpg", false},       {"C:003.jpg", false},     {"say\"hi\".jpg", false},
      {"a|b.jpg", false},         {"what?.jpg", false},     {"*.jpg", false},         {"tab\there.jpg", false},
      {"new\nline.jpg", false},   {"CON", false},           {"con.jpg", false},       {"Nul.tar.gz", false},
      {"PRN.JPG", false},         {"aux", false},           {"COM1.jpg", false},      {"lpt9", false},
      {"CON .jpg", false},        {"name.", false},         {"name ", false},         {"..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << "'" << c.name << "'";
}

TEST(NewNameCheck, ARuleThatWouldMoveTheFileIsCaught) {
  const struct {
    const char* prefix;
    const char* suffix;
    bool stays;
  } cases[] = {
      {"x_", nullptr, true}, {"../", nullptr, false}, {"..\\", nullptr, false}, {"sub/", nullptr, false},
      {nullptr, "/..", false}, {"C:", nullptr, false}, {"COM", nullptr, true},  // COM003.jpg is a name
  };
  for (const char* path : {"q/003.jpg", "C:\\photos\\003.jpg", "003.jpg"}) {
    for (const auto& c : cases) {
      char* newPath = AffixedName(path, c.prefix, c.suffix);
      ASSERT_NE(newPath, nullptr);
      EXPECT_EQ(c.stays, NewNameStaysInFolder(path, newPath)) << path << " -> " << newPath;
      FreeAndClear(&newPath);
    }
  }
  char* stripped = StrippedName("q/CONx.jpg", 0, 1);  // q/CON.jpg
  EXPECT_FALSE(NewNameStaysInFolder("q/CONx.jpg", stripped));
  FreeAndClear(&stripped);
  char* numbered = nullptr;
  ASSERT_EQ(RenumberMade, RenumberedName("C:\\Photos", "c:\\photos\\a.jpg", 1, 0, 1, &numbered));
  EXPECT_TRUE(NewNameStaysInFolder("c:\\photos\\a.jpg", numbered)) << numbered;  // the window's folder spelled otherwise
  FreeAndClear(&numbered);
}

}  // namespace
