// "Replace from file..." and "Replace from clipboard" in the real window: No changes nothing, a
// fitting block replaces the file's block with its times kept, a block too long for a segment is
// refused with the file kept, and a block copied from one file into another through the
// clipboard arrives byte for byte, also at the 65527-byte limit of one segment; a block that is
// not an EXIF block is refused with the file kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dialog_answer.h"
#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "shell/win32/control_table.h"
#include "test_paths.h"
#include "transform_test_support.h"
#include "uikit/win32/message_box.h"

namespace {

Bytes exifBlockOf(const std::string& path) {
  JpegFile* file = createJpegFile();
  uint8_t* block = nullptr;
  size_t size = 0;
  readExifBlock(file, path.c_str(), &block, &size);
  destroyJpegFile(file);
  Bytes bytes(block, block + size);
  std::free(block);
  return bytes;
}

bool isMessageBox(HWND dialog) { return GetDlgItem(dialog, MessageTextId) != nullptr; }

// Question 621 answered with `button`; on Yes the file dialog that follows gets `xifPath`
// (when given) and the error box after it, if any, is recorded in `seen`.
void answerReplaceQuestion(int button, const std::string& xifPath = "", SeenBox* seen = nullptr) {
  DialogAnswer question;
  question.button = button;
  question.childId = MessageTextId;
  question.inspect = [xifPath, seen](HWND box) {
    EXPECT_EQ(windowText(GetDlgItem(box, MessageTextId)), "Do you really want to replace EXIF block in JPEG file?");
    if (xifPath.empty()) {
      if (seen) answerNextMessageBox(seen);
      return;
    }
    DialogAnswer open;
    open.accept = [](HWND dialog) { return !isMessageBox(dialog); };
    open.inspect = [xifPath, seen](HWND dialog) {
      EXPECT_EQ(windowText(dialog), "Load EXIF data");
      HWND field = GetDlgItem(dialog, 0x47C);           // cmb13
      if (!field) field = GetDlgItem(dialog, 0x480);  // edt1
      SetWindowTextA(field, xifPath.c_str());
      if (seen) answerNextMessageBox(seen);
    };
    answerNextDialog(open);
  };
  answerNextDialog(question);
}

// Puts `bytes` on the clipboard as an "ExifData" block of exactly that size.
void putClipboardBlock(const Bytes& bytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  SetClipboardData(ExifClipboardFormat, memory);
  CloseClipboard();
}

std::vector<std::string> metadataRows() {
  std::vector<std::string> rows;
  for (int row = 0; row < listRows(MetadataList); ++row)
    rows.push_back(listText(MetadataList, row, 0) + "=" + listText(MetadataList, row, 1));
  return rows;
}

class ExifReplaceTest : public ShellTest {
 protected:
  std::string path(const char* name) { return folder + "\\" + name; }
  void startOnPhotos(const char* first, const char* second) {
    ASSERT_TRUE(copyPhoto(corpusFile(first), path("a.jpg")));
    ASSERT_TRUE(copyPhoto(corpusFile(second), path("b.jpg")));
    setOldTimes(path("a.jpg"));
    setOldTimes(path("b.jpg"));
    startOn(folder);
  }
};

TEST_F(ExifReplaceTest, ReplaceFromFileAnsweredNoChangesNothing) {
  QM_REQUIRE_CORPUS();
  startOnPhotos("Canon_40D.jpg", "Nikon_D70.jpg");
  selectOnlyRow(0);
  const Bytes before = readFileBytes(path("a.jpg"));
  const FileState state = fileState(path("a.jpg"));
  answerReplaceQuestion(IDNO);
  clickTabPageButton(IdReplaceExifFile);
  EXPECT_TRUE(lastDialogAnswered());
  EXPECT_EQ(readFileBytes(path("a.jpg")), before);
  EXPECT_TRUE(sameTimes(fileState(path("a.jpg")), state));
}

TEST_F(ExifReplaceTest, ReplaceFromFileTakesAFittingBlockAndRefusesALongOne) {
  QM_REQUIRE_CORPUS();
  startOnPhotos("Canon_40D.jpg", "Nikon_D70.jpg");
  const std::string xif = path("nikon.xif"), longXif = path("long.xif");
  JpegFile* file = createJpegFile();
  ASSERT_TRUE(saveExifBlock(file, path("b.jpg").c_str(), xif.c_str()));
  destroyJpegFile(file);
  Bytes tooLong = readFileBytes(xif);
  tooLong.resize(ExifBlockMaxSize + 1, 0);
  ASSERT_TRUE(writeFileBytes(longXif, tooLong));
  selectOnlyRow(0);
  metadataListOff();
  const FileState state = fileState(path("a.jpg"));

  answerReplaceQuestion(IDYES, xif);
  clickTabPageButton(IdReplaceExifFile);
  EXPECT_TRUE(lastDialogAnswered());
  EXPECT_TRUE(sameTimes(fileState(path("a.jpg")), state)) << "the times are kept";  // before reading it
  EXPECT_EQ(exifBlockOf(path("a.jpg")), readFileBytes(xif));
  EXPECT_EQ(GetFileAttributesA(tempCopyPath().c_str()), INVALID_FILE_ATTRIBUTES) << "the copy is deleted";

  const Bytes replaced = readFileBytes(path("a.jpg"));
  const FileState read = fileState(path("a.jpg"));  // after this test's own reading
  SeenBox box;
  answerReplaceQuestion(IDYES, longXif, &box);
  clickTabPageButton(IdReplaceExifFile);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.title, path("a.jpg"));
  EXPECT_EQ(box.text.rfind("The EXIF block is longer than 65527 bytes", 0), 0u) << box.text;
  EXPECT_TRUE(sameTimes(fileState(path("a.jpg")), read)) << "times kept";
  EXPECT_EQ(readFileBytes(path("a.jpg")), replaced) << "content kept";
}

