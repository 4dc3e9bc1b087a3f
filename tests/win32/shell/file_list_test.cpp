// The file list in a real folder: which files are listed, size and time cells, sorting with the
// title markers, F5, the in-place rename with the extension question and its errors, and the
// metadata list of the selected file in the switch combinations.
#include <gtest/gtest.h>

#include "dialog_answer.h"
#include "shell/win32/control_table.h"
#include "shell/win32/file_list.h"
#include "shell/win32/startup.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "uikit/texts.h"

namespace {

// Drives the real list with the messages a user's actions would cause, then checks the rows, the
// files on disk and the program's globals such as SelectedPath and DisplayFlags. Files made before
// startOn are in the first listing; later changes on disk show only after F5 or a call of
// FillFileList. The rename helper runs the whole edit in one call, so a test that expects a
// question or an error box arms the answer before calling it.
class FileListTest : public ShellTest {
 protected:
  SYSTEMTIME utc(int year, int month, int day) {
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    // Noon keeps the calendar date the same in local time for offsets from -12 hours to just under
    // +12, so tests can expect a fixed date.
    t.wHour = 12;
    return t;
  }
  std::string path(const char* name) { return folder + "\\" + name; }
  bool exists(const char* name) { return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Sends the main window the notification the list would send, without a mouse click. A column
  // title belongs to no row, hence item -1.
  void clickColumn(int column) {
    NMLISTVIEW click = {};
    click.hdr = {FileList, static_cast<UINT_PTR>(IdFileList), static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageA(MainWindow, WM_NOTIFY, IdFileList, reinterpret_cast<LPARAM>(&click));
  }
  // F2 on the selected row, the new name typed, Enter.
  void renameSelectedTo(const char* name) {
    SendMessageA(FileList, WM_KEYDOWN, VK_F2, 0);
    // Null unless F2 really opened the in-place edit, so the check stops the helper before it
    // types into nothing.
    HWND edit = reinterpret_cast<HWND>(SendMessageA(FileList, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, name);
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    pumpMessages();
  }
  // Exact, case-sensitive match on the name column; -1 when no row has the name.
  int rowOf(const char* name) {
    for (int i = 0; i < listRows(FileList); ++i) {
      if (listText(FileList, i, 0) == name) return i;
    }
    return -1;
  }
};

TEST_F(FileListTest, ListsJpegFilesOnlyWithTheirSizeAndTime) {
  SYSTEMTIME t = utc(2021, 3, 4);
  makeFile(path("A.JPG"), 1536, &t);
  makeFile(path("b.jpeg"), 0);
  // Three near misses: another extension, one that merely begins with "jpg", and a folder with a
  // photograph's name.
  makeFile(path("c.png"), 10);
  makeFile(path("d.jpgx"), 10);
  CreateDirectoryA(path("e.jpg").c_str(), nullptr);
  startOn(folder);
  ASSERT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"A.JPG", "b.jpeg"}));
  // 1536 / 1024 = 1.5. Below 1 KB no unit is written but the space before it stays, as in "0 " and
  // "500 ".
  EXPECT_EQ(listText(FileList, 0, 1), "1.5 KB");
  EXPECT_EQ(listText(FileList, 1, 1), "0 ");
  FILETIME ft, local;
  SystemTimeToFileTime(&t, &ft);
  // This conversion uses the daylight-saving offset in force now, not the one of the file's date,
  // so the expected hour matches only a list that converts the same way.
  FileTimeToLocalFileTime(&ft, &local);
  SYSTEMTIME l;
  FileTimeToSystemTime(&local, &l);
  char expected[32];
  snprintf(expected, sizeof expected, "2021-03-04   %02d:%02d:00", l.wHour, l.wMinute);
  EXPECT_EQ(listText(FileList, 0, 2), expected);
}

TEST_F(FileListTest, AFolderThatIsGoneGivesAnEmptyList) {
  startOn(folder + "\\missing");
  EXPECT_EQ(listRows(FileList), 0);
}

TEST_F(FileListTest, ColumnClicksSortAndMarkTheTitles) {
  // Times and sizes are picked to tell the orders apart: by time b, c, A; by size as text c, b, A;
  // by size as number it would be A, c, b.
  SYSTEMTIME old = utc(2010, 1, 1), mid = utc(2015, 1, 1), recent = utc(2020, 1, 1);
  makeFile(path("b.jpg"), 2000, &old);
  makeFile(path("A.jpg"), 500, &recent);
  makeFile(path("c.jpg"), 1536, &mid);
  startOn(folder);
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"A.jpg", "b.jpg", "c.jpg"}));  // by name at start
  clickColumn(0);
  EXPECT_EQ(columnTitle(FileList, 0), "Name +");
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"A.jpg", "b.jpg", "c.jpg"}));
  clickColumn(0);
  EXPECT_EQ(columnTitle(FileList, 0), "Name --");
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"c.jpg", "b.jpg", "A.jpg"}));
  // A click on another column starts ascending, though the name column was left descending, and
  // takes the marker off the old title.
  clickColumn(2);
  EXPECT_EQ(columnTitle(FileList, 0), "Name");
  EXPECT_EQ(columnTitle(FileList, 2), "Time +");
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"b.jpg", "c.jpg", "A.jpg"}));
  clickColumn(1);  // sizes order as texts: "1.5 KB" < "1.95 KB" < "500 "
  EXPECT_EQ(columnTitle(FileList, 2), "Time");
  EXPECT_EQ(columnTexts(FileList, 1), (std::vector<std::string>{"1.5 KB", "1.95 KB", "500 "}));
  // The sort survives a refill; the callback itself orders by the same rule.
  FillFileList(FileList, CurrentFolder, false);
  EXPECT_EQ(columnTexts(FileList, 1), (std::vector<std::string>{"1.5 KB", "1.95 KB", "500 "}));
  // The arguments are item data, not row numbers: after this sort c.jpg stands in row 0 and A.jpg
  // in row 2, which would turn the sign round.
  EXPECT_LT(CompareListItems(2, 0, reinterpret_cast<LPARAM>(FileList)), 0);  // c.jpg (1.5 KB) before A.jpg (500)
  // No item has the data 99; an unknown item compares as equal.
  EXPECT_EQ(CompareListItems(0, 99, reinterpret_cast<LPARAM>(FileList)), 0);
}

