// The real photographs of the corpus: every file reads without a crash, the key EXIF values agree
// with exiftool's numeric output, and saving then replacing the EXIF block gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "../jpeg/jpeg_fixture.h"
#include "command_run.h"
#include "exif/exif_parser.h"
#include "exif/exif_transfer.h"

namespace {

// Name id -> value text of the EXIF rows (the first row of each id).
std::map<int, std::string> exifRows(const std::string& path, JpegError* error) {
  // The texts are copied into strings, so the map stays valid after f is gone.
  ScopedJpegFile f;
  loadJpegFile(f, path.c_str(), true, false);
  *error = f->error;
  std::map<int, std::string> rows;
  // emplace ignores an id that is already present. With rows {10, "3"} and {10, "6"} in that
  // order, the map keeps "3".
  for (int i = 0; i < f->rowCount[0]; ++i) rows.emplace(f->rows[0][i].nameId, f->rows[0][i].value);
  return rows;
}

TEST(ExifCorpus, EveryFileReads) {
  QM_REQUIRE_CORPUS();
  std::vector<std::string> files = corpusJpegFiles();
  ASSERT_FALSE(files.empty());
  int withRows = 0;
  for (const std::string& path : files) {
    ScopedJpegFile f;
    loadJpegFile(f, path.c_str(), true, true);
    // A file that fails to read is no failure here; the count only makes sure that the reads yield
    // EXIF rows at all.
    if (f->rowCount[0] > 0) ++withRows;
    ScopedJpegFile t;  // the transform's read as well
    // A null stream means that there is nothing to read or close; otherwise the caller closes it
    // after the walk.
    JpegStream* s = openJpegFile(t, path.c_str());
    if (s) {
      readJpegSegments(t, s, nullptr, true, true);
      closeStream(s);
    }
  }
  // The division rounds down: of 101 files at least 51 must have rows.
  EXPECT_GT(withRows, int(files.size()) / 2);
}

TEST(ExifCorpus, CameraFilesReadWithoutError) {
  QM_REQUIRE_CORPUS();
  for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg",
                           "Panasonic_DMC-FZ30.jpg", "exif-org/canon-ixus.jpg", "gps/DSCN0010.jpg"}) {
    JpegError error = -1;
    std::map<int, std::string> rows = exifRows(corpusFile(name), &error);
    EXPECT_EQ(0, error) << name;
    EXPECT_TRUE(rows.count(8)) << name;  // Make
  }
}

