// The export of real files: the eleven fixed columns in the current language, EXIF and XMP
// titles merged in order of first appearance, the 60-character cut, unreadable files, and
// quillmark-cli export giving the same bytes as the core, with its errors and refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "../exif/tiff_fixture.h"
#include "../jpeg/jpeg_fixture.h"
#include "cli_run.h"
#include "export_fixture.h"
#include "language_scope.h"

namespace {

// Builds small JPEG files with known tags and checks their export at two levels: the written file
// byte for byte, and the cells of a GatheredTable before any format is applied. The hostile files
// come from writeHostileFiles, so the expected cells and row numbers here depend on the values and
// the order set there. The command-line tests run the program on the same files and compare its
// exit status, messages and output with the export made in process.
std::string exifJpeg(uint16_t tag, const std::string& value, const std::string& file) {
  TiffBuilder t(false);
  t.ascii(0, tag, value);
  JpegBuilder b;
  // The fixed columns are checked against these arguments: the 32 by 16 frame with three
  // components, and the JFIF values that show up as 1.1, 1, 300 and 300.
  b.soi().jfif(1, 1, 1, 300, 300).exif(t.build()).frame(32, 16, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  return writeScratch(file, b.eoi().bytes);
}

std::string fileText(const std::string& path) {
  Bytes b = readFileBytes(path);
  return std::string(b.begin(), b.end());
}

TEST(ExportFiles, FixedColumnsThenPropertiesInOrderOfFirstAppearance) {
  std::string a = exifJpeg(0x010F, "Maker A", "a.jpg");   // Make
  std::string b = exifJpeg(0x0110, "Model B", "b.jpg");   // Model
  std::string out = testScratchDir() + "/list.txt";
  ASSERT_TRUE(exportFiles(out, {a, b}, CodePageWestern));
  // A tab follows each cell, the last one too, so the header and both rows hold 13 tabs. The empty
  // Model of the first file and the empty Make of the second keep each value under its own title.
  EXPECT_EQ("Name\tWidth\tHeight\tNumber of components\tNumber of planes\tPrecision\tVersion\tDensity units\t"
            "XDensity\tYDensity\tComment\tMake\tModel\t\r\n\r\n" +
                a + "\t32\t16\t3\t3\t8\t1.1\t1\t300\t300\t\tMaker A\t\t\r\n" + b +
                "\t32\t16\t3\t3\t8\t1.1\t1\t300\t300\t\t\tModel B\t\r\n",
            fileText(out));
  LanguageScope slovenian(LanguageSlovenian);
  ASSERT_TRUE(exportFiles(out, {a}, CodePageCentralEurope));
  // The bytes 8A and 9A are S and s with caron in Windows-1250. Searching backwards from position
  // 0 can match at the start alone, so this compares the beginning of the header.
  EXPECT_EQ(0u, fileText(out).rfind("Ime\t\x8Airina\tVi\x9Aina\t\x8Atevilo komponent\t", 0));
}

TEST(ExportFiles, LongValuesAreCutPathAndCommentNever) {
  std::string seventy;
  for (int i = 0; i < 7; ++i) seventy += "0123456789";
  std::string a = exifJpeg(0x010E, seventy, "long.jpg");  // ImageDescription
  GatheredTable t({a}, CodePageWestern);
  std::vector<std::string> row = t.utf8Row(0, CodePageWestern);
  // Eleven fixed columns and ImageDescription; the check must stop the test here, because index 11
  // is read next.
  ASSERT_EQ(12u, row.size());
  EXPECT_EQ(seventy.substr(0, 60) + "...", row[11]);
  std::vector<std::string> hostile = writeHostileFiles(testScratchDir());
  GatheredTable h(hostile, CodePageWestern);
  // The comment is 30 times 11 characters, 330 in all, so a cut at 60 would show.
  EXPECT_GT(h.utf8Row(0, CodePageWestern)[10].size(), 300u);  // the comment
#ifndef _WIN32
  EXPECT_GT(h.utf8Row(2, CodePageWestern)[0].size(), 255u);   // the path
#endif
}

TEST(ExportFiles, UnreadableFilesMergedTitlesAndTheFirstCellOfAColumn) {
  std::vector<std::string> hostile = writeHostileFiles(testScratchDir());
  GatheredTable t(hostile, CodePageWestern);
  std::vector<std::string> titles = t.utf8Titles(CodePageWestern);
  // The XMP property "Width" of the first file shares the image-data column; its first cell,
  // the image width, is the one kept.
  EXPECT_EQ(1, std::count(titles.begin(), titles.end(), "Width"));
  // The frame is 16 wide while the XMP property says 9.
  EXPECT_EQ("16", t.utf8Row(0, CodePageWestern)[1]);
  EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "ID"));
  // The file that is no JPEG: its path, zeros, an empty version, no comment, nothing else.
  std::vector<std::string> bad = t.utf8Row(2, CodePageWestern);
  std::vector<std::string> fixed(bad.begin(), bad.begin() + 11);
  EXPECT_EQ((std::vector<std::string>{hostile[2], "0", "0", "0", "0", "0", "", "0", "0", "0", ""}), fixed);
  // Columns brought in by the other two files exist in this row as well, as empty cells.
  for (size_t c = 11; c < bad.size(); ++c) EXPECT_EQ("", bad[c]);
}