TEST_F(FileListTest, RefreshKeepsTheSelectedFile) {
  makeFile(path("a.jpg"), 10);
  startOn(folder);
  selectOnlyRow(0);
  // Copied, because the refresh may rewrite the SelectedPath buffer and the comparison needs the
  // earlier text.
  std::string selected = SelectedPath;
  EXPECT_EQ(selected, path("a.jpg"));
  makeFile(path("b.jpg"), 10);
  // Posted rather than sent, so that the key passes through the message queue; a sent message
  // would skip any shortcut handling in the loop.
  PostMessageA(FileList, WM_KEYDOWN, VK_F5, 0);
  pumpMessages();
  EXPECT_EQ(listRows(FileList), 2);
  EXPECT_EQ(std::string(SelectedPath), selected);
  // Rewriting in place keeps the rows and their item data.
  MoveFileA(path("a.jpg").c_str(), path("a2.jpg").c_str());
  FillFileList(FileList, CurrentFolder, true);
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"a2.jpg", "b.jpg"}));
}

TEST_F(FileListTest, RenameWithoutExtensionAddsJpg) {
  makeFile(path("x.jpg"), 10);
  startOn(folder);
  selectOnlyRow(0);
  renameSelectedTo("y");
  EXPECT_TRUE(exists("y.jpg"));
  EXPECT_FALSE(exists("x.jpg"));
  EXPECT_EQ(listText(FileList, 0, 0), "y.jpg");
  // The selection must follow the file, or the next command would work on a path that no longer
  // exists.
  EXPECT_EQ(std::string(SelectedPath), path("y.jpg"));
}

TEST_F(FileListTest, RenameToAnotherExtensionAsksFirst) {
  makeFile(path("x.jpg"), 10);
  startOn(folder);
  selectOnlyRow(0);
  SeenBox question;
  answerNextMessageBox(&question, IDNO);
  renameSelectedTo("y.txt");
  EXPECT_TRUE(question.shown);
  EXPECT_EQ(question.text, "Are you sure you want to change the extension?");
  EXPECT_EQ(question.title, "Warning");
  EXPECT_TRUE(exists("x.jpg"));
  EXPECT_FALSE(exists("y.txt"));
  EXPECT_EQ(listText(FileList, 0, 0), "x.jpg");
  // The refusal left the file and its row as they were, so the same rename can be tried again,
  // this time with Yes.
  answerNextDialog(IDYES);
  renameSelectedTo("y.txt");
  EXPECT_TRUE(lastDialogAnswered());
  EXPECT_TRUE(exists("y.txt"));
  EXPECT_EQ(listText(FileList, 0, 0), "y.txt");
}

