// quillmark-cli rename and time end to end (native build): the window's new names printed and
// made, never onto an existing file, numbers that do not fit refused; times set with the offset
// of the date in a zone with summer time, shifted across a leap day, refused outside what a file
// can hold, taken from the EXIF date of original, and read-only files left read-only.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <string>
#include <vector>

#include "test_paths.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Sorted because readdir returns entries in no fixed order. The sort compares bytes, so "1000.jpg"
// comes before "998.jpg", and expected lists must be written in that order. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each file holds its own name as its content, so a test can still tell which file it was after a
// rename.
void makeFiles(const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) writeFileBytes(dir + "/" + n, std::vector<unsigned char>(n.begin(), n.end()));
}

// "001.jpg" ... for the numbers from `first` to `last`.
std::vector<std::string> numbered(int first, int last) {
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.jpg", n);
    names.push_back(name);
  }
  return names;
}

// Every path gets a leading space and single quotes, so the result can be appended straight to a
// command. A path that itself contains a single quote would break the quoting.
std::string files(const std::string& dir, const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += " '" + dir + "/" + n + "'";
  return s;
}

// A file that cannot be read gives 0, which matches none of the times expected below.
time_t modified(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void setModified(const std::string& path, time_t when) {
  struct utimbuf t = {when, when};
  utime(path.c_str(), &t);
}

TEST(CliRename, EveryRuleGivesTheWindowsNames) {
  const std::string dir = scratchDir();
  const struct {
    const char* rule;
    std::vector<std::string> before, after;
  } cases[] = {
      {"lower", {"IMG_0001.JPG", "a.b.JPEG"}, {"IMG_0001.jpg", "a.b.jpeg"}},
      {"upper", {"IMG_0001.jpg", "a.b.jpeg"}, {"IMG_0001.JPG", "a.b.JPEG"}},
      {"number 1", {"c.jpg", "A.jpg", "b.JPEG"}, {"001.jpg", "002.JPEG", "003.jpg"}},
      {"number 998", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, {"1000.jpg", "1001.jpg", "1002.jpg", "998.jpg", "999.jpg"}},
      {"prefix 2005_", {"a.jpg"}, {"2005_a.jpg"}},
      {"suffix _s", {"a.b.jpg"}, {"a.b_s.jpg"}},
      {"strip-first 4", {"IMG_0001.jpg"}, {"0001.jpg"}},
      {"strip-last 5", {"IMG_0001.jpg"}, {"IMG.jpg"}},
      {"strip-first 4294967295", {"IMG_0001.jpg"}, {".jpg"}},
  };
  for (const auto& c : cases) {
    // The reference c points into the array, so the pointer difference is the case's index. A
    // folder per case keeps one rule's results out of the next rule's listing.
    const std::string sub = dir + "/" + std::to_string(&c - cases);
    mkdir(sub.c_str(), 0755);
    makeFiles(sub, c.before);
    CliRun run = runCli(std::string("rename ") + c.rule + files(sub, c.before));
    EXPECT_EQ(run.status, 0) << c.rule << ": " << run.out;
    EXPECT_EQ(namesIn(sub), c.after) << c.rule;
    EXPECT_NE(run.out.find(" -> " + sub + "/"), std::string::npos) << run.out;
  }
}

TEST(CliRename, NeverReplacesAFileAndRefusesNumbersThatDoNotFit) {
  const std::string dir = scratchDir();
  makeFiles(dir, {"a.jpg", "x_a.jpg", "b.jpg"});
  CliRun run = runCli("rename prefix x_" + files(dir, {"a.jpg", "b.jpg"}), true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(dir + "/x_a.jpg: the new name of " + dir + "/a.jpg is an existing file"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no file was renamed"), std::string::npos) << run.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.jpg", "b.jpg", "x_a.jpg"})) << "nothing renamed, b.jpg neither";
  const std::vector<unsigned char> kept = readFileBytes(dir + "/x_a.jpg");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "x_a.jpg");  // the existing file's own content

  // A file whose number does not fit keeps its name; the others are renamed.
  run = runCli("rename number 2147483647" + files(dir, {"a.jpg", "x_a.jpg"}));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("larger than 2147483647"), std::string::npos) << run.out;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"2147483647.jpg", "b.jpg", "x_a.jpg"}));

  EXPECT_EQ(runCli("rename number -1" + files(dir, {"b.jpg"})).status, 2);
  EXPECT_EQ(runCli("rename strip-last 4294967296" + files(dir, {"b.jpg"})).status, 2);
  EXPECT_EQ(runCli("rename sideways" + files(dir, {"b.jpg"})).status, 2);
  EXPECT_EQ(runCli("rename lower '" + dir + "/missing.JPG'").status, 1);
}