TEST(ExportFiles, TextTableKeepsOneLineAndOneFieldPerCellWithHostileValues) {
  std::vector<std::string> files = writeHostileFiles(testScratchDir());
  std::string out = testScratchDir() + "/hostile.txt";
  ASSERT_TRUE(exportFiles(out, files, CodePageWestern));
  GatheredTable t(files, CodePageWestern);
  size_t columns = static_cast<size_t>(EntryCount(&t.table.columns));
  std::string text = fileText(out);
  std::vector<std::string> lines;
  // A value that kept its own CR LF would add a line here and upset the count below.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(files.size() + 2, lines.size());  // header, empty line, one line per file
  EXPECT_EQ("", lines[1]);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(std::string::npos, lines[i].find_first_of("\r\n")) << i;
    EXPECT_EQ(columns, static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), '\t'))) << i;
  }
  // Each CR, LF and tab becomes one space, so the CR LF after line2 leaves two.
  EXPECT_NE(std::string::npos, lines[2].find("\tline1 line2  line3 Tabbed\t"));
}

#ifndef _WIN32
TEST(CliExport, SameBytesAsTheCoreInEachLanguage) {
  std::vector<std::string> files = writeHostileFiles(testScratchDir());
  std::string list;
  for (const std::string& f : files) list += " " + shellQuote(f);
  struct {
    const char* option;
    Language language;
    int32_t codePage;
    const char* output;
  } cases[] = {{"", LanguageEnglish, CodePageWestern, "e.sql"},
               {"--lang slo", LanguageSlovenian, CodePageCentralEurope, "s.htm"},
               {"--lang cro", LanguageCroatian, CodePageCentralEurope, "c.txt"}};
  for (const auto& c : cases) {
    std::string cliOut = testScratchDir() + "/cli-" + c.output, coreOut = testScratchDir() + "/core-" + c.output;
    // The command line names a language but no code page; equal bytes show that it picked the one
    // given in the table of cases.
    CliRun r = runCli(std::string("export ") + c.option + " " + shellQuote(cliOut) + list);
    EXPECT_EQ(0, r.status) << r.out;
    LanguageScope language(c.language);
    ASSERT_TRUE(exportFiles(coreOut, files, c.codePage));
    EXPECT_EQ(fileText(coreOut), fileText(cliOut)) << c.output;
  }
  // Equal files could also mean that both ignored the language, which the Slovenian title rules
  // out.
  EXPECT_NE(std::string::npos, fileText(testScratchDir() + "/cli-s.htm").find("<b>Ime</b>"));
}

TEST(CliExport, Errors) {
  struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"export", 2, "export needs OUTPUT"},
      {"export --lang", 2, "--lang needs"},
      {"export --lang fra out.txt", 2, "unknown language 'fra'"},
      {"export --bogus out.txt", 2, "unknown option '--bogus'"},
      // The system's reason comes with it.
      {"export /nonexistent-folder/out.txt a.jpg", 1,
       "cannot create '/nonexistent-folder/out.txt': The file cannot be written (No such file or directory)"},
      // A device is never written, as by every other writer.
      {"export /dev/full a.jpg", 1, "cannot create '/dev/full': The path names a device or a pipe, not a file"},
  };
  for (const auto& c : cases) {
    CliRun r = runCli(c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments;
    EXPECT_NE(std::string::npos, r.out.find(c.message)) << c.arguments << ": " << r.out;
  }
  // A read-only OUTPUT is refused, also for root, whom the system would let write it, and also
  // with --force.
  const std::string readOnly = testScratchDir() + "/read-only.txt";
  writeFileBytes(readOnly, Bytes{'o', 'l', 'd'});
  chmod(readOnly.c_str(), 0444);
  CliRun refused = runCli("export --force " + shellQuote(readOnly));  // even when replacing it is asked
  EXPECT_EQ(1, refused.status);
  EXPECT_NE(std::string::npos, refused.out.find("The file is read-only and was left unchanged")) << refused.out;
  EXPECT_EQ("old", fileText(readOnly));
  CliRun help = runCli("export --help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("Windows-1250"));
}
#endif

}  // namespace
