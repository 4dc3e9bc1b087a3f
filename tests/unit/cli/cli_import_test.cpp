// quillmark-cli import end to end (native build): a card of nested folders lands in the folder
// named after its first image's local date (zones ahead of and behind universal time), the card stays byte for byte and time for time,
// existing files are never replaced, and a full destination leaves no partial copy behind.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "test_paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

time_t modificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

std::vector<unsigned char> fileOf(char fill, size_t size) {
  std::vector<unsigned char> bytes(size, static_cast<unsigned char>(fill));
  bytes[0] = 0xFF;  // looks like the start of a JPEG file; the download never reads it
  bytes[1] = 0xD8;
  return bytes;
}

// Writes a card file and gives it modification time `when` (seconds since 1970, UTC).
void putFile(const std::string& path, const std::vector<unsigned char>& bytes, time_t when) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(writeFileBytes(path, bytes));
  struct utimbuf times = {when, when};
  utime(path.c_str(), &times);
}

// Every file under `root`: relative path -> bytes and modification time.
struct Snapshot {
  std::map<std::string, std::pair<std::vector<unsigned char>, time_t>> files;
  bool operator==(const Snapshot& o) const { return files == o.files; }
};
Snapshot snapshot(const std::string& root) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string p = e.path().string();
    s.files[p.substr(root.size())] = {readFileBytes(p), modificationTime(p)};
  }
  return s;
}

const time_t Dec1st0030 = 1101861000;  // 2004-12-01 00:30:00 UTC
const time_t Jun3rd = 1086264000;       // 2004-06-03 12:00:00 UTC

// The card of the tests: ".jpg" and ".JPEG" files in nested folders, a name used twice, a file
// that is no photograph. The first image in scan order is card/a.jpg.
void makeCard(const std::string& card) {
  putFile(card + "/a.jpg", fileOf('a', 3000), Dec1st0030);
  putFile(card + "/b.JPEG", fileOf('b', 2000), Jun3rd);
  putFile(card + "/notes.txt", fileOf('n', 10), Jun3rd);
  putFile(card + "/DCIM/100CAM/IMG_0001.JPG", fileOf('1', 5000), Jun3rd);
  putFile(card + "/DCIM/101CAM/IMG_0001.JPG", fileOf('2', 4000), Jun3rd);
  putFile(card + "/DCIM/101CAM/IMG_0002.jpeg", fileOf('3', 1000), Jun3rd);
}

// The time zone of the commands run while the record lives.
struct ZoneScope {
  explicit ZoneScope(const char* zone) { setenv("TZ", zone, 1); }
  ~ZoneScope() { unsetenv("TZ"); }
};

