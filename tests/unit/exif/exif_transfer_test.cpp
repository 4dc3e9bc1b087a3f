// EXIF block transfer: the ".xif" format, the rewritten file byte for byte (with and without an
// old block, XMP before EXIF, JFIF files, blocks from memory), and every error code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../jpeg/jpeg_fixture.h"
#include "exif/exif_transfer.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
#include "xmp/xmp_reader.h"

namespace {

// Builds small JPEG files in memory, writes them to the test's scratch folder, runs the save, read
// and replace calls on them and compares what comes back byte for byte. The expected files are
// assembled by the same builder as the inputs, so a segment that moves, grows or loses a byte
// shows up. Tiff plays the block already in a photograph and NewBlock the one put in its place.
// The outcome of a call is left in f->error, and a later call on the same object can replace it,
// so each check directly follows its call.
const Bytes Tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Differs from Tiff in byte order, length (11 bytes against 14) and last byte, so a mix-up of old
// and new cannot pass. The 0xAB lies after the entry count and shows that bytes behind the
// directory are carried along.
const Bytes NewBlock = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0xAB};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes xmpPayload() {
  // The 28 characters of the signature and their closing zero make 29 bytes in front of the
  // packet. The segment shares marker 0xE1 with EXIF, so only this prefix tells the two apart.
  Bytes p(XmpSignature, XmpSignature + 28);
  p.push_back(0);
  p.insert(p.end(), {'<', 'x', '/', '>'});
  return p;
}

// The tail of a file after its metadata: a comment, a tiny scan with stuffing and RST, EOI.
Bytes body() {
  // Has no SOI, so it can be appended with raw() after whatever metadata a test has put in front.
  JpegBuilder b;
  b.segment(0xFE, {'c'}).scan({0x01, 0xFF, 0x00, 0xFF, 0xD0, 0x02}).eoi();
  return b.bytes;
}

TEST(SaveExifBlock, WritesTheTiffData) {
  JpegBuilder b;
  // The XMP segment comes first so that a search which stops at the first 0xE1 segment would fail
  // here.
  b.soi().segment(0xE1, xmpPayload()).exif(Tiff).raw(body());
  std::string jpeg = writeScratch("a.jpg", b.bytes);
  std::string xif = testScratchDir() + "/a.xif";
  ScopedJpegFile f;
  ASSERT_TRUE(saveExifBlock(f, jpeg.c_str(), xif.c_str()));
  // The saved file is the bare TIFF data, without the segment's marker, length and EXIF header.
  EXPECT_EQ(Tiff, readFileBytes(xif));

  uint8_t* block = nullptr;
  size_t size = 0;
  ASSERT_TRUE(readExifBlock(f, jpeg.c_str(), &block, &size));
  EXPECT_EQ(Tiff, Bytes(block, block + size));
  // The caller owns the block and releases it with free, not delete[].
  std::free(block);
  // A null block pointer makes the call return false without leaving an error code, so the return
  // value has to be tested too.
  EXPECT_FALSE(readExifBlock(f, jpeg.c_str(), nullptr, &size));
  EXPECT_EQ(0, f->error);
}

