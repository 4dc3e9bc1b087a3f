// The automatic download's rules: the sub-folder names of the format table, path joining and its
// 259-character limit, folder creation component by component, and the order of the image scan
// over a small in-memory card.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/download_rules.h"

namespace {

std::string dateName(const char* format, int year, int month, int day, size_t size = DownloadNameLimit) {
  char name[DownloadNameLimit + 1];
  EXPECT_TRUE(FormatDateName(format, year, month, day, name, size));
  return name;
}

TEST(FormatDateName, FormatTable) {
  const struct {
    const char* format;
    int year, month, day;
    const char* name;
  } cases[] = {
      {"%4y-%2m-%2d", 2004, 12, 1, "2004-12-01"},
      {"%4y-%1m-%1d", 2004, 12, 1, "2004-12-1"},
      {"%1d. %1m. %1y", 2004, 12, 1, "1. 12. 2004"},
      {"%2y", 2004, 12, 1, "2004"},          // a value is never cut
      {"%y", 2004, 12, 1, "2004"},
      {"Photos %2d", 2004, 12, 7, "Photos 07"},
      {"100%%", 2004, 12, 1, "100"},         // "%%" selects nothing
      {"a%3qb", 2004, 12, 1, "ab"},          // an unknown letter writes nothing
      {"%4y-%4", 2004, 12, 1, "2004-"},      // a format ending after the width ends there
      {"%4y%", 2004, 12, 1, "2004"},
      {"%4Y_%2M_%2D", 2004, 3, 9, "2004_03_09"},  // letters in either case
      {"%99d", 2004, 3, 9, "0000000000000009"},   // the width is limited to 16
      {"%-5d", 2004, 3, 9, "5d"},  // the sign is read as a width of 0, then "-" selects nothing
      {"", 2004, 12, 1, ""},
      {"Card", 2004, 12, 1, "Card"},
  };
  for (const auto& c : cases) EXPECT_EQ(dateName(c.format, c.year, c.month, c.day), c.name) << c.format;
}

TEST(FormatDateName, StopsAtTheSize) {
  EXPECT_EQ(dateName("abcdef", 2004, 1, 1, 4), "abcd");
  // A value that would reach the size is left out with everything behind it.
  EXPECT_EQ(dateName("ab%4y", 2004, 1, 1, 6), "ab");
  EXPECT_EQ(dateName("ab%4y", 2004, 1, 1, 7), "ab2004");
  // A 255-character name from a long format fits the buffer with its zero.
  std::string longFormat(300, 'x');
  EXPECT_EQ(dateName(longFormat.c_str(), 2004, 1, 1), std::string(255, 'x'));
}

TEST(IsSubfolderNameInside, NestedFoldersYesLeavingTheFolderOrNamesWindowsCannotHoldNo) {
  const struct {
    const char* name;
    bool inside;
  } cases[] = {
      {"2027-01-04", true},  {"2027\\01", true},      {"2027/01/04", true}, {"", true},
      {"a..b", true},        {".hidden", true},        {"x.", true},         {"2027 photos", true},
      {"../out-2027", false}, {"..\\out-2027", false}, {"2027\\..", false},  {"./2027", false},
      {"2027/./01", false},  {"/out", false},          {"\\out", false},     {"\\\\server\\share", false},
      {"C:\\out", false},    {"C:out", false},         {"a:b", false},       {"a<b", false},
      {"a>b", false},        {"a\"b", false},          {"a|b", false},       {"a?b", false},
      {"a*b", false},        {"a\tb", false},          {"a\x1f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.inside, IsSubfolderNameInside(c.name)) << c.name;
}

TEST(DownloadPaths, JoinAddsOneSeparatorAndKeepsTheLimit) {
  char out[600];
  ASSERT_TRUE(JoinPath("D:\\Photos", "2004-12-01", '\\', out, sizeof out));
  EXPECT_STREQ(out, "D:\\Photos\\2004-12-01");
  ASSERT_TRUE(JoinPath("Q:\\", "a.jpg", '\\', out, sizeof out));
  EXPECT_STREQ(out, "Q:\\a.jpg");
  ASSERT_TRUE(JoinPath("", "name", '\\', out, sizeof out));
  EXPECT_STREQ(out, "name");
  ASSERT_TRUE(JoinPath("/media/card", "DCIM", '/', out, sizeof out));
  EXPECT_STREQ(out, "/media/card/DCIM");
  // An empty name (a format that yields nothing) gives the download folder itself.
  ASSERT_TRUE(DownloadTargetPath("D:\\Photos", "", '\\', out, sizeof out));
  EXPECT_STREQ(out, "D:\\Photos\\");
  EXPECT_FALSE(JoinPath("D:\\abc", "def", '\\', out, 10));
  EXPECT_STREQ(out, "");

  const std::string folder = "D:\\" + std::string(245, 'f');  // 248 characters
  ASSERT_TRUE(DownloadTargetPath(folder.c_str(), "2004-12-01", '\\', out, sizeof out));  // 259
  EXPECT_EQ(std::string(out).size(), 259u);
  EXPECT_FALSE(DownloadTargetPath(folder.c_str(), "2004-12-011", '\\', out, sizeof out));  // 260
  EXPECT_STREQ(out, "");
  const std::string target = "D:\\" + std::string(250, 't');
  EXPECT_TRUE(DownloadCopyPath(target.c_str(), "a.jpg", '\\', out, sizeof out));   // 259
  EXPECT_FALSE(DownloadCopyPath(target.c_str(), "ab.jpg", '\\', out, sizeof out));  // 260
}

// A file system of folder names: what exists, what was created, and names that cannot be made.
struct FakeFolders {
  std::set<std::string> existing;
  std::set<std::string> refused;
  std::vector<std::string> created;
  std::vector<std::string> asked;
  DirectoryAccess access(char separator) {
    return {separator, isDirectory, createDirectory, this};
  }
  static bool isDirectory(void* user, const char* path) {
    FakeFolders* f = static_cast<FakeFolders*>(user);
    f->asked.push_back(path);
    return f->existing.count(path) > 0;
  }
  static bool createDirectory(void* user, const char* path) {
    FakeFolders* f = static_cast<FakeFolders*>(user);
    if (f->refused.count(path)) return false;
    f->created.push_back(path);
    f->existing.insert(path);
    return true;
  }
};

TEST(MakeDirectoryPath, CreatesTheMissingComponentsInOrder) {
  FakeFolders fs;
  fs.existing = {"D:\\Photos"};
  EXPECT_EQ(MakeDirectoryPath("D:\\Photos\\2004\\12-01", fs.access('\\')), 4);
  EXPECT_EQ(fs.created, (std::vector<std::string>{"D:\\Photos\\2004", "D:\\Photos\\2004\\12-01"}));
  // The drive is never looked up; a trailing separator adds no component.
  EXPECT_EQ(fs.asked.front(), "D:\\Photos");
  fs.created.clear();
  EXPECT_EQ(MakeDirectoryPath("D:\\Photos\\", fs.access('\\')), 2);
  EXPECT_TRUE(fs.created.empty());
  // A path that starts with the separator: its empty first prefix exists.
  FakeFolders posix;
  EXPECT_EQ(MakeDirectoryPath("/tmp/card", posix.access('/')), 3);
  EXPECT_EQ(posix.created, (std::vector<std::string>{"/tmp", "/tmp/card"}));
  EXPECT_EQ(MakeDirectoryPath("", posix.access('/')), 0);
}

TEST(MakeDirectoryPath, FailsWhenAFolderCannotBeMadeOrThePathIsTooLong) {
  FakeFolders fs;
  fs.refused = {"D:\\Photos\\a:b"};
  EXPECT_EQ(MakeDirectoryPath("D:\\Photos\\a:b\\c", fs.access('\\')), 0);
  EXPECT_EQ(fs.created, (std::vector<std::string>{"D:\\Photos"}));
  FakeFolders untouched;
  const std::string longPath = "D:\\" + std::string(257, 'x');  // 260 characters
  EXPECT_EQ(MakeDirectoryPath(longPath.c_str(), untouched.access('\\')), 0);
  EXPECT_TRUE(untouched.created.empty());
  EXPECT_TRUE(untouched.asked.empty());
}

TEST(MatchesScanPattern, ExtensionsInAnyCase) {
  EXPECT_TRUE(MatchesScanPattern("IMG_0001.JPG", ScanPatternJpg));
  EXPECT_TRUE(MatchesScanPattern("a.jpg", ScanPatternJpg));
  EXPECT_FALSE(MatchesScanPattern("a.jpeg", ScanPatternJpg));
  EXPECT_FALSE(MatchesScanPattern(".jpg", ScanPatternJpg));
  EXPECT_FALSE(MatchesScanPattern("a.jpg.txt", ScanPatternJpg));
  EXPECT_TRUE(MatchesScanPattern("b.JpEg", ScanPatternJpeg));
  EXPECT_FALSE(MatchesScanPattern("b.jpg", ScanPatternJpeg));
  EXPECT_TRUE(MatchesScanPattern("anything", ScanPatternAll));
}

// A card in memory: each folder lists its entries in the order given (directories end in "/").
struct FakeCard {
  std::map<std::string, std::vector<std::string>> folders;
  std::vector<std::string> images;
  std::vector<std::string> shown;
  int pumps = 0;
  int cancelAtPump = -1;  // the pump (1-based) that reports Cancel
  ImageScanAccess access() { return {'\\', list, show, add, pump, this}; }
  static void list(void* user, const char* folder, const char* pattern,
                   void (*visit)(void*, const char*, bool), void* scan) {
    FakeCard* card = static_cast<FakeCard*>(user);
    std::vector<std::string> entries = {".", ".."};
    for (const std::string& e : card->folders[folder]) entries.push_back(e);
    for (const std::string& e : entries) {
      bool directory = e == "." || e == ".." || e.back() == '/';
      std::string name = directory && e.back() == '/' ? e.substr(0, e.size() - 1) : e;
      if (MatchesScanPattern(name.c_str(), pattern)) visit(scan, name.c_str(), directory);
    }
  }
  static void show(void* user, const char* folder) { static_cast<FakeCard*>(user)->shown.push_back(folder); }
  static void add(void* user, const char* path) { static_cast<FakeCard*>(user)->images.push_back(path); }
  static bool pump(void* user) {
    FakeCard* card = static_cast<FakeCard*>(user);
    return ++card->pumps == card->cancelAtPump;
  }
};

FakeCard cameraCard() {
  FakeCard card;
  card.folders["Q:\\"] = {"DCIM/", "b.JPEG", "a.jpg", "notes.txt", "c.JPG", "odd.jpeg/"};
  card.folders["Q:\\DCIM"] = {"100CANON/", "101CANON/"};
  card.folders["Q:\\DCIM\\100CANON"] = {"IMG_0001.JPG", "IMG_0002.jpeg"};
  card.folders["Q:\\DCIM\\101CANON"] = {"IMG_0001.JPG"};
  return card;
}

TEST(ScanImageFolders, JpgThenJpegPerFolderThenSubFoldersDepthFirst) {
  FakeCard card = cameraCard();
  EXPECT_TRUE(ScanImageFolders(card.access(), "Q:\\"));
  EXPECT_EQ(card.images, (std::vector<std::string>{
                             "Q:\\a.jpg", "Q:\\c.JPG", "Q:\\b.JPEG", "Q:\\DCIM\\100CANON\\IMG_0001.JPG",
                             "Q:\\DCIM\\100CANON\\IMG_0002.jpeg", "Q:\\DCIM\\101CANON\\IMG_0001.JPG"}));
  // A folder named like an image is scanned as a folder, never taken as an image.
  EXPECT_EQ(card.shown, (std::vector<std::string>{"Q:\\", "Q:\\DCIM", "Q:\\DCIM\\100CANON", "Q:\\DCIM\\101CANON",
                                                  "Q:\\odd.jpeg"}));
}

TEST(ScanImageFolders, CancelEndsTheScanAtOnce) {
  // Pumps of the root: after *.jpg (1) and *.jpeg (2); then in DCIM (3, 4), in 100CANON (5, 6).
  FakeCard card = cameraCard();
  card.cancelAtPump = 5;
  EXPECT_FALSE(ScanImageFolders(card.access(), "Q:\\"));
  EXPECT_EQ(card.images.size(), 4u);  // the root's three and the first of 100CANON
  EXPECT_EQ(card.pumps, 5);
  FakeCard empty;
  EXPECT_TRUE(ScanImageFolders(empty.access(), "Q:\\"));
  EXPECT_TRUE(empty.images.empty());
}

TEST(ScanImageFolders, CancelAtEveryPumpStopsBeforeTheNextFolderOrImage) {
  // The pumps of the camera card in order: the root's *.jpg (1) and *.jpeg (2); DCIM's (3, 4);
  // 100CANON's (5, 6); after 100CANON in DCIM (7); 101CANON's (8, 9); after it (10); after DCIM in
  // the root (11); odd.jpeg's (12, 13); after it (14). A Cancel at pump n: n pumps, and only the
  // images and folders met before it.
  const struct {
    int cancelAt;
    size_t images, folders;
  } cases[] = {{1, 2, 1},  {2, 3, 1},  {3, 3, 2},  {4, 3, 2},  {5, 4, 3},  {6, 5, 3},  {7, 5, 3},
               {8, 6, 4},  {9, 6, 4},  {10, 6, 4}, {11, 6, 4}, {12, 6, 5}, {13, 6, 5}, {14, 6, 5}};
  for (const auto& c : cases) {
    FakeCard card = cameraCard();
    card.cancelAtPump = c.cancelAt;
    EXPECT_FALSE(ScanImageFolders(card.access(), "Q:\\")) << "cancel at " << c.cancelAt;
    EXPECT_EQ(card.pumps, c.cancelAt) << "cancel at " << c.cancelAt;
    EXPECT_EQ(card.images.size(), c.images) << "cancel at " << c.cancelAt;
    EXPECT_EQ(card.shown.size(), c.folders) << "cancel at " << c.cancelAt;
  }
  FakeCard card = cameraCard();  // without a Cancel
  EXPECT_TRUE(ScanImageFolders(card.access(), "Q:\\"));
  EXPECT_EQ(card.pumps, 14);
}

}  // namespace
