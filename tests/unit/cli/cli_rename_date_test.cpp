// quillmark-cli rename date end to end (native build): a folder of the corpus's photographs and
// of photographs made with exiftool gets the names that exiftool's dates predict (DateTimeOriginal,
// else CreateDate, else the file's modification time), one second numbered in the order of the
// old names, a name held by a file outside the set passed over, and no photograph lost.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "test_paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"

namespace {
namespace fs = std::filesystem;

struct ZoneScope {  // the time zone of the commands run while the record lives
  explicit ZoneScope(const char* zone) { setenv("TZ", zone, 1); }
  ~ZoneScope() { unsetenv("TZ"); }
};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Every file of the folder: name -> bytes.
std::map<std::string, std::vector<unsigned char>> contents(const std::string& folder) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = readFileBytes(e.path().string());
  return files;
}
std::multiset<std::vector<unsigned char>> byteSet(const std::map<std::string, std::vector<unsigned char>>& files) {
  std::multiset<std::vector<unsigned char>> set;
  for (const auto& f : files) set.insert(f.second);
  return set;
}

bool exiftool(const std::string& arguments) {
  return runShell("exiftool -q -q -overwrite_original " + arguments + " >/dev/null 2>&1").status == 0;
}

// Replaces `from` by `to` (as long) everywhere in the file: a date exiftool would not write.
void patchText(const std::string& path, const std::string& from, const std::string& to) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, from.size(), to);
  ASSERT_TRUE(writeFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

void setModified(const std::string& path, time_t when) {
  struct utimbuf t = {when, when};
  utime(path.c_str(), &t);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(CliRenameDate, GivesTheNamesExiftoolsDatesPredictAndLosesNothing) {
  QM_REQUIRE_CORPUS();
  if (runShell("exiftool -ver 2>/dev/null").out.empty()) GTEST_SKIP() << "exiftool not installed";
  ZoneScope utc("UTC");
  const std::string folder = scratchDir();
  // The corpus, flattened: "exif-org/canon-ixus.jpg" becomes "exif-org_canon-ixus.jpg".
  const std::string corpus = corpusDir();
  time_t fileTime = 1300000000;  // 2011-03-13 07:06:40 UTC, a minute apart, for those without a date
  for (const std::string& path : corpusJpegFiles()) {
    std::string name = path.substr(corpus.size() + 1);
    std::replace(name.begin(), name.end(), '/', '_');
    fs::copy_file(path, folder + "/" + name);
    fs::permissions(folder + "/" + name, fs::perms::owner_write, fs::perm_options::add);
    setModified(folder + "/" + name, fileTime += 60);
  }
  // Made photographs: two of one second with other bytes, one with only CreateDate, one whose
  // original date is all zero, one without EXIF; and a file outside the set holding a name.
  const std::string base = corpusFile("Canon_40D.jpg");
  for (const char* name : {"made_b.jpg", "made_a.JPG", "made_digitized.jpg", "made_zero.jpg", "made_none.jpg"}) {
    fs::copy_file(base, folder + "/" + name);
    fs::permissions(folder + "/" + name, fs::perms::owner_write, fs::perm_options::add);
  }
  ASSERT_TRUE(exiftool("'-DateTimeOriginal=2020:02:02 10:00:00' -Comment=b " + quoted(folder + "/made_b.jpg")));
  ASSERT_TRUE(exiftool("'-DateTimeOriginal=2020:02:02 10:00:00' -Comment=a " + quoted(folder + "/made_a.JPG")));
  ASSERT_TRUE(exiftool("-DateTimeOriginal= '-CreateDate=2019:01:01 01:01:01' " + quoted(folder + "/made_digitized.jpg")));
  ASSERT_TRUE(exiftool("'-DateTimeOriginal=1999:09:09 09:09:09' '-CreateDate=2018:08:08 08:08:08' " +
                       quoted(folder + "/made_zero.jpg")));
  patchText(folder + "/made_zero.jpg", "1999:09:09 09:09:09", "0000:00:00 00:00:00");
  ASSERT_TRUE(exiftool("-all= " + quoted(folder + "/made_none.jpg")));
  setModified(folder + "/made_none.jpg", 1321009871);  // 2011-11-11 11:11:11 UTC
  std::vector<std::string> targets;
  for (const auto& f : contents(folder)) targets.push_back(f.first);
  const std::string outside = folder + "/2020-02-02_100000.JPG";  // not among the FILEs
  ASSERT_TRUE(writeFileBytes(outside, {'x'}));

  // exiftool's prediction: the first of its three dates that is a date, as the new name.
  std::string command = "exiftool -T -f -FileName -EXIF:DateTimeOriginal -EXIF:CreateDate -FileModifyDate "
                        "-d %Y-%m-%d_%H%M%S";
  for (const std::string& t : targets) command += " " + quoted(folder + "/" + t);
  std::istringstream table(runShell(command + " 2>/dev/null").out);
  const std::regex dated("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}");
  std::map<std::string, std::vector<std::string>> byName;  // predicted bare name -> old names
  std::map<std::string, bool> byFileTime;
  std::string line;
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    for (std::string cell; std::getline(cellStream, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u) << line;
    const int which = std::regex_match(cells[1], dated) && cells[1].substr(0, 4) != "0000" ? 1
                      : std::regex_match(cells[2], dated)                                   ? 2
                                                                                            : 3;
    const std::string extension = cells[0].substr(cells[0].rfind('.'));
    byName[lower(cells[which] + extension)].push_back(cells[0]);
    byFileTime[cells[0]] = which == 3;
  }
  ASSERT_EQ(byName.size() + 1, targets.size()) << "the two made photographs of one second share a name";
  std::map<std::string, std::string> expected;  // old name -> new name
  for (auto& group : byName) {
    std::sort(group.second.begin(), group.second.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    int number = 0;
    for (const std::string& old : group.second) {
      const std::string extension = old.substr(old.rfind('.'));
      const std::string stem = group.first.substr(0, group.first.size() - extension.size());
      std::string name;
      do {
        name = number == 0 ? stem + extension : stem + "-" + std::to_string(number) + extension;
        ++number;
      } while (fs::exists(folder + "/" + name) && std::find(targets.begin(), targets.end(), name) == targets.end());
      expected[old] = name;
    }
  }
  EXPECT_EQ(expected["made_a.JPG"], "2020-02-02_100000-1.JPG");  // the outside file keeps the bare name
  EXPECT_EQ(expected["made_b.jpg"], "2020-02-02_100000-2.jpg");
  EXPECT_EQ(expected["made_digitized.jpg"], "2019-01-01_010101.jpg");
  EXPECT_EQ(expected["made_zero.jpg"], "2018-08-08_080808.jpg");
  EXPECT_EQ(expected["made_none.jpg"], "2011-11-11_111111.jpg");

  const auto before = contents(folder);
  std::string files;
  for (const std::string& t : targets) files += " " + quoted(folder + "/" + t);
  const CliRun dry = runCli("rename --dry-run date %4y-%2m-%2d_%2h%2i%2s" + files);
  ASSERT_EQ(dry.status, 0) << dry.out;
  EXPECT_EQ(contents(folder), before) << "a dry run moves nothing";
  const CliRun run = runCli("rename date %4y-%2m-%2d_%2h%2i%2s" + files);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, dry.out) << "the dry run prints the plan that is carried out";
  const auto after = contents(folder);
  EXPECT_EQ(byteSet(after), byteSet(before)) << "every photograph is there once, byte for byte";
  EXPECT_EQ(after.at("2020-02-02_100000.JPG"), std::vector<unsigned char>{'x'});
  for (const auto& e : expected) {
    EXPECT_EQ(after.count(e.second), 1u) << e.first << " should be " << e.second << "\n" << run.out;
    EXPECT_EQ(after.count(e.second) ? after.at(e.second) : std::vector<unsigned char>(), before.at(e.first)) << e.first;
    const std::string lineStart = folder + "/" + e.first + (e.first == e.second ? ": unchanged" : " -> " + folder + "/" + e.second);
    const size_t at = run.out.find(lineStart);
    ASSERT_NE(at, std::string::npos) << lineStart << "\n" << run.out;
    const std::string printed = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_EQ(printed.find("modification time") != std::string::npos, byFileTime[e.first]) << printed;
  }
}

TEST(CliRenameDate, NamesThatCannotBeMadeOrClashMoveNothing) {
  ZoneScope utc("UTC");
  const std::string folder = scratchDir();
  for (const char* name : {"a.jpg", "b.jpg"}) {
    ASSERT_TRUE(writeFileBytes(folder + "/" + name, {0xFF, 0xD8, 0xFF, 0xD9}));
    setModified(folder + "/" + name, 1321009871);
  }
  const auto before = contents(folder);
  // A separator or a character Windows forbids makes no name in the file's own folder.
  for (const char* format : {"%4y/%2m", "%2h:%2i"}) {
    const CliRun run = runCli(std::string("rename date ") + format + " " + quoted(folder + "/a.jpg"), true);
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_NE(run.err.find("a.jpg"), std::string::npos) << run.err;
    EXPECT_EQ(contents(folder), before) << format;
  }
  const CliRun empty = runCli("rename date %q " + quoted(folder + "/a.jpg"), true);
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("a.jpg: The name format gives no name for this file"), std::string::npos) << empty.err;
  EXPECT_EQ(contents(folder), before);
  // Numbered names never need a file to move onto another: both files of one second move.
  const CliRun both = runCli("rename date day%2d " + quoted(folder + "/b.jpg") + " " + quoted(folder + "/a.jpg"));
  EXPECT_EQ(both.status, 0) << both.out;
  EXPECT_EQ(contents(folder).at("day11.jpg"), before.at("a.jpg"));
  EXPECT_EQ(contents(folder).at("day11-1.jpg"), before.at("b.jpg"));
}

}  // namespace
#endif