TEST(SaveExifBlock, Errors) {
  JpegBuilder xmpOnly, brokenWalk, emptyBlock, exifAfterScan, shortHeader;
  shortHeader.soi().segment(0xE1, {'E', 'x', 'i', 'f'}).raw(body());  // no room for its two zero bytes
  xmpOnly.soi().segment(0xE1, xmpPayload()).raw(body());
  // After the comment segment a marker should begin with 0xFF, but 0x00 follows. The walk stops
  // there with a marker error and does not reach the EXIF block behind it.
  brokenWalk.soi().segment(0xFE, {'c'}).raw({0x00, 0x01}).exif(Tiff);
  emptyBlock.soi().exif({}).raw(body());
  exifAfterScan.soi().raw(body()).exif(Tiff);  // after EOI: never found
  struct Case {
    const char* what;
    Bytes file;
    // The two results differ only for the empty block: saving it succeeds and creates a file,
    // while reading it reports that there is no EXIF.
    JpegError save, read;
  } cases[] = {
      {"only XMP", xmpOnly.bytes, JpegErrorNoExif, JpegErrorNoExif},
      {"missing marker byte", brokenWalk.bytes, JpegErrorMarker, JpegErrorMarker},
      {"empty block", emptyBlock.bytes, JpegErrorNone, JpegErrorNoExif},
      {"after EOI", exifAfterScan.bytes, JpegErrorNoExif, JpegErrorNoExif},
      {"segment shorter than the EXIF header", shortHeader.bytes, JpegErrorNoExif, JpegErrorNoExif},
      {"not a JPEG file", {0x89, 'P', 'N', 'G'}, JpegErrorHeader, JpegErrorHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string jpeg = writeScratch("e.jpg", c.file);
    std::string xif = testScratchDir() + "/e.xif";
    // All cases share one output name, and the empty block does create it. Without the removal,
    // the next case would find that file and fail its check.
    std::filesystem::remove(xif);
    ScopedJpegFile f;
    EXPECT_EQ(c.save == JpegErrorNone, saveExifBlock(f, jpeg.c_str(), xif.c_str()));
    EXPECT_EQ(c.save, f->error);
    EXPECT_EQ(c.save == JpegErrorNone, std::filesystem::exists(xif));  // no file on failure
    uint8_t* block = nullptr;
    size_t size = 0;
    EXPECT_FALSE(readExifBlock(f, jpeg.c_str(), &block, &size));
    EXPECT_EQ(c.read, f->error);
  }
  ScopedJpegFile f;
  // The source needs a real EXIF block, so that the second call below gets as far as opening its
  // output. A scan is not needed for that.
  std::string jpeg = writeScratch("ok.jpg", cat({{0xFF, 0xD8}, JpegBuilder().exif(Tiff).bytes}));
  EXPECT_FALSE(saveExifBlock(f, (testScratchDir() + "/none.jpg").c_str(), "x.xif"));
  EXPECT_EQ(JpegErrorOpenImage, f->error);
  EXPECT_FALSE(saveExifBlock(f, jpeg.c_str(), (testScratchDir() + "/no/such/dir.xif").c_str()));
  EXPECT_EQ(JpegErrorOpenExif, f->error);
  EXPECT_EQ(666u, jpegErrorText(f->error));
}

TEST(ReplaceExif, ReplacesTheBlockInPlaceOfTheOld) {
  JpegBuilder xmp;
  xmp.segment(0xE1, xmpPayload());
  JpegBuilder source;
  source.soi().raw(xmp.bytes).exif(Tiff).raw(body());
  std::string src = writeScratch("src.jpg", source.bytes);
  std::string xif = writeScratch("new.xif", NewBlock);
  std::string dst = testScratchDir() + "/dst.jpg";
  ScopedJpegFile f;
  ASSERT_TRUE(replaceExifFromFile(f, src.c_str(), dst.c_str(), xif.c_str()));
  JpegBuilder expected;
  expected.soi().raw(xmp.bytes).exif(NewBlock).raw(body());
  EXPECT_EQ(expected.bytes, readFileBytes(dst));

  // From memory as the clipboard gives it: the block and its trailing zero byte.
  Bytes clip = cat({NewBlock, {0}});
  // Writes over the dst.jpg of the first replacement, so the existing destination must be replaced
  // whole.
  ASSERT_TRUE(replaceExifFromMemory(f, src.c_str(), dst.c_str(), clip.data(), clip.size()));
  JpegBuilder fromClip;
  // The trailing zero is expected in the file: it is kept as part of the block, not trimmed.
  fromClip.soi().raw(xmp.bytes).exif(clip).raw(body());
  EXPECT_EQ(fromClip.bytes, readFileBytes(dst));
  Bytes written = readFileBytes(dst);
  // Offset of the new segment's 0xFF: 2 bytes of SOI, then the whole XMP segment. The big-endian
  // length stands 2 and 3 bytes further on.
  size_t app1 = 2 + xmp.bytes.size();
  // The 8 is the length field itself (2) plus the EXIF header (6), so 11 + 1 + 8 = 20. The two
  // marker bytes are not counted.
  EXPECT_EQ(NewBlock.size() + 1 + 8, size_t(written[app1 + 2] << 8 | written[app1 + 3]));
}

// Blocks that are not EXIF blocks, each refused before it is put in.
Bytes withDirectory(Bytes header, size_t padding) {
  // A directory entry takes 12 bytes, so 24 zeros make two: 8 + 2 + 24 = 34 bytes, ending exactly
  // with the second entry. That block is accepted although no next-directory offset follows.
  header.resize(header.size() + padding, 0);
  return header;
}
// Must stay below Tiff, NewBlock and cat: objects in one source file are initialized in order, and
// the table copies the first two. In the wrapping row, offset 0xFFFFFFFF plus the 2 bytes of the
// count would be 1 in 32 bits and seem to fit. In the entry count row, two entries need 24 bytes
// but 3 remain.
const struct {
  const char* what;
  Bytes block;
  bool accepted;
} BlockCases[] = {
    {"empty", {}, false},
    {"random bytes", {0x3C, 0x91, 0x07, 0xEE, 0x5A, 0x00, 0x12, 0x40, 0x99, 0x01}, false},
    {"shorter than a TIFF header", {'I', 'I', 42, 0, 8, 0, 0}, false},
    {"byte order of one kind, number of the other", {'I', 'I', 0, 42, 8, 0, 0, 0, 0, 0}, false},
    {"directory beyond the end", {'I', 'I', 42, 0, 0xF0, 0, 0, 0, 0, 0}, false},
    {"directory offset wrapping 32 bits", {'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, false},
    {"directory inside the header", {'I', 'I', 42, 0, 4, 0, 0, 0, 0, 0}, false},
    {"entry count past the end", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 2, 3}, false},
    {"two entries that fit", withDirectory({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2}, 24), true},
    {"no entries, little-endian", Tiff, true},
    {"no entries, big-endian, clipboard's zero byte", cat({NewBlock, {0}}), true},
};

TEST(ReplaceExif, ABlockThatIsNotAnExifBlockChangesNothing) {
  JpegBuilder source;
  source.soi().exif(Tiff).raw(body());
  const std::string src = writeScratch("src.jpg", source.bytes);
  // The destination exists beforehand, so a refusal that had already truncated or replaced it
  // would be noticed.
  const std::string dst = writeScratch("dst.jpg", Bytes{'o', 'w', 'n'});
  for (const auto& c : BlockCases) {
    EXPECT_EQ(c.accepted, isExifBlock(c.block.data(), c.block.size())) << c.what;
    if (c.accepted) continue;
    const std::string xif = writeScratch("block.xif", c.block);
    // The second target is the source itself, the in-place case, where a late refusal would cost
    // the photograph.
    for (const std::string& target : {dst, src}) {
      ScopedJpegFile f;
      EXPECT_FALSE(replaceExifFromFile(f, src.c_str(), target.c_str(), xif.c_str())) << c.what;
      EXPECT_EQ(JpegErrorNotExifBlock, f->error) << c.what;
      EXPECT_FALSE(replaceExifFromMemory(f, src.c_str(), target.c_str(), c.block.data(), c.block.size())) << c.what;
      EXPECT_EQ(JpegErrorNotExifBlock, f->error) << c.what;
    }
    EXPECT_EQ(Bytes({'o', 'w', 'n'}), readFileBytes(dst)) << c.what;
    EXPECT_EQ(source.bytes, readFileBytes(src)) << c.what;
  }
  EXPECT_EQ(TextNotExifBlock, jpegErrorText(JpegErrorNotExifBlock));
  // Compares the whole folder with the three files the test wrote itself, so a leftover under any
  // name fails.
  EXPECT_EQ(std::set<std::string>({"src.jpg", "dst.jpg", "block.xif"}), [] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testScratchDir())) names.insert(e.path().filename().string());
    return names;
  }()) << "no temporary file left behind";
}

