// quillmark-cli import --per-day and --keep-both end to end (native build): each photograph in the
// folder of the day it was taken (its EXIF date, else its file's local date), two cameras' same
// names both kept, identical photographs already there, and a second import that makes nothing.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "dated_photo.h"
#include "test_paths.h"

#ifndef _WIN32
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

void putFile(const std::string& path, const std::vector<unsigned char>& bytes, time_t when) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(writeFileBytes(path, bytes));
  struct utimbuf times = {when, when};
  utime(path.c_str(), &times);
}

// Every file under `root`: relative path -> bytes.
std::map<std::string, std::vector<unsigned char>> tree(const std::string& root) {
  std::map<std::string, std::vector<unsigned char>> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    files[e.path().string().substr(root.size()) + (e.is_directory() ? "/" : "")] =
        e.is_regular_file() ? readFileBytes(e.path().string()) : std::vector<unsigned char>();
  return files;
}

struct UtcScope {
  UtcScope() { setenv("TZ", "UTC", 1); }
  ~UtcScope() { unsetenv("TZ"); }
};

const time_t Jun3rd = 1086264000;  // 2004-06-03 12:00:00 UTC

// Two cameras' folders with an IMG_0001.JPG each (other bytes, one day), the first one once more
// in a third folder (the same bytes), a photograph of another day and one without EXIF.
std::string makeCard(const std::string& dir) {
  const std::string card = dir + "/card";
  putFile(card + "/DCIM/100CANON/IMG_0001.JPG", datedPhoto("2008:05:30 15:56:01", 'a'), Jun3rd);
  putFile(card + "/DCIM/101CANON/IMG_0001.JPG", datedPhoto("2008:05:30 23:59:59", 'b'), Jun3rd);
  putFile(card + "/DCIM/101CANON/IMG_0002.JPG", datedPhoto("2008:03:15 09:52:01", 'c'), Jun3rd);
  putFile(card + "/DCIM/101CANON/IMG_0003.JPG", datedPhoto("", 'd'), Jun3rd);
  putFile(card + "/DCIM/102CANON/IMG_0001.JPG", datedPhoto("2008:05:30 15:56:01", 'a'), Jun3rd);
  return card;
}

TEST(CliImportPerDay, EachPhotographInItsDaysFolderBothNamesKeptAndTwiceMakesNothingMore) {
  UtcScope utc;
  const std::string dir = scratchDir();
  const std::string card = makeCard(dir), photos = dir + "/photos";
  const auto cardBefore = tree(card);
  const std::string command = "import --per-day --keep-both " + quoted(card) + " " + quoted(photos);
  const CliRun dry = runCli("import --dry-run --per-day --keep-both " + quoted(card) + " " + quoted(photos));
  EXPECT_EQ(dry.status, 0) << dry.out;
  EXPECT_FALSE(fs::exists(photos));
  const CliRun first = runCli(command);
  ASSERT_EQ(first.status, 0) << first.out;
  const auto card1 = cardBefore.at("/DCIM/100CANON/IMG_0001.JPG"), card2 = cardBefore.at("/DCIM/101CANON/IMG_0001.JPG");
  const std::map<std::string, std::vector<unsigned char>> expected = {
      {"/2008-05-30/", {}},
      {"/2008-05-30/IMG_0001.JPG", card1},
      {"/2008-05-30/IMG_0001-1.JPG", card2},
      {"/2008-03-15/", {}},
      {"/2008-03-15/IMG_0002.JPG", cardBefore.at("/DCIM/101CANON/IMG_0002.JPG")},
      {"/2004-06-03/", {}},  // no EXIF date: the file's local date
      {"/2004-06-03/IMG_0003.JPG", cardBefore.at("/DCIM/101CANON/IMG_0003.JPG")},
  };
  EXPECT_EQ(tree(photos), expected) << first.out;
  EXPECT_NE(first.out.find("102CANON/IMG_0001.JPG: already there as " + photos + "/2008-05-30/IMG_0001.JPG"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("4 copied, 1 already there of 5 into " + photos + " (a folder for each day)"),
            std::string::npos)
      << first.out;
  // The dry run printed the same copies.
  for (const char* line : {"100CANON/IMG_0001.JPG -> ", "101CANON/IMG_0001.JPG -> ", "IMG_0003.JPG -> "}) {
    const size_t at = first.out.find(line), dryAt = dry.out.find(line);
    ASSERT_NE(dryAt, std::string::npos) << line << dry.out;
    EXPECT_EQ(first.out.substr(at, first.out.find('\n', at) - at), dry.out.substr(dryAt, dry.out.find('\n', dryAt) - dryAt));
  }
  // Twice: the same day folders, each photograph already there, nothing made.
  const CliRun second = runCli(command);
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("0 copied, 5 already there of 5"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("101CANON/IMG_0001.JPG: already there as " + photos + "/2008-05-30/IMG_0001-1.JPG"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(tree(photos), expected);
  EXPECT_EQ(tree(card), cardBefore) << "the card is only read";
}

TEST(CliImportPerDay, WithoutKeepBothTheSecondNameFailsAndWithoutPerDayOneFolderTakesAll) {
  UtcScope utc;
  const std::string dir = scratchDir();
  const std::string card = makeCard(dir);
  const CliRun byDay = runCli("import --per-day " + quoted(card) + " " + quoted(dir + "/a"));
  EXPECT_EQ(byDay.status, 1) << byDay.out;
  EXPECT_NE(byDay.out.find("101CANON/IMG_0001.JPG: Cannot write file"), std::string::npos) << byDay.out;
  EXPECT_FALSE(fs::exists(dir + "/a/2008-05-30/IMG_0001-1.JPG"));
  EXPECT_TRUE(fs::exists(dir + "/a/2008-03-15/IMG_0002.JPG"));
  // The one folder of the first photograph's file date, as before; keep-both numbers there too.
  const CliRun oneFolder = runCli("import --keep-both " + quoted(card) + " " + quoted(dir + "/b"));
  EXPECT_EQ(oneFolder.status, 0) << oneFolder.out;
  EXPECT_EQ(tree(dir + "/b").size(), 1u + 4u) << oneFolder.out;  // the folder and four photographs
  EXPECT_TRUE(fs::exists(dir + "/b/2004-06-03/IMG_0001-1.JPG")) << oneFolder.out;
}

}  // namespace
#endif