// Only regular files are renamed or timed: a pipe and a device node are refused the way every
// writer refuses them, and stay as they were; a folder stands for its JPEG files (none here) and
// keeps its own name and time; the regular file beside them is still done.
TEST(CliRenameAndTime, RefusePipesAndDevicesAndLeaveFoldersAsTheyAre) {
  const std::string dir = scratchDir();
  makeFiles(dir, {"a.jpg"});
  mkdir((dir + "/folder.jpg").c_str(), 0755);
  setModified(dir + "/folder.jpg", 1000000000);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  std::vector<std::pair<std::string, std::string>> refused = {{"pipe", "The path names a device or a pipe, not a file"}};
  if (mknod((dir + "/device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)  // a null device (root only)
    refused.push_back({"device", "The path names a device or a pipe, not a file"});
  else
    std::printf("[ note ] no device node can be made here: only the folder and the pipe are tried\n");
  for (const auto& r : refused) setModified(dir + "/" + r.first, 1000000000);
  setModified(dir + "/a.jpg", 1000000000);
  std::string list = " '" + dir + "/folder.jpg'";
  for (const auto& r : refused) list += " '" + dir + "/" + r.first + "'";
  const std::vector<std::string> before = namesIn(dir);
  CliRun run = runCli("rename prefix x_" + list + files(dir, {"a.jpg"}));
  EXPECT_EQ(run.status, 1) << run.out;
  for (const auto& r : refused)
    EXPECT_NE(run.out.find(dir + "/" + r.first + ": " + r.second + "; it keeps its name"), std::string::npos) << run.out;
  std::vector<std::string> after = before;
  std::replace(after.begin(), after.end(), std::string("a.jpg"), std::string("x_a.jpg"));
  std::sort(after.begin(), after.end());
  EXPECT_EQ(namesIn(dir), after);
  run = runCli("time set \"2001-01-01 00:00:00\"" + list + files(dir, {"x_a.jpg"}));
  EXPECT_EQ(run.status, 1) << run.out;
  for (const auto& r : refused) {
    EXPECT_NE(run.out.find(dir + "/" + r.first + ": " + r.second + "; it keeps its time"), std::string::npos) << run.out;
    EXPECT_EQ(modified(dir + "/" + r.first), 1000000000) << r.first;
  }
  EXPECT_NE(modified(dir + "/x_a.jpg"), 1000000000);
  EXPECT_EQ(modified(dir + "/folder.jpg"), 1000000000);
}

TEST(CliRename, ABatchIsPlannedFirstAndDoneWholeOrNotAtAll) {
  const std::string dir = scratchDir();
  const std::vector<std::string> twelve = numbered(1, 12);
  const struct {
    const char* rule;
    std::vector<std::string> before, others;  // others: files of the folder not named
    std::vector<std::string> after;           // empty: the folder as it was (a clash)
    int status;
    const char* says;
  } cases[] = {
      {"number 2", twelve, {}, numbered(2, 13), 0, nullptr},  // each new name but the last is one of the set
      {"number 0", twelve, {}, numbered(0, 11), 0, nullptr},
      {"prefix 0", {"01.jpg", "1.jpg"}, {}, {"001.jpg", "01.jpg"}, 0, nullptr},  // 1 takes 01's name, 01 moves on
      {"strip-first 1", {"xa.jpg", "ya.jpg"}, {}, {}, 1, "a.jpg: the new name of "},  // two files, one name
      {"number 2", twelve, {"013.jpg"}, {}, 1, "013.jpg: the new name of "},          // one outside the set
      {"strip-first 1", {"xa.jpg"}, {"a.jpg"}, {}, 1, "is an existing file"},
      {"prefix x", {"a.jpg", "xa.jpg"}, {}, {"xa.jpg", "xxa.jpg"}, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string sub = dir + "/" + std::to_string(&c - cases);
    mkdir(sub.c_str(), 0755);
    makeFiles(sub, c.before);
    makeFiles(sub, c.others);
    std::vector<std::string> all = c.before;
    all.insert(all.end(), c.others.begin(), c.others.end());
    std::sort(all.begin(), all.end());
    // The dry run prints the same plan and changes nothing.
    CliRun dry = runCli(std::string("rename --dry-run ") + c.rule + files(sub, c.before), true);
    EXPECT_EQ(dry.status, c.status) << dry.err;
    EXPECT_EQ(namesIn(sub), all);
    CliRun run = runCli(std::string("rename ") + c.rule + files(sub, c.before), true);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(dry.out, run.out) << "the dry run prints the plan";
    if (c.says) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("no file was renamed"), std::string::npos) << run.err;
    }
    std::vector<std::string> want = c.after.empty() ? all : c.after;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(namesIn(sub), want);
    if (c.status == 0) {
      EXPECT_NE(run.out.find(sub + "/" + c.before[0] + " -> "), std::string::npos) << run.out;
      for (const std::string& name : namesIn(sub)) {  // every file's content went with it: no trace of a swap
        const std::vector<unsigned char> bytes = readFileBytes(sub + "/" + name);
        EXPECT_NE(std::find(c.before.begin(), c.before.end(), std::string(bytes.begin(), bytes.end())), c.before.end())
            << name;
      }
    }
  }
  // The content moved with the name: 001.jpg's bytes are now 002.jpg's.
  const std::vector<unsigned char> first = readFileBytes(dir + "/0/002.jpg");
  EXPECT_EQ(std::string(first.begin(), first.end()), "001.jpg");
}

TEST(CliRename, AFailurePartWayPutsTheNamesBack) {
  const std::string dir = scratchDir();
  const std::string longName = std::string(250, 'n') + ".jpg";  // with a prefix of 2 past the 255 bytes of a name
  makeFiles(dir, {"a.jpg", "b.jpg", longName});
  CliRun run = runCli("rename prefix x_" + files(dir, {"a.jpg", "b.jpg", longName}), true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot rename " + dir + "/" + longName), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the names already changed were put back"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "nothing is reported as renamed";
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.jpg", "b.jpg", longName}));
  // Through temporary names too (renumbering onto the set's own names): the long name's
  // temporary name is too long, after two files have taken theirs.
  makeFiles(dir, {"001.jpg", "002.jpg"});
  run = runCli("rename number 2" + files(dir, {"001.jpg", "002.jpg", longName}), true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("the names already changed were put back"), std::string::npos) << run.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"001.jpg", "002.jpg", "a.jpg", "b.jpg", longName}));
  const std::vector<unsigned char> bytes = readFileBytes(dir + "/001.jpg");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "001.jpg");
}

