// File list texts: size texts across the unit steps, the time text and the rename rule for
// edited names.
#include <gtest/gtest.h>

#include "shell/file_list_text.h"

namespace {

TEST(FileListText, SizeTexts) {
  const struct {
    uint32_t size;
    const char* text;
  } cases[] = {
      {0, "0 "},          {500, "500 "},           {1023, "1023 "},      {1024, "1 KB"},
      {1536, "1.5 KB"},   {1075, "1.04 KB"},       {15872, "15.5 KB"},   {2600000, "2.47 MB"},
      {1048575, "1023 KB"}, {1048576, "1 MB"},     {102912, "100 KB"},   {1126, "1.09 KB"},
      {0x7FFFFFFF, "1.99 GB"},
  };
  for (const auto& c : cases) {
    char text[FileSizeTextSize];
    FormatFileSize(c.size, text);
    EXPECT_STREQ(text, c.text) << c.size;
  }
}

TEST(FileListText, TimeTextIsZeroPaddedWithThreeSpaces) {
  char text[FileTimeTextSize];
  FormatFileTime(2024, 3, 1, 9, 5, 7, text);
  EXPECT_STREQ(text, "2024-03-01   09:05:07");
  FormatFileTime(999, 12, 31, 23, 59, 59, text);
  EXPECT_STREQ(text, "0999-12-31   23:59:59");
}

TEST(FileListText, RenameRule) {
  const struct {
    const char* name;
    const char* path;
    bool added;
    bool asks;
  } cases[] = {
      {"y", "C:\\P\\y.jpg", true, false},
      {"y.jpg", "C:\\P\\y.jpg", false, false},
      {"y.JPEG", "C:\\P\\y.JPEG", false, false},
      {"y.txt", "C:\\P\\y.txt", false, true},
      {".hidden", "C:\\P\\.hidden.jpg", true, false},  // a dot at the first character is no extension
      {"a.b.jpg", "C:\\P\\a.b.jpg", false, false},     // the last dot counts
      {"a.jpg.", "C:\\P\\a.jpg.", false, true},
  };
  for (const auto& c : cases) {
    RenamePlan plan;
    PlanRename("C:\\P", c.name, &plan);
    EXPECT_STREQ(plan.newPath, c.path) << c.name;
    EXPECT_EQ(plan.extensionAdded, c.added) << c.name;
    EXPECT_EQ(plan.asksExtensionChange, c.asks) << c.name;
  }
}

}  // namespace
