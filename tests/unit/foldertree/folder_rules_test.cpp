// The folder tree's rules without a file system: listed entries, drive pictures, path prefixes
// and the selected key.
#include <gtest/gtest.h>

#include <string>

#include "foldertree/folder_rules.h"

namespace {

// Checks the folder tree's rules as plain functions on attributes, drive types and path strings,
// with no disk access. Each test runs a table of cases and prints the failing input.
TEST(FolderRules, OnlyVisibleFoldersWhoseNameDoesNotBeginWithADotAreListed) {
  struct Case {
    uint32_t attributes;
    const char* name;
    bool listed;
  } cases[] = {
      {0x10, "Photos", true},  {0x30, "Photos", true} /* archive */, {0x11, "Photos", true} /* read-only */,
      {0x12, "Photos", false}, {0x14, "Photos", false}, {0x16, "Photos", false},
      {0x10, ".git", false},   {0x10, ".", false},      {0x10, "..", false},
      {0x20, "file.jpg", false}, {0x10, "", false},
  };
  // In Windows attributes 0x10 marks a directory, 0x02 hidden and 0x04 system: 0x30 passes, 0x12
  // does not.
  for (const Case& c : cases) EXPECT_EQ(isListedFolder(c.attributes, c.name), c.listed) << c.attributes << " " << c.name;
}

TEST(FolderRules, EachDriveTypeHasItsPicture) {
  // Indexed by the number GetDriveType returns; 7 lies beyond its values and falls back to the
  // unknown picture.
  const int32_t expected[] = {TreeImageUnknownDrive, TreeImageUnknownDrive, TreeImageFloppy, TreeImageHardDisk,
                              TreeImageNetwork,      TreeImageCd,           TreeImageMemory, TreeImageUnknownDrive};
  for (uint32_t type = 0; type < 8; ++type) EXPECT_EQ(driveImage(type), expected[type]) << type;
}

TEST(FolderRules, PathsAreComparedAsPrefixesWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    size_t n;
    bool same;
  } cases[] = {
      {"C:\\Photos2\\", "C:\\Photos", 9, true},   {"C:\\Photos2\\", "c:\\PHOTOS2", 10, true},
      {"C:\\Photo\\", "C:\\Photos", 9, false},     {"C:\\", "C:\\Photos", 9, false} /* shorter */,
      {"D:\\x", "C:\\x", 1, false},                {"", "", 5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(sameLeadingPath(c.a, c.b, c.n), c.same) << c.a << " " << c.b << " " << c.n;
}

TEST(FolderRules, TheSelectedKeyLosesOneTrailingSeparatorUnlessItIsADriveRoot) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {{"C:\\Photos\\2004\\", "C:\\Photos\\2004"}, {"C:\\Photos/", "C:\\Photos"}, {"C:\\", "C:\\"},
               {"C:\\a\\\\", "C:\\a\\"}, {"", ""}, {"ab\\", "ab\\"}};
  for (const Case& c : cases) {
    char key[64];
    folderTargetKey(c.path, key, sizeof key);
    EXPECT_STREQ(key, c.key) << c.path;
  }
  // Room for three characters and the terminator, so the key is cut to C:\.
  char small[4];
  folderTargetKey("C:\\Photos", small, sizeof small);
  EXPECT_STREQ(small, "C:\\");
}

}  // namespace