#ifndef _WIN32
// Applied to both sides of a comparison, so that blanks or zero bytes padding a camera's text do
// not count as a difference.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The leading number of a value text ("0.004s", "135mm", "100, 200").
double leadingNumber(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Degrees of a degrees-minutes-seconds text: d, 0xB0, blank, mm, "' ", seconds, '"'.
double degreesOf(const std::string& s) {
  int d = 0, m = 0;
  double sec = 0;
  // The rows are single-byte text, so the degree sign is the one byte B0, not the UTF-8 pair that
  // the CLI prints. 43° 28' 2.81" gives 43 + 28/60 + 2.81/3600, about 43.467447. Text in another
  // form gives NAN, which fails EXPECT_NEAR because a comparison with NAN is false.
  if (std::sscanf(s.c_str(), "%d\xB0 %d' %lf\"", &d, &m, &sec) != 3) return NAN;
  return d + m / 60.0 + sec / 3600.0;
}

bool near(double a, double b, double relative) {
  return std::fabs(a - b) <= relative * std::max(1.0, std::fabs(b));
}

TEST(ExifCorpus, AgreesWithExiftool) {
  QM_REQUIRE_CORPUS();
  if (runShell("exiftool -ver 2>/dev/null").out.empty()) GTEST_SKIP() << "exiftool not installed";
  std::vector<std::string> files = corpusJpegFiles();
  // The order of the tags fixes the cell numbers used below: path 0, Make 1, up to GPSLongitudeRef
  // 12. With -T a missing tag prints as "-", and -n gives plain numbers and decimal degrees. A tag
  // added in the middle shifts the tables that follow.
  std::string command = "exiftool -n -T -FilePath -EXIF:Make -EXIF:Model -EXIF:DateTimeOriginal "
                        "-EXIF:ExposureTime -EXIF:FNumber -EXIF:ISO -EXIF:FocalLength "
                        "-EXIF:Orientation -GPS:GPSLatitude -GPS:GPSLatitudeRef -GPS:GPSLongitude "
                        "-GPS:GPSLongitudeRef";
  for (const std::string& f : files) command += " '" + f + "'";
  std::istringstream table(runShell(command + " 2>/dev/null").out);
  std::string line;
  int compared = 0, values = 0, gpsValues = 0;
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    std::string cell;
    while (std::getline(cellStream, cell, '\t')) cells.push_back(cell);
    // Anything short of the 13 columns is not a full table row, and the cells below are indexed
    // without a check.
    if (cells.size() < 13) continue;
    const std::string& path = cells[0];
    JpegError error = -1;
    std::map<int, std::string> ours = exifRows(path, &error);
    if (error != 0) continue;  // the pane shows an Error row for these; nothing to compare
    SCOPED_TRACE(path);
    struct Text {
      int cell, nameId;
    } texts[] = {{1, 8}, {2, 9}, {3, 31}};
    for (const Text& t : texts) {
      if (cells[t.cell] == "-") continue;
      // Must come before ours[...], which would insert an empty text for a missing id. A failed
      // ASSERT also ends the test, leaving the remaining files uncompared.
      ASSERT_TRUE(ours.count(t.nameId)) << "name id " << t.nameId;
      EXPECT_EQ(trimRight(cells[t.cell]), trimRight(ours[t.nameId]));
      ++values;
    }
    struct Number {
      int cell, nameId;
    } numbers[] = {{4, 24}, {5, 25}, {6, 28}, {7, 44}, {8, 10}};
    for (const Number& n : numbers) {
      if (cells[n.cell] == "-") continue;
      ASSERT_TRUE(ours.count(n.nameId)) << "name id " << n.nameId;
      EXPECT_TRUE(near(leadingNumber(ours[n.nameId]), std::strtod(cells[n.cell].c_str(), nullptr), 1e-6))
          << "name id " << n.nameId << ": " << ours[n.nameId] << " vs " << cells[n.cell];
      ++values;
    }
    struct Gps {
      // The coordinate is unsigned in both sources, so the hemisphere is compared separately
      // through its reference.
      int cell, refCell, nameId, refId;
    } gps[] = {{9, 10, 80, 79}, {11, 12, 82, 81}};
    for (const Gps& g : gps) {
      if (cells[g.cell] == "-") continue;
      ASSERT_TRUE(ours.count(g.nameId));
      // Seconds pass through a single-precision float: allow 1e-6 degree (about 0.1 m).
      EXPECT_NEAR(std::strtod(cells[g.cell].c_str(), nullptr), degreesOf(ours[g.nameId]), 1e-6)
          << ours[g.nameId];
      ++gpsValues;
      if (cells[g.refCell] != "-" && ours.count(g.refId)) {
        static const std::map<std::string, std::string> words = {
            {"N", "North"}, {"S", "South"}, {"E", "East"}, {"W", "West"}};
        // exiftool gives the letter under -n, the pane the word. A letter outside the map makes
        // at() throw, which fails the test.
        EXPECT_EQ(words.at(cells[g.refCell]), ours[g.refId]);
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 10);
  // A file adds at most 8 values, 3 texts and 5 numbers, so ten complete files reach only 80 and
  // more are needed. Without these floors the test would pass even if each row were skipped.
  EXPECT_GT(values, 8 * 10);
  EXPECT_GT(gpsValues, 4);
  std::printf("compared %d files, %d values, %d GPS coordinates with exiftool\n", compared, values, gpsValues);
}
#endif

TEST(ExifCorpus, SaveThenReplaceIsByteIdentical) {
  QM_REQUIRE_CORPUS();
  int roundTrips = 0;
  std::string dir = testScratchDir();
  for (const std::string& path : corpusJpegFiles()) {
    SCOPED_TRACE(path);
    ScopedJpegFile f;
    std::string xif = dir + "/block.xif";
    std::string out = dir + "/out.jpg";
    // Only a missing EXIF block or a marker error excuses a file from the round trip.
    if (!saveExifBlock(f, path.c_str(), xif.c_str())) {
      EXPECT_TRUE(f->error == JpegErrorNoExif || f->error == JpegErrorMarker) << f->error;
      continue;
    }
    Bytes block = readFileBytes(xif);
    // A TIFF header takes 8 bytes; the check also guards the four indexed below.
    ASSERT_GE(block.size(), 8u);
    // The saved block starts at the TIFF header, without the "Exif" prefix of the segment.
    EXPECT_TRUE((block[0] == 'I' && block[1] == 'I' && block[2] == 42 && block[3] == 0) ||
                (block[0] == 'M' && block[1] == 'M' && block[2] == 0 && block[3] == 42));
    ASSERT_TRUE(replaceExifFromFile(f, path.c_str(), out.c_str(), xif.c_str())) << f->error;
    // Compared as a bool, so that a failure does not print the bytes of two photographs.
    EXPECT_TRUE(readFileBytes(path) == readFileBytes(out));
    ++roundTrips;
  }
  EXPECT_GT(roundTrips, 10);
}

}  // namespace
