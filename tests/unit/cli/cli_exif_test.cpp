// quillmark-cli exif end to end (native build): the location removed in place or to -o OUTPUT,
// the dates shifted and set with and without --file-time, --dry-run changing nothing, a file
// that cannot change reported while the others are done, and the arguments it refuses.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "command_run.h"
#include "reference_tools.h"
#include "test_paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A writable copy of a corpus photograph, its modification time set to `when`.
std::string copyOf(const std::string& relative, const std::string& path, time_t when = 1000000000) {
  std::filesystem::copy_file(corpusFile(relative), path, std::filesystem::copy_options::overwrite_existing);
  // The copy can take over read-only permissions from the corpus, and the in-place commands need a
  // file they can write.
  chmod(path.c_str(), 0644);
  // Set last, since writing the copy would renew the time. The old default makes an unwanted
  // rewrite show up as a changed time.
  struct utimbuf t = {when, when};
  utime(path.c_str(), &t);
  return path;
}

time_t modified(const std::string& path) {
  struct stat st;
  // 0 for a file that cannot be read, which matches none of the times the tests expect.
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The three -s options leave the bare values, one to a line, so an empty result means that no such
// tag was found. The tags go in unquoted so that one string can hold several options.
std::string exiftool(const std::string& tags, const std::string& path) {
  return runCommand("exiftool -s -s -s " + tags + " " + shellQuoted(path)).out;
}

class CliExif : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the tests can rely on the corpus, exiftool
  // and a fresh folder.
  void SetUp() override {
    QM_REQUIRE_CORPUS();
    if (!toolAvailable("exiftool")) GTEST_SKIP() << "exiftool is the oracle of these tests";
    dir = scratchDir();
  }
  std::string dir;
};

