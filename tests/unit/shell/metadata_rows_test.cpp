// Rows of the metadata list for real photographs in the switch combinations: image data alone,
// image data with EXIF, EXIF with XMP (separators between groups), and the single error row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "shell/metadata_rows.h"
#include "test_paths.h"
#include "uikit/texts.h"
#include "../exif/tiff_fixture.h"
#include "../jpeg/jpeg_fixture.h"

namespace {

// Loads a JPEG from disk, collects name and value rows for the chosen groups and checks their
// texts and positions. LoadedFile owns the JpegFile from creation to destruction and does not
// check the load, so a failed read reaches the collecting step as state of the file. The three
// switches stand for image data, EXIF and XMP, in this order. CurrentLanguage is global and
// decides the labels, so it is set before rows are collected.
struct LoadedFile {
  JpegFile* file = createJpegFile();
  LoadedFile(const std::string& path, bool exif, bool xmp) {
    file->codePage = CodePageWestern;
    loadJpegFile(file, path.c_str(), exif, xmp);
  }
  ~LoadedFile() { destroyJpegFile(file); }
};

// Reduces the rows to their names, so that one comparison covers both their number and their
// order.
std::vector<std::string> names(const std::vector<MetadataRow>& rows) {
  std::vector<std::string> out;
  for (const MetadataRow& r : rows) out.push_back(r.name);
  return out;
}

TEST(MetadataRows, ImageDataOfAJfifCameraFile) {
  QM_REQUIRE_CORPUS();
  CurrentLanguage = LanguageEnglish;
  LoadedFile f(corpusFile("Canon_40D.jpg"), false, false);
  auto rows = CollectMetadataRows(*f.file, {true, false, false});
  const std::vector<std::string> expected = {"Width", "Height", "Number of components", "Number of planes",
                                             "Precision", "Version", "Density units", "XDensity", "YDensity"};
  // Stops the test on a mismatch, because the checks below index into exactly this list: rows[4]
  // is the precision and rows[7] the XDensity.
  ASSERT_EQ(names(rows), expected);
  EXPECT_EQ(rows[0].value, "100");
  EXPECT_EQ(rows[1].value, "68");
  EXPECT_EQ(rows[2].value, "3");
  EXPECT_EQ(rows[4].value, "8");
  EXPECT_EQ(rows[6].value, "1");
  EXPECT_EQ(rows[7].value, "72");
}

TEST(MetadataRows, ExifRowsFollowAnEmptyRowAfterTheImageData) {
  QM_REQUIRE_CORPUS();
  CurrentLanguage = LanguageEnglish;
  LoadedFile f(corpusFile("Canon_40D.jpg"), true, false);
  ASSERT_GT(f.file->rowCount[RowListExif], 10);
  auto rows = CollectMetadataRows(*f.file, {true, true, false});
  // Image data takes indexes 0 to 8, the empty row is 9 and EXIF starts at 10.
  ASSERT_EQ(rows.size(), 9u + 1u + static_cast<size_t>(f.file->rowCount[RowListExif]));
  EXPECT_EQ(rows[9].name, "");
  EXPECT_EQ(rows[9].value, "");
  EXPECT_EQ(rows[10].name, "Make");
  EXPECT_EQ(rows[10].value, "Canon");
  EXPECT_EQ(rows[11].value, "Canon EOS 40D");
}

TEST(MetadataRows, ExifAndXmpWithoutImageData) {
  QM_REQUIRE_CORPUS();
  CurrentLanguage = LanguageEnglish;
  LoadedFile f(corpusFile("Canon_40D.jpg"), true, true);
  auto rows = CollectMetadataRows(*f.file, {false, true, true});
  const size_t exif = static_cast<size_t>(f.file->rowCount[RowListExif]);
  const size_t xmp = static_cast<size_t>(f.file->rowCount[RowListXmp]);
  // Two groups give one separator; with image data off, nothing precedes the first EXIF row.
  ASSERT_EQ(rows.size(), exif + 1 + xmp);
  EXPECT_EQ(rows[0].name, "Make");
  EXPECT_EQ(rows[exif].name, "");  // the separator between EXIF and XMP rows
  // XMP alone: no separator at all.
  auto xmpOnly = CollectMetadataRows(*f.file, {false, false, true});
  // The same loaded file is collected again with other switches: XMP was loaded along with EXIF,
  // but the switches alone decide what is listed.
  EXPECT_EQ(xmpOnly.size(), xmp);
}

TEST(MetadataRows, LabelsFollowTheLanguage) {
  QM_REQUIRE_CORPUS();
  LoadedFile f(corpusFile("Canon_40D.jpg"), true, false);
  CurrentLanguage = LanguageSlovenian;
  auto rows = CollectMetadataRows(*f.file, {true, true, false});
  // Set back before the first assertion, since a failing ASSERT returns at once and would leave
  // Slovenian to later tests.
  CurrentLanguage = LanguageEnglish;
  ASSERT_GT(rows.size(), 10u);
  EXPECT_NE(rows[0].name, "Width");
  EXPECT_FALSE(rows[0].name.empty());
  // Only labels are translated; the value comes from the photograph and stays the same in each
  // language.
  EXPECT_EQ(rows[10].value, "Canon");
}

TEST(MetadataRows, AReadErrorGivesOneErrorRow) {
  CurrentLanguage = LanguageEnglish;
  std::string path = scratchDir() + "/not_a_jpeg.jpg";
  // The name ends in .jpg but the bytes begin with a GIF signature, so the load has to fail on the
  // content. The error row then replaces all three groups, although each is switched on.
  ASSERT_TRUE(writeFileBytes(path, {'G', 'I', 'F', '8', '9', 'a', 0, 0}));
  LoadedFile f(path, true, true);
  auto rows = CollectMetadataRows(*f.file, {true, true, true});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Error");
  EXPECT_EQ(rows[0].value, "Invalid JPEG file header");
}

TEST(MetadataRows, AnErrorWithoutMessageHasAnEmptyValue) {
  CurrentLanguage = LanguageEnglish;
  JpegFile* file = createJpegFile();
  // Sets the error by hand on a file that was never loaded, as running out of memory is hard to
  // provoke.
  file->error = JpegErrorNoMemory;
  auto rows = CollectMetadataRows(*file, {true, false, false});
  // Destroyed before the checks, so the rows have to remain valid without the file they came from.
  destroyJpegFile(file);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Error");
  EXPECT_EQ(rows[0].value, "");
}

// EXIF text written as UTF-8 by a phone or an editor shows in the pane's 8-bit code page, as XMP
// text does (a blank for a letter the code page lacks); other bytes stay as the file has them, and
// the command line's UTF-8 reading (utf8Rows) keeps the UTF-8.
TEST(MetadataRows, Utf8ExifTextShowsInTheCodePage) {
  struct Case {
    const char* artist;  // the bytes of the file's Artist value
    int32_t codePage;
    bool utf8Rows;
    const char* shown;
  } const cases[] = {
      {"Caf\xC3\xA9", CodePageWestern, false, "Caf\xE9"},                      // UTF-8 "Café"
      {"\xC5\xBDiga \xC4\x8C" "eh", CodePageCentralEurope, false, "\x8Eiga \xC8" "eh"},  // "Žiga Čeh" in 1250
      {"\xC5\xBDiga \xC4\x8C" "eh", CodePageWestern, false, "\x8Eiga  eh"},       // 1252 lacks Č
      {"Caf\xE9", CodePageWestern, false, "Caf\xE9"},                            // 8-bit text as it is
      {"46\xB0 \xC3", CodePageWestern, false, "46\xB0 \xC3"},                    // no UTF-8: unchanged
      {"plain", CodePageWestern, false, "plain"},
      {"Caf\xC3\xA9", CodePageWestern, true, "Caf\xC3\xA9"},
  };
  CurrentLanguage = LanguageEnglish;
  for (const Case& c : cases) {
    TiffBuilder tiff(false);
    tiff.ascii(0, 0x013B, c.artist);
    JpegBuilder jpeg;
    const std::string path = writeScratch("artist.jpg", jpeg.soi().exif(tiff.build()).frame(8, 8, {{1, 0x11, 0}}).eoi().bytes);
    JpegFile* file = createJpegFile();
    file->codePage = c.codePage;
    file->utf8Rows = c.utf8Rows;
    loadJpegFile(file, path.c_str(), true, false);
    auto rows = CollectMetadataRows(*file, {false, true, false});
    destroyJpegFile(file);
    ASSERT_EQ(rows.size(), 1u) << c.artist;
    EXPECT_EQ(rows[0].name, "Artist");
    EXPECT_EQ(rows[0].value, c.shown) << c.artist;
  }
}

}  // namespace