TEST_F(FileListTest, RenameOntoAnExistingFileFails) {
  makeFile(path("x.jpg"), 10);
  makeFile(path("z.jpg"), 20);
  startOn(folder);
  // Looked up by name because the folder has two rows and the wrong one would rename z.jpg.
  selectOnlyRow(rowOf("x.jpg"));
  SeenBox box;
  answerNextMessageBox(&box);
  renameSelectedTo("z.jpg");
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Cannot rename file");
  EXPECT_EQ(box.title, path("x.jpg"));
  EXPECT_TRUE(exists("x.jpg"));
  EXPECT_NE(rowOf("x.jpg"), -1);
}

TEST_F(FileListTest, MetadataOfTheSelectedFileInEachSwitchCombination) {
  QM_REQUIRE_CORPUS();
  // Runs on the corpus folder itself, not on a copy, so nothing here may change a file.
  startOn(windowsPath(corpusDir()));
  int row = rowOf("Canon_40D.jpg");
  ASSERT_GE(row, 0);
  selectOnlyRow(row);
  EXPECT_EQ(std::string(SelectedPath), windowsPath(corpusDir()) + "\\Canon_40D.jpg");
  // Rows 0 to 8 are image data, row 9 is the empty separator and EXIF starts at row 10.
  ASSERT_GT(listRows(MetadataList), 11);
  EXPECT_EQ(listText(MetadataList, 0, 0), "Width");
  EXPECT_EQ(listText(MetadataList, 0, 1), "100");
  EXPECT_EQ(listText(MetadataList, 9, 0), "");
  EXPECT_EQ(listText(MetadataList, 10, 0), "Make");
  EXPECT_EQ(listText(MetadataList, 10, 1), "Canon");
  EXPECT_TRUE(IsWindowEnabled(TabPageControl(IdSaveExif)));
  EXPECT_TRUE(IsWindowEnabled(TabPageControl(IdShowQuantTable)));
  EXPECT_FALSE(IsWindowEnabled(TabPageControl(IdReplaceExifClipboard)));  // no EXIF block on the clipboard
  // Counted with image data and EXIF on and XMP off, the state the clicks below start from. Each
  // click flips one switch, so every step depends on those before it.
  const int withImageData = listRows(MetadataList);
  // Image data off, EXIF and XMP on: EXIF rows, an empty row, the XMP rows.
  SendMessageA(TabPageControl(IdImageDataSwitch), BM_CLICK, 0, 0);
  SendMessageA(TabPageControl(IdXmpSwitch), BM_CLICK, 0, 0);
  EXPECT_FALSE(DisplayFlags.imageData);
  EXPECT_TRUE(DisplayFlags.xmpMetaData);
  EXPECT_EQ(listText(MetadataList, 0, 0), "Make");
  // Without image data its 9 rows and the separator are gone. If the count was 40, the 30 EXIF
  // rows now fill 0 to 29 and the empty row before XMP is row 30.
  EXPECT_EQ(listText(MetadataList, withImageData - 10, 0), "");
  // Image data only.
  SendMessageA(TabPageControl(IdImageDataSwitch), BM_CLICK, 0, 0);
  SendMessageA(TabPageControl(IdExifSwitch), BM_CLICK, 0, 0);
  SendMessageA(TabPageControl(IdXmpSwitch), BM_CLICK, 0, 0);
  // A single group has no separator after it, so the list ends at row 8.
  EXPECT_EQ(listRows(MetadataList), 9);
  EXPECT_EQ(listText(MetadataList, 8, 0), "YDensity");
  // Nothing on: an empty list that stays visible.
  SendMessageA(TabPageControl(IdImageDataSwitch), BM_CLICK, 0, 0);
  EXPECT_EQ(listRows(MetadataList), 0);
  EXPECT_TRUE(IsWindowVisible(MetadataList));
}

TEST_F(FileListTest, AFileThatIsNoJpegShowsTheErrorRow) {
  // The name alone gets the file listed; its content is looked at when the row is selected, and
  // the failure takes the place of the metadata.
  writeFileBytes(path("bad.jpg"), {'G', 'I', 'F', '8', '9', 'a'});
  startOn(folder);
  selectOnlyRow(0);
  ASSERT_EQ(listRows(MetadataList), 1);
  EXPECT_EQ(listText(MetadataList, 0, 0), "Error");
  EXPECT_EQ(listText(MetadataList, 0, 1), "Invalid JPEG file header");
}

}  // namespace
