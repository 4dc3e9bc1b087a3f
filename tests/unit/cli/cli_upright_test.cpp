// quillmark-cli transform auto end to end (native build), with jpegtran, djpeg, exiftool and exiv2
// as the oracles: photographs made with each of the eight orientations and a thumbnail, and the
// corpus's orientation photographs, come out with jpegtran's pixels (-trim), Orientation 1, the
// thumbnail jpegtran turns the same way, the new pixel dimensions, and nothing else changed.
#include <gtest/gtest.h>

#include "../exif/exiftool_listing.h"
#include "cli_run.h"
#include "test_paths.h"

#ifndef _WIN32
#include <filesystem>

namespace {

// jpegtran's options of the transform orientation 1-8 asks for.
const char* const JpegtranOf[9] = {"", "", "-flip horizontal", "-rotate 180", "-flip vertical",
                                   "-transpose", "-rotate 90", "-transverse", "-rotate 270"};

// Hashes the decoded pixels, so two files that differ in metadata or in entropy coding but show
// the same picture compare equal.
std::string pixels(const std::string& jpeg) { return runCommand("djpeg -pnm " + shellQuoted(jpeg) + " | md5sum").out; }

// Leaves its output at the given path, which callers use again for its dimensions. The orientation
// is the index into the option table and must be 1 to 8; 1 adds no option. Metadata is not copied,
// so the output is a reference for pixels and size only.
std::string jpegtranned(const std::string& source, int orientation, const std::string& out) {
  runCommand("jpegtran -trim -copy none " + std::string(JpegtranOf[orientation]) + " " + shellQuoted(source) + " > " +
             shellQuoted(out));
  return pixels(out);
}

// The three -s options print bare values and -n prints numbers instead of words, so orientation 6
// reads as "6" and a line break. A tag the file lacks gives an empty string, which the checks use
// to see whether it is there.
std::string tag(const std::string& tags, const std::string& path) {
  return runCommand("exiftool -s -s -s -n " + tags + " " + shellQuoted(path)).out;
}

// The tag name of a listing line ("[Group]  Name  : value").
std::string tagName(const std::string& line) {
  // In "[Group]  Name  : value" the bracket is at 6, so the search starts at 7, finds the name at
  // 9 and the next space at 13, and takes 4 characters. Without a bracket the addition wraps to 0
  // and the line is read from its start.
  const size_t start = line.find(']') + 1, name = line.find_first_not_of(' ', start);
  return line.substr(name, line.find(' ', name) - name);
}

class CliUpright : public ::testing::Test {
 protected:
  // A skip here returns at once and keeps the test body from running, so the bodies can rely on
  // the tools and on dir being set.
  void SetUp() override {
    for (const char* tool : {"jpegtran", "djpeg", "convert"})
      if (!toolAvailable(tool)) GTEST_SKIP() << tool << " is needed as an oracle";
    if (!editOraclesAvailable()) GTEST_SKIP() << "exiftool and exiv2 are needed as oracles";
    dir = scratchDir();
  }
  // A 4:2:0 photograph of 203 x 131 pixels (partial blocks on both sides) with orientation
  // `orientation`, the EXIF pixel dimensions, an XMP orientation and a 160 x 120 thumbnail.
  std::string made(int orientation) {
    const std::string path = dir + "/o" + std::to_string(orientation) + ".jpg", thumb = dir + "/thumb.jpg";
    // The base picture and its thumbnail are made once for a scratch folder, base first, so an
    // existing thumbnail means both are there. The fixed seed gives the orientations the same
    // picture to start from.
    if (!std::filesystem::exists(thumb)) {
      runCommand("convert -seed 3 -size 203x131 plasma:fractal -quality 90 -sampling-factor 2x2 " +
                 shellQuoted(dir + "/base.jpg"));
      // The exclamation mark forces exactly 160 x 120 although 203 x 131 has another shape;
      // otherwise convert would keep the proportions.
      runCommand("convert " + shellQuoted(dir + "/base.jpg") + " -resize 160x120! -quality 80 " + shellQuoted(thumb));
    }
    std::filesystem::copy_file(dir + "/base.jpg", path, std::filesystem::copy_options::overwrite_existing);
    // In exiftool's syntax #= writes the raw number instead of a description, and <= takes the
    // value from a file. The added tags are what expectUpright later reads back.
    EXPECT_EQ(0, runCommand("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' -Orientation#=" +
                            std::to_string(orientation) + " -ExifImageWidth=203 -ExifImageHeight=131 "
                            "-XMP-tiff:Orientation#=" + std::to_string(orientation) + " " + shellQuoted(path)).status);
    return path;
  }
  // Everything the done-when asks of one turned photograph.
  void expectUpright(const std::string& source, const std::string& turned, int orientation) {
    SCOPED_TRACE(source + " orientation " + std::to_string(orientation));
    // Also writes reference.jpg, which the size check below reads, so this line has to come first.
    EXPECT_EQ(jpegtranned(source, orientation, dir + "/reference.jpg"), pixels(turned));
    const std::string size = tag("-File:ImageWidth -File:ImageHeight", turned);
    EXPECT_EQ(tag("-File:ImageWidth -File:ImageHeight", dir + "/reference.jpg"), size);
    const std::string exifSize = tag("-ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight", source);
    // The EXIF dimensions must equal the real size after trimming and turning, not merely be
    // swapped. A source without them has nothing to update.
    if (!exifSize.empty()) EXPECT_EQ(size, tag("-ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight", turned));
    EXPECT_EQ("1\n", tag("-IFD0:Orientation", turned));
    const std::string xmp = tag("-XMP-tiff:Orientation", source);
    // An XMP orientation must become 1 where the source has one, and must not be added where it
    // has none.
    EXPECT_EQ(xmp.empty() ? "" : "1\n", tag("-XMP-tiff:Orientation", turned));
    if (!tag("-ThumbnailLength", source).empty()) {
      runCommand("exiftool -b -ThumbnailImage " + shellQuoted(source) + " > " + shellQuoted(dir + "/t-old.jpg"));
      runCommand("exiftool -b -ThumbnailImage " + shellQuoted(turned) + " > " + shellQuoted(dir + "/t-new.jpg"));
      // The old thumbnail, turned by jpegtran with the same orientation, is the reference for the
      // new one.
      EXPECT_EQ(jpegtranned(dir + "/t-old.jpg", orientation, dir + "/t-reference.jpg"), pixels(dir + "/t-new.jpg"));
    }
    // Nothing else differs, and neither tool complains.
    const std::multiset<std::string> before = exiftoolListing(source), after = exiftoolListing(turned);
    const std::set<std::string> changeable = {"Orientation", "ExifImageWidth", "ExifImageHeight", "ThumbnailOffset",
                                              "ThumbnailLength", "ThumbnailImage", "ImageWidth", "ImageHeight",
                                              "FileSize", "FileName"};
    // Compared in both directions: the first finds lines lost or changed, the second lines added
    // or changed. Only tags that follow from turning the picture may appear in either.
    for (const auto& lines : {linesMissing(before, after), linesMissing(after, before)})
      for (const std::string& line : lines) EXPECT_EQ(1u, changeable.count(tagName(line))) << line;
    EXPECT_EQ("", exiftoolWarnings(turned));
    EXPECT_EQ("", exiv2Complaints(turned));
  }
  std::string dir;
};

// Orientation 1 is left out because it asks for no turn; a separate test covers it.
TEST_F(CliUpright, EveryOrientationOfAMadePhotograph) {
  for (int orientation = 2; orientation <= 8; ++orientation) {
    const std::string source = made(orientation), turned = dir + "/turned.jpg";
    // The same destination name serves each round and the command runs without --force, so the
    // previous output has to go first.
    std::filesystem::remove(turned);
    CliRun r = runCli("transform auto '" + source + "' '" + turned + "'");
    ASSERT_EQ(0, r.status) << r.out;
    expectUpright(source, turned, orientation);
    // In place gives the same bytes as to a destination.
    const std::string copy = dir + "/in-place.jpg";
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    r = runCli("transform auto --in-place '" + copy + "'");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(readFileBytes(turned), readFileBytes(copy)) << orientation;
  }
}

TEST_F(CliUpright, TheCorpusOrientationPhotographs) {
  QM_REQUIRE_CORPUS();
  for (int orientation : {3, 6}) {
    const std::string source = corpusFile("orientation/landscape_" + std::to_string(orientation) + ".jpg");
    const std::string turned = dir + "/landscape.jpg";
    std::filesystem::remove(turned);
    CliRun r = runCli("transform auto '" + source + "' '" + turned + "'");
    ASSERT_EQ(0, r.status) << r.out;
    expectUpright(source, turned, orientation);
  }
}

TEST_F(CliUpright, AnUprightPhotographIsReportedAndCopiedAsItIs) {
  const std::string source = made(2), upright = dir + "/upright.jpg", copy = dir + "/copy.jpg";
  // Starts from a photograph that has the thumbnail and the other tags, then sets its orientation
  // to 1, so only the orientation says that there is nothing to do.
  ASSERT_EQ(0, runCommand("exiftool -q -overwrite_original -Orientation#=1 " + shellQuoted(source)).status);
  std::filesystem::copy_file(source, upright);
  const std::vector<unsigned char> before = readFileBytes(upright);
  CliRun r = runCli("transform auto --in-place '" + upright + "'");
  EXPECT_EQ(0, r.status);
  // The whole output is compared, so the file must be named and nothing else printed.
  EXPECT_EQ(upright + ": The photograph is already upright\n", r.out);
  EXPECT_EQ(before, readFileBytes(upright));
  r = runCli("transform auto '" + upright + "' '" + copy + "'");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(before, readFileBytes(copy));
  // --perfect refuses what it would have to trim, and writes nothing.
  const std::string turned = dir + "/perfect.jpg";
  // 203 x 131 has partial blocks on both sides, and orientation 6 needs a turn by 90 degrees that
  // would move some of them.
  r = runCli("transform auto --perfect '" + made(6) + "' '" + turned + "'");
  EXPECT_EQ(1, r.status) << r.out;
  EXPECT_FALSE(std::filesystem::exists(turned));
  CliRun help = runCli("transform --help");
  for (const char* word : {"auto", "Orientation", "thumbnail", "trims", "--perfect", "identical copy"})
    EXPECT_NE(std::string::npos, help.out.find(word)) << word;
}

}  // namespace
#endif
