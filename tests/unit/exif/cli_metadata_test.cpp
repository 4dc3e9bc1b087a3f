// quillmark-cli info, quant, exif-save and exif-replace end to end (native build): the rows as
// the metadata pane lists them, converted to UTF-8, the matrix, the round trip and the errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "../jpeg/jpeg_fixture.h"
#include "tiff_fixture.h"

#ifndef _WIN32

namespace {

CliRun cli(const std::string& arguments) { return runCli(arguments); }

// Big-endian EXIF with Make in IFD0 and a latitude of 46/1, 3/1 and 1250/100, which the pane shows
// as 46° 03' 12.5". The quantization table holds 1 to 64 in stream order, so a printed cell tells
// its zig-zag position. Only table 0 is defined, and there is no scan: these commands need just
// the segments.
Bytes sampleFile() {
  TiffBuilder t(true);
  int gps = t.addDirectory();
  t.ascii(0, 0x010F, "Canon").pointer(0, 0x8825, gps);
  t.add(gps, 0x0002, 5, 3, t.rationals({{46, 1}, {3, 1}, {1250, 100}}));
  Bytes q = {0x00};
  for (int k = 0; k < 64; ++k) q.push_back(uint8_t(k + 1));
  JpegBuilder b;
  b.soi().exif(t.build()).segment(0xDB, q).frame(64, 48, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}});
  b.segment(0xFE, {'h', 'i'}).eoi();
  return b.bytes;
}

TEST(CliInfo, RowsAsTheMetadataPaneListsThem) {
  std::string path = writeScratch("a.jpg", sampleFile());
  CliRun r = cli("info '" + path + "'");
  EXPECT_EQ(0, r.status);
  // The row holding only a tab separates the image data from the EXIF rows. It goes when the image
  // data is left out, but stays under --no-exif.
  EXPECT_EQ("Width\t64\nHeight\t48\nNumber of components\t3\nNumber of planes\t3\nPrecision\t8\n"
            "Comment\thi\n\t\nMake\tCanon\nLatitude\t46\u00B0 03' 12.5\"\n",
            r.out);
  CliRun exifOnly = cli("info --no-image-data --lang slo '" + path + "'");
  EXPECT_EQ("Proizvajalec\tCanon\nZemljepisna \u0161irina\t46\u00B0 03' 12.5\"\n", exifOnly.out);
  CliRun withXmp = cli("info --no-exif --xmp '" + path + "'");
  EXPECT_EQ("Width\t64\nHeight\t48\nNumber of components\t3\nNumber of planes\t3\nPrecision\t8\n"
            "Comment\thi\n\t\n",
            withXmp.out);
  EXPECT_EQ("", cli("info --no-exif --no-image-data '" + path + "'").out);
}

TEST(CliInfo, ErrorsAndOptions) {
  // FF D9 is the end marker where a JPEG must begin with FF D8.
  std::string bad = writeScratch("bad.jpg", {0xFF, 0xD9});
  CliRun r = runCli("info '" + bad + "'", true);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Error\tInvalid JPEG file header\n", r.out);
  EXPECT_EQ("quillmark-cli: " + bad + ": Invalid JPEG file header\n", r.err);  // scripts see it on stderr
  CliRun cro = cli("info --lang cro '" + bad + "'");
  EXPECT_EQ(1, cro.status);
  EXPECT_EQ(0u, cro.out.find("Gre\u0161ka\t"));
  // Status 2 is for bad arguments, 1 for a file that fails. The unknown language wins here
  // although the file is bad too.
  EXPECT_EQ(2, cli("info --lang xx '" + bad + "'").status);
  EXPECT_EQ(2, cli("info").status);
  EXPECT_EQ(0, cli("info --help").status);
}

// Many files in one run are read on worker threads: the output is each file's own, in order.
TEST(CliInfo, ManyFilesPrintWhatEachFileAloneDoes) {
  std::vector<std::string> paths = corpusJpegFiles();
  paths.push_back(writeScratch("bad.jpg", {0xFF, 0xD9}));
  paths.push_back(writeScratch("a.jpg", sampleFile()));
  paths.push_back(testScratchDir() + "/absent.jpg");
  // The copy matters: inserting a vector's own range into itself would use iterators that the
  // growth invalidates.
  std::vector<std::string> all = paths;
  all.insert(all.end(), paths.begin(), paths.end());  // every file twice
  std::string list, wantOut, wantErr;
  for (const std::string& p : all) {
    CliRun one = runCli("info --xmp --lang slo '" + p + "'", true);
    // The "== path ==" line is printed only when several files are given, so it is added here to
    // what the file prints alone. The error stream gets no such line.
    wantOut += "== " + p + " ==\n" + one.out;
    wantErr += one.err;
    list += " '" + p + "'";
  }
  CliRun many = runCli("info --xmp --lang slo" + list, true);
  // The bad and absent files make the whole run end with 1, though the good files still print
  // their rows.
  EXPECT_EQ(1, many.status);
  EXPECT_EQ(wantOut, many.out);
  EXPECT_EQ(wantErr, many.err);
}

