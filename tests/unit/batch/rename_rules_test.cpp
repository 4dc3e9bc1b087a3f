// The new names of the rename rules: only the part from the last dot of the name changes case,
// prefixes go before the name and suffixes before the extension, strip counts clamp at the stem
// (also above 2147483647), and renumbering sorts case-insensitively, pads from the file count and
// refuses numbers beyond 32 bits and names beyond 15 characters instead of wrapping or cutting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_text.h"
#include "batch/rename_rules.h"

namespace {

std::string take(char* heap) {
  std::string s = heap ? heap : "<null>";
  FreeAndClear(&heap);
  return s;
}

TEST(RenameRules, SplitFindsTheLastDotOfTheNameOnly) {
  const struct {
    const char* path;
    size_t separator, dot;
  } cases[] = {
      {"C:\\photos\\IMG_0001.JPG", 9, 18},
      {"C:\\a.b\\c.d.jpeg", 6, 10},
      {"C:\\my.photos\\readme", 12, 19},  // no dot in the name: empty extension
      {"d/e.jpg", 1, 3},
  };
  for (const auto& c : cases) {
    RenameParts p = SplitRenamePath(c.path);
    EXPECT_EQ(p.separator, c.separator) << c.path;
    EXPECT_EQ(p.dot, c.dot) << c.path;
  }
}

TEST(RenameRules, ExtensionCaseAffixesAndStripping) {
  EXPECT_EQ(take(ExtensionCaseName("C:\\P\\IMG_0001.JPG", true)), "C:\\P\\IMG_0001.jpg");
  EXPECT_EQ(take(ExtensionCaseName("C:\\P\\a.b.jpeg", false)), "C:\\P\\a.b.JPEG");
  EXPECT_EQ(take(ExtensionCaseName("C:\\Dir.X\\Name.J\xC8Pg", false)), "C:\\Dir.X\\Name.J\xC8PG");  // bytes above 127 stay
  EXPECT_EQ(take(ExtensionCaseName("C:\\Dir.X\\NAME", true)), "C:\\Dir.X\\NAME");  // no extension: no change

  EXPECT_EQ(take(AffixedName("C:\\P\\a.jpg", "2005_", nullptr)), "C:\\P\\2005_a.jpg");
  EXPECT_EQ(take(AffixedName("C:\\P\\a.b.jpg", nullptr, "_s")), "C:\\P\\a.b_s.jpg");
  EXPECT_EQ(take(AffixedName("C:\\P\\a.jpg", "", nullptr)), "C:\\P\\a.jpg");
  EXPECT_EQ(take(AffixedName("x/y.jpg", "p", "s")), "x/pys.jpg");

  const struct {
    unsigned first, last;
    const char* result;
  } strips[] = {
      {4, 0, "C:\\P\\0001.jpg"},  {0, 5, "C:\\P\\IMG.jpg"},      {20, 0, "C:\\P\\.jpg"},
      {0, 0, "C:\\P\\IMG_0001.jpg"}, {4, 4, "C:\\P\\.jpg"},       {3, 3, "C:\\P\\_0.jpg"},
      {2147483648u, 0, "C:\\P\\.jpg"}, {0, 4294967295u, "C:\\P\\.jpg"}, {4294967295u, 4294967295u, "C:\\P\\.jpg"},
  };
  for (const auto& s : strips) {
    EXPECT_EQ(take(StrippedName("C:\\P\\IMG_0001.jpg", s.first, s.last)), s.result) << s.first << "," << s.last;
  }
  // More than the stem holds but less than the bytes before its dot (folders count there, not in
  // the stem): the name is the extension alone, and nothing before the stem is touched.
  const struct {
    const char* path;
    unsigned first, last;
    const char* result;
  } longer[] = {
      {"C:\\Photos\\2005\\IMG_01.jpg", 7, 0, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 0, 7, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 20, 0, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 0, 20, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 3, 4, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 5, 1, "C:\\Photos\\2005\\.jpg"},
      {"C:\\Photos\\2005\\IMG_01.jpg", 2, 3, "C:\\Photos\\2005\\G.jpg"},
      {"D:\\a.b\\c\\xy.jpeg", 9, 0, "D:\\a.b\\c\\.jpeg"},
      {"D:\\a.b\\c\\xy.jpeg", 1, 9, "D:\\a.b\\c\\.jpeg"},
      {"card/DCIM/100CANON/IMG_0001.JPG", 12, 0, "card/DCIM/100CANON/.JPG"},
      {"card/DCIM/100CANON/IMG_0001.JPG", 0, 25, "card/DCIM/100CANON/.JPG"},
  };
  for (const auto& s : longer) {
    EXPECT_EQ(take(StrippedName(s.path, s.first, s.last)), s.result) << s.path << " " << s.first << "," << s.last;
  }
}

TEST(RenameRules, RenumberingOrderDigitsAndNames) {
  char a[] = "C:\\P\\c.jpg", b[] = "C:\\P\\A.jpg", c[] = "C:\\P\\b.JPEG", d[] = "C:\\P\\_z.jpg";
  char* paths[] = {a, nullptr, b, c, d};
  SortForRenumbering(paths, 5);
  std::vector<std::string> sorted;
  for (char* p : paths) sorted.push_back(p ? p : "<null>");
  EXPECT_EQ(sorted, (std::vector<std::string>{"C:\\P\\_z.jpg", "C:\\P\\A.jpg", "C:\\P\\b.JPEG", "C:\\P\\c.jpg", "<null>"}));

  const struct {
    unsigned offset;
    int index, count;
    const char* path;
    RenumberResult result;
    const char* name;
  } cases[] = {
      {1, 1, 3, "C:\\P\\b.JPEG", RenumberMade, "C:\\P\\002.JPEG"},
      {1, 999, 1000, "C:\\P\\x.jpg", RenumberMade, "C:\\P\\1000.jpg"},
      {1, 0, 1000, "C:\\P\\x.jpg", RenumberMade, "C:\\P\\0001.jpg"},
      {998, 4, 5, "C:\\P\\x.jpg", RenumberMade, "C:\\P\\1002.jpg"},
      {0, 0, 10000, "C:\\P\\x.jpg", RenumberMade, "C:\\P\\00000.jpg"},
      {2147483647u, 0, 2, "C:\\P\\x.jpeg", RenumberMade, "C:\\P\\2147483647.jpeg"},  // 15 characters
      {2147483647u, 1, 2, "C:\\P\\x.jpg", RenumberNumberTooLarge, "<null>"},
      {4294967295u, 0, 1, "C:\\P\\x.jpg", RenumberNumberTooLarge, "<null>"},
      {1, 0, 1, "C:\\P\\x.verylongextn", RenumberNameTooLong, "<null>"},  // 3 + 13 characters
      {1, 0, 1, "C:\\P\\x.verylongext", RenumberMade, "C:\\P\\001.verylongext"},   // 3 + 12
      {1, 0, 1, "C:\\P\\x.longerext", RenumberMade, "C:\\P\\001.longerext"},
  };
  for (const auto& t : cases) {
    char* name = reinterpret_cast<char*>(1);
    EXPECT_EQ(RenumberedName("C:\\P", t.path, t.offset, t.index, t.count, &name), t.result) << t.path << t.offset;
    EXPECT_EQ(take(name), t.name) << t.path << " " << t.offset;
  }
  char* name = nullptr;
  EXPECT_EQ(RenumberedName("C:\\", "C:\\x.jpg", 7, 0, 1, &name), RenumberMade);
  EXPECT_EQ(take(name), "C:\\007.jpg");  // a drive root gets no second separator
  EXPECT_EQ(RenumberDigits(999), 3);
  EXPECT_EQ(RenumberDigits(1000), 4);
  EXPECT_EQ(RenumberDigits(10000), 5);
}

}  // namespace