TEST(CliImport, CopiesTheCardIntoTheDatedFolderAndKeepsTheFirstOfTwoNames) {
  ZoneScope utc("UTC");
  const std::string dir = scratchDir();
  const std::string card = dir + "/card";
  makeCard(card);
  const Snapshot before = snapshot(card);
  // The dry run prints the copies and makes nothing, not even the folder.
  CliRun r = runCli("import --dry-run " + quoted(card) + " " + quoted(dir + "/photos"));
  EXPECT_EQ(r.status, 1) << r.out;  // the second IMG_0001.JPG would fail: the first is copied before it
  EXPECT_NE(r.out.find(card + "/a.jpg -> " + dir + "/photos/2004-12-01/a.jpg"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DCIM/101CAM/IMG_0001.JPG: Cannot write file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 to copy, 0 already there, 1 failed of 5"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir + "/photos"));
  r = runCli("import " + quoted(card) + " " + quoted(dir + "/photos"));
  EXPECT_EQ(r.status, 1) << r.out;  // the second IMG_0001.JPG cannot be written
  EXPECT_NE(r.out.find("DCIM/101CAM/IMG_0001.JPG: Cannot write file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(card + "/a.jpg -> " + dir + "/photos/2004-12-01/a.jpg"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 copied, 0 already there, 1 failed of 5"), std::string::npos) << r.out;
  const std::string target = dir + "/photos/2004-12-01";
  const Snapshot copied = snapshot(target);
  ASSERT_EQ(copied.files.size(), 4u);
  EXPECT_EQ(copied.files.at("/a.jpg"), before.files.at("/a.jpg"));
  EXPECT_EQ(copied.files.at("/b.JPEG"), before.files.at("/b.JPEG"));
  EXPECT_EQ(copied.files.at("/IMG_0001.JPG"), before.files.at("/DCIM/100CAM/IMG_0001.JPG"));
  EXPECT_EQ(copied.files.at("/IMG_0002.jpeg"), before.files.at("/DCIM/101CAM/IMG_0002.jpeg"));
  EXPECT_TRUE(snapshot(card) == before) << "the card is only read";

  // A second run replaces nothing: the four copies are already there, the other IMG_0001.JPG
  // (other bytes) still fails, and the folder stays as it was.
  r = runCli("import " + quoted(card) + " " + quoted(dir + "/photos"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("0 copied, 4 already there, 1 failed of 5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(card + "/a.jpg: already there as " + target + "/a.jpg"), std::string::npos) << r.out;
  EXPECT_TRUE(snapshot(target) == copied);
}

TEST(CliImport, AnImportRunTwiceFindsEverythingAlreadyThere) {
  const std::string dir = scratchDir();
  const std::string card = dir + "/card", target = dir + "/photos/2004-06-03";
  for (int i = 0; i < 11; ++i)
    putFile(card + "/DCIM/IMG_" + std::to_string(1000 + i) + ".JPG", fileOf(char('a' + i), 1500 + i), Jun3rd);
  CliRun r = runCli("import " + quoted(card) + " " + quoted(dir + "/photos"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("11 copied, 0 already there of 11"), std::string::npos) << r.out;
  const Snapshot copied = snapshot(target);
  r = runCli("import " + quoted(card) + " " + quoted(dir + "/photos"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("0 copied, 11 already there of 11"), std::string::npos) << r.out;
  EXPECT_TRUE(snapshot(target) == copied);
  // A copy changed in one byte, its size the same, is a file of the same name: never replaced.
  std::vector<unsigned char> changed = readFileBytes(target + "/IMG_1004.JPG");
  changed[700] ^= 1;
  writeFileBytes(target + "/IMG_1004.JPG", changed);
  r = runCli("import " + quoted(card) + " " + quoted(dir + "/photos"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("IMG_1004.JPG: Cannot write file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 copied, 10 already there, 1 failed of 11"), std::string::npos) << r.out;
  EXPECT_EQ(readFileBytes(target + "/IMG_1004.JPG"), changed);
}

TEST(CliImport, TheFolderIsNamedByTheLocalDateOfTheFirstImage) {
  const std::string dir = scratchDir();
  const struct {
    const char* zone;
    time_t taken;  // the first image's modification time
    const char* folder;
  } cases[] = {
      {"Africa/Johannesburg", 1101853800, "2004-12-01"},  // 2004-11-30 22:30 UTC: 00:30 at +2
      {"America/Bogota", 1101870000, "2004-11-30"},       // 2004-12-01 03:00 UTC: 22:00 at -5
      {"Europe/Ljubljana", 1120170600, "2005-07-01"},     // 2005-06-30 22:30 UTC: 00:30 in summer time (+2)
      {"UTC", 1101853800, "2004-11-30"},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    const std::string card = dir + "/card-" + std::to_string(&c - cases), photos = dir + "/photos-" + std::to_string(&c - cases);
    putFile(card + "/a.jpg", fileOf('a', 100), c.taken);
    putFile(card + "/b.jpg", fileOf('b', 100), c.taken + 86400 * 3);  // only the first image names the folder
    CliRun r = runCli("import " + quoted(card) + " " + quoted(photos));
    EXPECT_EQ(r.status, 0) << c.zone << ": " << r.out;
    EXPECT_TRUE(fs::exists(photos + "/" + c.folder + "/a.jpg")) << c.zone << ": " << r.out;
    EXPECT_TRUE(fs::exists(photos + "/" + c.folder + "/b.jpg")) << c.zone;
  }
}

TEST(CliImport, FormatsAndCardsWithoutPhotographs) {
  ZoneScope utc("UTC");
  const std::string dir = scratchDir();
  const std::string card = dir + "/card";
  putFile(card + "/x/p.jpg", fileOf('p', 100), Dec1st0030);
  CliRun r = runCli("import " + quoted(card) + " " + quoted(dir + "/out") + " --format 'Trip %1d. %1m. %4y'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir + "/out/Trip 1. 12. 2004/p.jpg"));
  // A format without anything in it copies into the destination itself.
  r = runCli("import " + quoted(card) + " " + quoted(dir + "/flat") + " --format ''");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir + "/flat/p.jpg"));

  const std::string empty = dir + "/empty";
  putFile(empty + "/DCIM/readme.txt", fileOf('r', 10), Jun3rd);
  r = runCli("import " + quoted(empty) + " " + quoted(dir + "/none"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no JPEG files"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir + "/none"));

  EXPECT_EQ(runCli("import " + quoted(card)).status, 2);
  EXPECT_NE(runCli("import " + quoted(dir + "/missing") + " " + quoted(dir + "/out")).status, 0);
}

TEST(CliImport, AFormatThatLeavesTheDestinationMakesNothing) {
  const std::string dir = scratchDir();
  const std::string card = dir + "/card", destination = dir + "/photos";
  putFile(card + "/a.jpg", fileOf('a', 100), Dec1st0030);
  for (const char* format : {"../out-%4y", "/out-%4y", "%4y/../../out", "out:%4y"}) {
    CliRun r = runCli("import " + quoted(card) + " " + quoted(destination) + " --format " + quoted(format));
    EXPECT_EQ(r.status, 2) << format << ": " << r.out;
    EXPECT_NE(r.out.find("not a folder inside the download folder"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(destination)) << format;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << format << ": only the card";
  }
  CliRun r = runCli("import " + quoted(card) + " " + quoted(destination) + " --format " + quoted("%4y/%2m"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(destination + "/2004/12/a.jpg")) << r.out;  // nested folders stay allowed
}

TEST(CliImport, ATooLongTargetCopiesNothing) {
  const std::string dir = scratchDir();
  const std::string card = dir + "/card";
  putFile(card + "/a.jpg", fileOf('a', 100), Dec1st0030);
  const std::string destination = dir + "/" + std::string(250, 'd');
  CliRun r = runCli("import " + quoted(card) + " " + quoted(destination));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("longer than 259 characters"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(destination));
}

TEST(CliImport, AFullDestinationLeavesNoPartialCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting the small file system of this test needs root";
  const std::string dir = scratchDir();
  const std::string disk = dir + "/small";
  fs::create_directories(disk);
  if (std::system(("mount -t tmpfs -o size=1m tmpfs " + quoted(disk) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (no mount rights in this sandbox)";
  const std::string card = dir + "/card";
  putFile(card + "/a.jpg", fileOf('a', 300 * 1024), Dec1st0030);
  putFile(card + "/big.jpg", fileOf('b', 2 * 1024 * 1024), Jun3rd);
  putFile(card + "/c.jpg", fileOf('c', 200 * 1024), Jun3rd);
  const Snapshot before = snapshot(card);
  CliRun r = runCli("import " + quoted(card) + " " + quoted(disk));
  const Snapshot copied = snapshot(disk);
  std::system(("umount " + quoted(disk)).c_str());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("big.jpg: Cannot write file (No space left on device)"), std::string::npos) << r.out;
  EXPECT_EQ(copied.files.size(), 2u) << "the partial copy of big.jpg is removed";
  EXPECT_EQ(copied.files.count("/2004-12-01/big.jpg"), 0u);
  EXPECT_EQ(copied.files.at("/2004-12-01/c.jpg"), before.files.at("/c.jpg"));
  EXPECT_TRUE(snapshot(card) == before);
}

}  // namespace
#endif
