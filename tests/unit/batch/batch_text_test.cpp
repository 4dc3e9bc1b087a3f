// The string helpers of the operations over many files: the file name of a path with either
// separator, folder paths, the case-folded order, heap copies (none for an empty text) and
// freeing through the holding pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batch/batch_text.h"

TEST(BatchText, FileNamePartIsBehindTheLastSeparatorOfEitherKind) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\photos/a.jpg", "a.jpg"}, {"C:\\photos\\b.jpg", "b.jpg"}, {"a/b\\c.jpg", "c.jpg"},
      {"a.jpg", "a.jpg"},            {"C:\\photos\\", ""},           {"", ""},
  };
  for (const auto& c : cases) {
    const char* part = FileNamePart(c.path);
    EXPECT_STREQ(part, c.name) << c.path;
    // The part points into the path itself.
    EXPECT_EQ(part, c.path + std::strlen(c.path) - std::strlen(c.name)) << c.path;
  }
  EXPECT_EQ(FileNamePart(nullptr), nullptr);
}

TEST(BatchText, ComparisonFoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareListTexts("A.JPG", "a.jpg"), 0);
  EXPECT_LT(CompareListTexts("a.jpg", "B.jpeg"), 0);
  EXPECT_LT(CompareListTexts("1.5 KB", "500 "), 0);  // sizes order as texts
  EXPECT_GT(CompareListTexts("abc", "ab"), 0);
  EXPECT_NE(CompareListTexts("\xC8", "\xE8"), 0);    // Windows-1250 letters are not folded
  EXPECT_GT(CompareListTexts("Z", "_"), 0);           // folded to 'z', which sorts after '_'
}

TEST(BatchText, FolderPathsGetOneSeparator) {
  char path[512];
  JoinFolderPath("C:\\Photos", "a.jpg", path, sizeof path);
  EXPECT_STREQ(path, "C:\\Photos\\a.jpg");
  JoinFolderPath("C:\\", "a.jpg", path, sizeof path);
  EXPECT_STREQ(path, "C:\\a.jpg");
  JoinFolderPath("", "*.jpg", path, sizeof path);
  EXPECT_STREQ(path, "*.jpg");
}

TEST(BatchText, DuplicateTextCopiesNonEmptyTextsOnly) {
  const char original[] = "C:\\photos\\IMG_0001.JPG";
  char* copy = DuplicateText(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  FreeAndClear(&copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(DuplicateText(""), nullptr);
  EXPECT_EQ(DuplicateText(nullptr), nullptr);
}

TEST(BatchText, FreeAndClearToleratesNullOnBothLevels) {
  char* empty = nullptr;
  FreeAndClear(&empty);
  EXPECT_EQ(empty, nullptr);
  FreeAndClear(nullptr);
  char* held = static_cast<char*>(std::malloc(4));
  FreeAndClear(&held);
  EXPECT_EQ(held, nullptr);
}