TEST(CliQuant, TableRowsAndZeros) {
  std::string path = writeScratch("a.jpg", sampleFile());
  CliRun r = cli("quant '" + path + "' 0");
  EXPECT_EQ(0, r.status);
  // The third value of the stream, 3, belongs at the start of the second row, since the zig-zag
  // turns back down after 1 and 2.
  EXPECT_EQ(0u, r.out.find("1\t2\t6\t7\t15\t16\t28\t29\n3\t5\t8\t14"));  // zig-zag back to rows
  // Table 3 is a valid index that the file never defines, so it prints as zeros; 4 is outside the
  // range 0 to 3 and counts as a bad argument.
  CliRun zeros = cli("quant '" + path + "' 3");
  std::string row = "0\t0\t0\t0\t0\t0\t0\t0\n";
  EXPECT_EQ(row + row + row + row + row + row + row + row, zeros.out);
  EXPECT_EQ(2, cli("quant '" + path + "' 4").status);
  EXPECT_EQ(1, cli("quant '" + testScratchDir() + "/none.jpg' 0").status);
}

TEST(CliExif, SaveAndReplaceInPlace) {
  Bytes original = sampleFile();
  std::string a = writeScratch("a.jpg", original);
  JpegBuilder plain;
  plain.soi().jfif(1, 1, 0, 1, 1).eoi();
  std::string b = writeScratch("b.jpg", plain.bytes);
  std::string xif = testScratchDir() + "/a.xif";
  EXPECT_EQ(0, cli("exif-save '" + a + "' '" + xif + "'").status);
  // Source and destination are the same path, so the source must be read completely before it is
  // overwritten.
  EXPECT_EQ(0, cli("exif-replace '" + a + "' '" + a + "' '" + xif + "'").status);  // in place
  EXPECT_EQ(original, readFileBytes(a));
  // b.jpg has only a JFIF segment, so here the block is inserted and not exchanged.
  EXPECT_EQ(0, cli("exif-replace '" + b + "' '" + b + "' '" + xif + "'").status);
  // 11 characters are exactly the first row, "Make", a tab, "Canon" and the newline.
  EXPECT_EQ("Make\tCanon\n", cli("info --no-image-data '" + b + "'").out.substr(0, 11));
  CliRun none = cli("exif-save '" + writeScratch("c.jpg", plain.bytes) + "' '" + testScratchDir() + "/c.xif'");
  EXPECT_EQ(1, none.status);
  EXPECT_NE(std::string::npos, none.out.find("EXIF block not present"));
  CliRun missing = cli("exif-replace --force '" + a + "' '" + b + "' '" + testScratchDir() + "/none.xif'");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.out.find("Cannot open EXIF file"));
}

TEST(CliExif, AnEmptyOrRandomXifIsRefusedAndNothingWritten) {
  std::string a = writeScratch("a.jpg", sampleFile());
  const Bytes original = readFileBytes(a);
  const std::string fresh = testScratchDir() + "/fresh.jpg";
  // One block is empty, the other is nine bytes that begin with neither II nor MM.
  for (const Bytes& block : {Bytes{}, Bytes{0x17, 0xC4, 0x00, 0x9B, 0x61, 0x2F, 0xE0, 0x05, 0x33}}) {
    const std::string xif = writeScratch("bad.xif", block);
    // A new path shows that no file is created, the source itself that a refusal leaves it as it
    // was.
    for (const std::string& destination : {fresh, a}) {
      CliRun r = runCli("exif-replace '" + a + "' '" + destination + "' '" + xif + "'", true);
      EXPECT_EQ(1, r.status) << destination;
      EXPECT_NE(std::string::npos, r.err.find(xif + ": The block is not an EXIF block")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(original, readFileBytes(a));
  }
}

}  // namespace
#endif