TEST_F(ExifReplaceTest, ABlockCopiedFromOneFileArrivesInAnotherThroughTheClipboard) {
  QM_REQUIRE_CORPUS();
  startOnPhotos("Canon_40D.jpg", "Nikon_D70.jpg");
  DisplayFlags.imageData = false;  // the EXIF rows alone
  DisplayFlags.xmpMetaData = false;
  selectOnlyRow(0);
  const std::vector<std::string> rowsOfA = metadataRows();
  ASSERT_FALSE(rowsOfA.empty());
  clickTabPageButton(IdCopyExif);
  selectOnlyRow(1);
  ASSERT_NE(metadataRows(), rowsOfA);
  const FileState state = fileState(path("b.jpg"));
  answerReplaceQuestion(IDYES);
  clickTabPageButton(IdReplaceExifClipboard);
  EXPECT_TRUE(lastDialogAnswered());
  const FileState after = fileState(path("b.jpg"));  // the access time is the rows' reading of it
  EXPECT_EQ(CompareFileTime(&after.lastWrite, &state.lastWrite), 0);
  EXPECT_EQ(metadataRows(), rowsOfA) << "the EXIF rows of the second file now equal those of the first";
  EXPECT_EQ(exifBlockOf(path("b.jpg")), exifBlockOf(path("a.jpg"))) << "byte for byte, without the zero byte";
}

TEST_F(ExifReplaceTest, ABlockAtTheSegmentLimitPassesTheClipboardAndALongerOneIsRefused) {
  QM_REQUIRE_CORPUS();
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_40D.jpg"), path("a.jpg")));
  ASSERT_TRUE(copyPhoto(corpusFile("Nikon_D70.jpg"), path("b.jpg")));
  Bytes block = exifBlockOf(path("a.jpg"));
  block.resize(ExifBlockMaxSize, 0);  // padding after the TIFF data, which readers ignore
  JpegFile* file = createJpegFile();
  ASSERT_TRUE(replaceExifFromMemory(file, path("a.jpg").c_str(), path("a.jpg").c_str(), block.data(), block.size()));
  destroyJpegFile(file);
  startOn(folder);
  selectOnlyRow(0);
  clickTabPageButton(IdCopyExif);
  selectOnlyRow(1);
  answerReplaceQuestion(IDYES);
  clickTabPageButton(IdReplaceExifClipboard);
  EXPECT_EQ(exifBlockOf(path("b.jpg")), block) << "65527 bytes: the segment's length field is 65535";

  const Bytes before = readFileBytes(path("b.jpg"));
  Bytes longer = block;
  longer.push_back(1);  // 65528 bytes without the copy's zero byte
  putClipboardBlock(longer);
  SeenBox box;
  answerReplaceQuestion(IDYES, "", &box);
  clickTabPageButton(IdReplaceExifClipboard);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.title, path("b.jpg"));
  EXPECT_EQ(box.text.rfind("The EXIF block is longer than 65527 bytes", 0), 0u) << box.text;
  EXPECT_EQ(readFileBytes(path("b.jpg")), before);
}

TEST_F(ExifReplaceTest, ABlockThatIsNotAnExifBlockIsRefusedFromAFileAndFromTheClipboard) {
  QM_REQUIRE_CORPUS();
  startOnPhotos("Canon_40D.jpg", "Nikon_D70.jpg");
  const std::string empty = path("empty.xif"), random = path("random.xif");
  ASSERT_TRUE(writeFileBytes(empty, Bytes{}));
  const Bytes noise = {0x17, 0xC4, 0x00, 0x9B, 0x61, 0x2F, 0xE0, 0x05, 0x33, 0x8A};
  ASSERT_TRUE(writeFileBytes(random, noise));
  selectOnlyRow(0);
  const Bytes before = readFileBytes(path("a.jpg"));
  const char* const notExif = "The block is not an EXIF block";
  for (const std::string& xif : {empty, random}) {
    SeenBox box;
    answerReplaceQuestion(IDYES, xif, &box);
    clickTabPageButton(IdReplaceExifFile);
    EXPECT_TRUE(box.shown) << xif;
    EXPECT_EQ(box.title, path("a.jpg"));
    EXPECT_EQ(box.text.rfind(notExif, 0), 0u) << box.text;
    EXPECT_EQ(readFileBytes(path("a.jpg")), before) << xif;
  }
  // From the clipboard: random bytes, and a lone zero byte, which is an empty block.
  for (const Bytes& block : {noise, Bytes{0}}) {
    putClipboardBlock(block);
    SeenBox box;
    answerReplaceQuestion(IDYES, "", &box);
    clickTabPageButton(IdReplaceExifClipboard);
    EXPECT_TRUE(box.shown) << block.size();
    EXPECT_EQ(box.text.rfind(notExif, 0), 0u) << box.text;
    EXPECT_EQ(readFileBytes(path("a.jpg")), before) << block.size();
  }
}

}  // namespace