TEST(CliRename, ANewNameThatIsNoNameInItsFolderMovesNothing) {
  const std::string dir = scratchDir(), q = dir + "/q";
  mkdir(q.c_str(), 0755);
  makeFiles(q, {"003.jpg", "COM1x", "nu.jpg", "readme"});
  const struct {
    std::string rule;
    const char* file;
  } cases[] = {
      {"prefix ../", "003.jpg"},  {"prefix 'sub\\'", "003.jpg"}, {"suffix /..", "003.jpg"},
      {"prefix 'a:'", "003.jpg"}, {"prefix '\"'", "003.jpg"},     {"prefix 'x?'", "003.jpg"},
      {"prefix '*'", "003.jpg"},  {"prefix '<'", "003.jpg"},      {"suffix l", "nu.jpg"},  // nul.jpg
      {"strip-last 1", "COM1x"},  {"suffix .", "readme"},         {"suffix ' '", "readme"},
  };
  for (const auto& c : cases) {
    CliRun run = runCli("rename " + c.rule + " '" + q + "/" + c.file + "'", true);
    EXPECT_EQ(run.status, 1) << c.rule << ": " << run.err;
    EXPECT_NE(run.err.find(q + "/" + c.file + ": The new name is not a file name in the file's own folder"), std::string::npos)
        << c.rule << ": " << run.err;
    EXPECT_EQ(namesIn(q), (std::vector<std::string>{"003.jpg", "COM1x", "nu.jpg", "readme"})) << c.rule;
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"q"})) << c.rule << ": nothing moved into the parent";
  }
}

class CliTime : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so TearDown removes the zone again before later
  // tests run.
  void SetUp() override { setenv("TZ", "Europe/Ljubljana", 1); }
  void TearDown() override { unsetenv("TZ"); }
};

