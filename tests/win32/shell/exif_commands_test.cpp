// "Save to file..." and "Copy to clipboard" on the selected photograph: the saved ".xif" file
// and the clipboard block equal the file's EXIF block, the clipboard enables "Replace from
// clipboard", a file without an EXIF block shows the error titled with its path, and a failed
// write shows its own message titled with the file written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dialog_answer.h"
#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "shell/win32/control_table.h"
#include "shell/win32/shell_services.h"
#include "shell_fixture.h"
#include "test_paths.h"

namespace {

// Compares two routes to the same bytes: the expected block is read straight from the file, the
// actual one comes from clicking the buttons of the running window. A test first puts its file in
// the scratch folder, then starts the program there and selects row 0, which sets SelectedPath for
// the command. Answers to message boxes and dialogs are armed before the action that opens them,
// since a modal box holds up its caller until it closes. The last test needs no photograph and
// calls the reporting function directly.
class ExifCommandsTest : public ShellTest {
 protected:
  // The file's own EXIF block, read without the window.
  std::vector<unsigned char> exifBlockOf(const std::string& path) {
    JpegFile* file = createJpegFile();
    // If both stay as set here, the vector comes out empty and free(nullptr) does nothing, so "no
    // block" reads as an empty vector. The block is the caller's to free, after its bytes are
    // copied.
    uint8_t* block = nullptr;
    size_t size = 0;
    readExifBlock(file, path.c_str(), &block, &size);
    destroyJpegFile(file);
    std::vector<unsigned char> bytes(block, block + size);
    std::free(block);
    return bytes;
  }
  void startOnCopyOf(const char* name) {
    std::vector<unsigned char> bytes = readFileBytes(corpusFile(name));
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(writeFileBytes(folder + "\\" + name, bytes));
    startOn(folder);
    // Row 0 is the copy only while the folder lists no other photograph.
    selectOnlyRow(0);
  }
};

TEST_F(ExifCommandsTest, CopyPutsTheBlockOnTheClipboard) {
  QM_REQUIRE_CORPUS();
  startOnCopyOf("Canon_40D.jpg");
  std::vector<unsigned char> expected = exifBlockOf(SelectedPath);
  ASSERT_GT(expected.size(), 100u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // Activation makes the window look at the clipboard again; without it the button could still
  // show the state from before the clipboard was emptied.
  SendMessageA(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_FALSE(IsWindowEnabled(TabPageControl(IdReplaceExifClipboard)));
  clickTabPageButton(IdCopyExif);
  EXPECT_TRUE(ExifOnClipboard);
  EXPECT_TRUE(IsWindowEnabled(TabPageControl(IdReplaceExifClipboard)));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL data = GetClipboardData(ExifClipboardFormat);
  ASSERT_NE(data, nullptr);
  // One zero byte follows the EXIF data: a block of n bytes gives a size of n + 1, with the zero
  // at index n.
  EXPECT_EQ(GlobalSize(data), expected.size() + 1);
  const unsigned char* bytes = static_cast<const unsigned char*>(GlobalLock(data));
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + expected.size()), expected);
  EXPECT_EQ(bytes[expected.size()], 0);
  // The handle belongs to the clipboard, so it is unlocked but not freed.
  GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(ExifCommandsTest, CopyOfAFileWithoutExifShowsTheError) {
  writeFileBytes(folder + "\\plain.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
  startOn(folder);
  selectOnlyRow(0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SeenBox box;
  answerNextMessageBox(&box);
  clickTabPageButton(IdCopyExif);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "EXIF block not present");
  EXPECT_EQ(box.title, folder + "\\plain.jpg");
  EXPECT_FALSE(IsClipboardFormatAvailable(ExifClipboardFormat));
  EXPECT_FALSE(IsWindowEnabled(TabPageControl(IdReplaceExifClipboard)));
}

TEST_F(ExifCommandsTest, SaveWritesTheBlockToTheChosenFile) {
  QM_REQUIRE_CORPUS();
  startOnCopyOf("Nikon_D70.jpg");
  const std::string target = folder + "\\saved.xif";
  DialogAnswer save;
  save.inspect = [&](HWND dialog) {
    HWND field = GetDlgItem(dialog, 0x47C);     // cmb13
    if (!field) field = GetDlgItem(dialog, 0x480);  // edt1
    ASSERT_TRUE(field);
    SetWindowTextA(field, target.c_str());
  };
  answerNextDialog(save);
  clickTabPageButton(IdSaveExif);
  EXPECT_TRUE(lastDialogAnswered());
  std::vector<unsigned char> saved = readFileBytes(target);
  // Checked on its own because two empty vectors would also compare equal.
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(saved, exifBlockOf(SelectedPath));
}

TEST_F(ExifCommandsTest, AFailedWriteIsReportedWithTheFileItWroteAndTheSystemsReason) {
  startOn(folder);
  const std::string source = folder + "\\photo.jpg", output = folder + "\\saved.xif";
  const struct {
    int code;
    SafeWriteOutcome outcome;
    std::string title;
    std::string text;  // the beginning of the box's text
  } cases[] = {
      {JpegErrorOpenExif, {SafeWriteReadOnly, 0}, output, "The file is read-only and was left unchanged"},
      {JpegErrorWrite, {SafeWriteFailed, ERROR_DISK_FULL}, output, "The file cannot be written ("},
      {JpegErrorWrite, {SafeWriteBusy, 0}, output, "The file is in use by another operation; try again later"},
      {JpegErrorNoExif, {SafeWriteOk, 0}, source, "EXIF block not present"},
  };
  for (const auto& c : cases) {
    SeenBox box;
    answerNextMessageBox(&box);
    ReportFileFailure(source.c_str(), output.c_str(), c.code, c.outcome);
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.text.compare(0, c.text.size(), c.text), 0) << box.text;
    // The prefix has 28 characters, so the disk-full text must be longer than 30: a closing
    // bracket alone does not pass. The reason itself is not compared, as its wording depends on
    // the system's language.
    if (c.outcome.systemError) EXPECT_GT(box.text.size(), c.text.size() + 2) << "the system's reason follows: " << box.text;
  }
}

}  // namespace