TEST(ReplaceExif, InsertsAfterSoiWhenThereIsNoBlock) {
  JpegBuilder jfifRest;
  // The new block is expected directly behind SOI, ahead of even the JFIF segment, which keeps its
  // bytes and moves back.
  jfifRest.jfif(1, 2, 1, 72, 72).segment(0xE1, xmpPayload()).raw(body());
  JpegBuilder brokenRest;
  // The walk breaks at 0x00, as in the save test, but here the replacement still succeeds: the
  // block goes in after SOI, the rest is copied as it is, and no error remains.
  brokenRest.segment(0xFE, {'c'}).raw({0x00, 0x01, 0x02});
  for (const Bytes* rest : {&jfifRest.bytes, &brokenRest.bytes}) {
    std::string src = writeScratch("src.jpg", cat({{0xFF, 0xD8}, *rest}));
    std::string xif = writeScratch("new.xif", NewBlock);
    std::string dst = testScratchDir() + "/dst.jpg";
    ScopedJpegFile f;
    ASSERT_TRUE(replaceExifFromFile(f, src.c_str(), dst.c_str(), xif.c_str()));
    EXPECT_EQ(0, f->error);
    JpegBuilder expected;
    expected.soi().exif(NewBlock).raw(*rest);
    EXPECT_EQ(expected.bytes, readFileBytes(dst));
  }
}