TEST_F(CliTime, SetUsesTheOffsetOfTheDateAndShiftCountsTheCalendar) {
  const std::string dir = scratchDir();
  makeFiles(dir, {"a.jpg", "b.jpg"});
  const std::string a = dir + "/a.jpg", b = dir + "/b.jpg";
  chmod(b.c_str(), 0444);
  const time_t before = modified(a);
  CliRun run = runCli("time --dry-run set '2005-06-01 14:00:00'" + files(dir, {"a.jpg", "b.jpg"}));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("-> 2005-06-01 12:00:00 UTC"), std::string::npos) << run.out;
  EXPECT_EQ(modified(a), before) << "the dry run sets no time";
  const std::string planned = run.out;
  run = runCli("time set '2005-06-01 14:00:00'" + files(dir, {"a.jpg", "b.jpg"}));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, planned);
  EXPECT_EQ(modified(a), 1117627200);  // 2005-06-01 12:00:00 UTC: summer time in June
  EXPECT_EQ(modified(b), 1117627200);
  struct stat st;
  stat(b.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u);  // still read-only
  EXPECT_NE(run.out.find("-> 2005-06-01 12:00:00 UTC"), std::string::npos) << run.out;
  EXPECT_EQ(runCli("time set '2005-01-15 14:00:00' '" + a + "'").status, 0);
  EXPECT_EQ(modified(a), 1105794000);  // 13:00 UTC in winter

  setModified(a, 1078101000);  // 2004-03-01 00:30:00 UTC
  run = runCli("time shift 0 0 -1 0 0 0 '" + a + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(modified(a), 1078014600);  // 2004-02-29 00:30:00
  run = runCli("time shift 1 0 0 0 0 0 '" + a + "'");
  EXPECT_EQ(modified(a), 1109637000);  // 2005-03-01 00:30:00: 29 February plus a year

  run = runCli("time shift -500 0 0 0 0 0 '" + a + "'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("outside the years 1601 to 30827"), std::string::npos) << run.out;
  EXPECT_EQ(modified(a), 1109637000);
  EXPECT_EQ(runCli("time shift 0 0 x 0 0 0 '" + a + "'").status, 2);
  EXPECT_EQ(runCli("time set '2005-02-29 10:00:00' '" + a + "'").status, 2);
  EXPECT_EQ(runCli("time now '" + dir + "/missing.jpg'").status, 1);
  run = runCli("time now '" + a + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_GT(modified(a), 1700000000);
}

TEST_F(CliTime, ExifTakesTheDateOfOriginalAndLeavesFilesWithoutIt) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir();
  const std::string photo = dir + "/photo.jpg", plain = dir + "/plain.jpg";
  ASSERT_TRUE(writeFileBytes(photo, readFileBytes(corpusFile("Canon_40D.jpg"))));
  // Only the start and end markers of a JPEG, with no segment between them that could carry EXIF
  // data.
  ASSERT_TRUE(writeFileBytes(plain, {0xFF, 0xD8, 0xFF, 0xD9}));
  setModified(plain, 1000000000);
  CliRun run = runCli("time exif '" + photo + "' '" + plain + "'");
  // The photo gets its date although the command reports failure for the plain file.
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(modified(photo), 1212155761);  // 2008:05:30 15:56:01 in Ljubljana's summer time
  EXPECT_NE(run.out.find("plain.jpg: no EXIF date of original"), std::string::npos) << run.out;
  EXPECT_EQ(modified(plain), 1000000000);
}

// A file system that cannot hold the time asked for stores another one: read back, that is a
// failure naming both times, and the file keeps its time. ext2 with 128-byte inodes, as older
// cards and disks have it, holds 1901-12-13 to 2038-01-19; an image of it is mounted for the test.
TEST_F(CliTime, ATimeTheFileSystemCannotHoldIsAFailureNamingBothTimes) {
  const std::string dir = scratchDir(), image = dir + "/ext2.img", disk = dir + "/disk";
  mkdir(disk.c_str(), 0755);
  const std::string make = "truncate -s 2M '" + image + "' && mkfs.ext2 -q -F -I 128 '" + image +
                           "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + disk + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "cannot make and mount an ext2 image here (mkfs.ext2, loop mount as root)";
  makeFiles(disk, {"a.jpg"});
  setModified(disk + "/a.jpg", 1000000000);
  const struct {
    const char* time;
    const char* stored;  // what the file system keeps of it
  } cases[] = {{"2100-01-01 00:00:00", "2038-01-19 03:14:07"}, {"1850-06-01 00:00:00", "1901-12-13 20:45:52"}};
  for (const auto& c : cases) {
    CliRun run = runCli(std::string("time set \"") + c.time + "\"" + files(disk, {"a.jpg"}));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("a.jpg: the file system cannot hold "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("(it stored ") + c.stored + " UTC); the file keeps its time"), std::string::npos)
        << run.out;
    EXPECT_EQ(modified(disk + "/a.jpg"), 1000000000) << c.time;
  }
  CliRun run = runCli("time set \"2030-01-01 00:00:00\"" + files(disk, {"a.jpg"}));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("-> 2029-12-31 23:00:00 UTC"), std::string::npos) << run.out;
  std::system(("umount '" + disk + "'").c_str());
}

}  // namespace
#endif