TEST_F(CliExif, StripGpsRemovesTheLocationOnceAndKeepsTheTime) {
  const std::string a = copyOf("gps/DSCN0010.jpg", dir + "/a.jpg"), b = copyOf("Canon_40D.jpg", dir + "/b.jpg");
  const std::vector<unsigned char> before = readFileBytes(a);
  // The plan runs first, while there is still a location to remove; on a stripped file unchanged
  // bytes would prove nothing.
  CliRun plan = runCli("exif strip-gps --dry-run '" + a + "'");
  EXPECT_EQ(0, plan.status) << plan.out;
  EXPECT_EQ(before, readFileBytes(a));
  CliRun r = runCli("exif strip-gps '" + a + "' '" + b + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(a + ": location removed\n" + b + ": location removed\n", r.out);
  for (const std::string& f : {a, b}) {
    EXPECT_EQ("", exiftool("-GPS:all -XMP-exif:GPS*", f)) << f;
    EXPECT_EQ(1000000000, modified(f));
  }
  const std::vector<unsigned char> stripped = readFileBytes(a);
  // Nothing left to remove counts as success, and the file is not altered again.
  r = runCli("exif strip-gps '" + a + "'");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(a + ": The photograph holds no location\n", r.out);
  EXPECT_EQ(stripped, readFileBytes(a));
}

TEST_F(CliExif, AnOutputIsWrittenOnceAndNeverOverTheSource) {
  const std::string a = copyOf("gps/DSCN0010.jpg", dir + "/a.jpg"), out = dir + "/out.jpg";
  const std::vector<unsigned char> before = readFileBytes(a);
  CliRun r = runCli("exif strip-gps -o '" + out + "' '" + a + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(before, readFileBytes(a));
  EXPECT_EQ("", exiftool("-GPS:all", out));
  EXPECT_NE("", exiftool("-GPS:all", a));
  // The source still holds its location, so if this run had replaced the output, the GPS tags
  // would be back in it.
  r = runCli("exif shift +1:00 -o '" + out + "' '" + a + "'");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.out.find("--force")) << r.out;
  EXPECT_EQ("", exiftool("-GPS:all", out));  // still the first output
  r = runCli("exif shift +1:00 --force -o '" + out + "' '" + a + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ("2008:10:22 17:28:39\n", exiftool("-DateTimeOriginal", out));
  // Naming the source as its own output is refused with status 1, and its bytes must stay as they
  // were.
  r = runCli("exif strip-gps -o '" + a + "' '" + a + "'");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(before, readFileBytes(a));
}

TEST_F(CliExif, ShiftAndSetChangeTheThreeDatesAndOnAskingTheFileTime) {
  // The commands inherit this zone. --file-time turns the written date into a file time by local
  // time, so the number expected below holds for UTC only.
  setenv("TZ", "UTC", 1);
  const std::string a = copyOf("Canon_40D.jpg", dir + "/a.jpg");
  CliRun r = runCli("exif shift -0:30:15 '" + a + "'");
  ASSERT_EQ(0, r.status) << r.out;
  // The two shifts add up to two days and one hour: 2008:05:30 15:56:01 goes back to 15:25:46,
  // then on to 2008:06:01 16:56:01. ModifyDate moves by the same amount from its own value, so it
  // stays different from the other two.
  r = runCli("exif shift \"+2 1:30:15\" '" + a + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(a + ": 2008:06:01 16:56:01\n", r.out);
  EXPECT_EQ("2008:06:01 16:56:01\n2008:06:01 16:56:01\n2008:08:02 11:38:11\n",
            exiftool("-DateTimeOriginal -CreateDate -ModifyDate", a));
  // Without --file-time the file keeps its time although its bytes were rewritten.
  EXPECT_EQ(1000000000, modified(a));
  r = runCli("exif set --file-time '2011:03:04 05:06:07' '" + a + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ("2011:03:04 05:06:07\n2011:03:04 05:06:07\n2011:03:04 05:06:07\n",
            exiftool("-DateTimeOriginal -CreateDate -ModifyDate", a));
  EXPECT_EQ(1299215167, modified(a));  // 2011-03-04 05:06:07 UTC
  const std::vector<unsigned char> set = readFileBytes(a);
  // Both the dates and the file time would move here, so bytes and time are each checked against
  // the state after set.
  r = runCli("exif shift --dry-run --file-time -1:00 '" + a + "'");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(set, readFileBytes(a));
  EXPECT_EQ(1299215167, modified(a));
  unsetenv("TZ");
}

TEST_F(CliExif, AFileThatCannotChangeIsReportedAndTheOthersAreDone) {
  const std::string late = copyOf("Canon_40D.jpg", dir + "/late.jpg"), plain = copyOf("Nikon_D70.jpg", dir + "/plain.jpg");
  // One hour past 23:30 on the last day of 9999 needs a five-digit year, which an EXIF date cannot
  // hold.
  ASSERT_EQ(0, runCommand("exiftool -q -overwrite_original -DateTimeOriginal='9999:12:31 23:30:00' " + shellQuoted(late)).status);
  const std::vector<unsigned char> before = readFileBytes(late);
  // The failing file comes first, so a result for the second shows that the run went on. The
  // output and error streams are checked apart.
  CliRun r = runCli("exif shift +1:00 '" + late + "' '" + plain + "'", true);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(before, readFileBytes(late));
  EXPECT_NE(std::string::npos, r.err.find(late + ": An EXIF date is not a valid date")) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(plain + ": ")) << r.out;
  // Having EXIF is not enough: set changes dates that exist and adds none, so this file fails with
  // status 1.
  const std::string undated = copyOf("orientation/landscape_1.jpg", dir + "/undated.jpg");  // EXIF, no dates
  r = runCli("exif set '2011:03:04 05:06:07' '" + undated + "'", true);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find(undated + ": The photograph holds no EXIF date to change")) << r.err;
}

TEST_F(CliExif, RefusesBadArguments) {
  const std::string a = copyOf("Canon_40D.jpg", dir + "/a.jpg");
  const std::vector<unsigned char> before = readFileBytes(a);
  // In order: no action, an unknown one, a shift without minutes, 60 minutes, no file, a 30th of
  // February, dashes in the date, --file-time where no date is set, one output for two files, and
  // -o without its value.
  for (const std::string& args : std::vector<std::string>{"", "rotate '" + a + "'", "shift 1 '" + a + "'", "shift 1:60 '" + a + "'",
                                  "shift +1:00", "set '2010:02:30 10:00:00' '" + a + "'", "set '2010-02-03 10:00:00' '" + a + "'",
                                  "strip-gps --file-time '" + a + "'", "strip-gps -o x.jpg '" + a + "' '" + a + "'",
                                  "strip-gps -o"}) {
    CliRun r = runCli("exif " + args);
    EXPECT_EQ(2, r.status) << args << ": " << r.out;
  }
  // Checked after the whole list, so one comparison shows that no refused command wrote to the
  // photograph.
  EXPECT_EQ(before, readFileBytes(a));
  CliRun help = runCli("exif --help");
  EXPECT_EQ(0, help.status);
  for (const char* word : {"strip-gps", "shift", "set", "-o OUTPUT", "--force", "--file-time", "--dry-run", "--lang", "XMP"})
    EXPECT_NE(std::string::npos, help.out.find(word)) << word;
}

}  // namespace
#endif