TEST(ReplaceExif, Errors) {
  JpegBuilder source;
  source.soi().exif(Tiff).raw(body());
  std::string src = writeScratch("src.jpg", source.bytes);
  std::string xif = writeScratch("new.xif", NewBlock);
  // One byte too long and also no TIFF data. The expected error is the one for size, so the length
  // is judged before the content.
  std::string big = writeScratch("big.xif", Bytes(ExifBlockMaxSize + 1, 0x55));
  // Valid data padded to exactly the limit. With the 8 bytes of length field and EXIF header it
  // reaches 65535, the most a 16-bit length can hold.
  std::string fits = writeScratch("fits.xif", withDirectory(Tiff, ExifBlockMaxSize - Tiff.size()));
  std::string dir = testScratchDir();
  std::string dst = dir + "/dst.jpg";
  ScopedJpegFile f;

  EXPECT_FALSE(replaceExifFromFile(f, src.c_str(), dst.c_str(), big.c_str()));
  EXPECT_EQ(JpegErrorExifMarker, f->error);
  EXPECT_NE(0u, jpegErrorText(f->error));  // the user sees a message
  EXPECT_FALSE(std::filesystem::exists(dst));  // refused before the destination was opened
  Bytes huge(ExifBlockMaxSize + 1, 0);
  EXPECT_FALSE(replaceExifFromMemory(f, src.c_str(), dst.c_str(), huge.data(), huge.size()));
  EXPECT_EQ(JpegErrorExifMarker, f->error);
  EXPECT_FALSE(std::filesystem::exists(dst));

  ASSERT_TRUE(replaceExifFromFile(f, src.c_str(), dst.c_str(), fits.c_str()));
  Bytes written = readFileBytes(dst);
  // SOI takes bytes 0 and 1 and the marker 2 and 3, so the length is at 4 and 5.
  EXPECT_EQ(0xFF, written[4]);  // length field 65535
  EXPECT_EQ(0xFF, written[5]);

  EXPECT_FALSE(replaceExifFromFile(f, src.c_str(), dst.c_str(), (dir + "/none.xif").c_str()));
  EXPECT_EQ(JpegErrorOpenExif, f->error);
  EXPECT_FALSE(replaceExifFromFile(f, (dir + "/none.jpg").c_str(), dst.c_str(), xif.c_str()));
  EXPECT_EQ(JpegErrorOpenImage, f->error);
  EXPECT_FALSE(replaceExifFromFile(f, src.c_str(), (dir + "/no/dir/x.jpg").c_str(), xif.c_str()));
  EXPECT_EQ(JpegErrorWrite, f->error);  // the destination cannot be written, not opened
  EXPECT_FALSE(replaceExifFromMemory(f, src.c_str(), (dir + "/no/dir/x.jpg").c_str(), NewBlock.data(), NewBlock.size()));
  EXPECT_EQ(JpegErrorWrite, f->error);
  // A null pointer with a nonzero size is refused like a bad block, with the same error and
  // without being read.
  EXPECT_FALSE(replaceExifFromMemory(f, src.c_str(), dst.c_str(), nullptr, 4));
  EXPECT_EQ(JpegErrorNotExifBlock, f->error);
}

}  // namespace
