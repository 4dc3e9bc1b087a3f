// Start-up and exit of the real main window: a first start without settings, a round trip that
// keeps unknown keys, the maximized and minimized cases, a window dragged off the screen edge,
// the "Columns" value, and a fatal start error that writes back only what was read.
#include <gtest/gtest.h>

#include "dialog_answer.h"
#include "shell/win32/control_table.h"
#include "shell/win32/startup.h"
#include "shell_fixture.h"
#include "uikit/texts.h"

namespace {

// Takes the program through start and exit and compares the settings file with the live window at
// both ends. Most checks of stored values come after closeProgram, because the exit writes them;
// the failed start is the exception, where StartUp itself has written the file by the time it
// returns. Sizes that depend on the client area are read while the window still exists and kept
// for the comparison after the close.
class StartupTest : public ShellTest {};

bool checked(int id) { return SendMessageA(TabPageControl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A client rectangle starts at 0,0, so its bottom is the height.
RECT clientRect() {
  RECT r;
  GetClientRect(MainWindow, &r);
  return r;
}

TEST_F(StartupTest, FirstStartWithoutSettingsFile) {
  // With the file deleted, the values checked below are the program's own defaults.
  writeSettingsFile("");
  char workingDir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, workingDir);
  ASSERT_TRUE(startProgram());
  EXPECT_FALSE(IsZoomed(MainWindow));
  EXPECT_FALSE(IsIconic(MainWindow));
  EXPECT_TRUE(IsWindowVisible(MainWindow));
  // With no CurrentDir to read, the program opens the process's working directory.
  EXPECT_STREQ(CurrentFolder, workingDir);
  EXPECT_EQ(windowTitle(MainWindow), std::string(LoadText(413)) + "  [" + workingDir + "]");
  // Switches: preview, XMP rows and histogram off; image data and EXIF rows on.
  EXPECT_FALSE(checked(IdPreviewSwitch));
  EXPECT_TRUE(checked(IdImageDataSwitch));
  EXPECT_TRUE(checked(IdExifSwitch));
  EXPECT_FALSE(checked(IdXmpSwitch));
  EXPECT_FALSE(checked(IdHistogramSwitch));
  EXPECT_FALSE(checked(IdAutoDownloadSwitch));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(MainWindow, IdPreview)));
  EXPECT_STREQ(SubfolderFormat, "%4y-%2m-%2d");
  // Pane sizes from the client height at start.
  const int height = clientRect().bottom;
  // The left column has a fixed default width, while the tree and the file list take what remains
  // of the height: a client height of 650 would give 500 and 405.
  EXPECT_EQ(rebarPaneSize(MainRebar, PaneLeftColumn), 200);
  EXPECT_EQ(rebarPaneSize(LeftRebar, PaneFolderTree), height - 150);
  EXPECT_EQ(rebarPaneSize(RightRebar, PaneFileList), height - 245);
  RECT left = rectInParent(rebarWindow(LeftRebar));
  EXPECT_EQ(left.right - left.left, 200);
  RECT list = rectInParent(FileList);
  // The list begins 4 pixels to the right of the 200-pixel left column.
  EXPECT_EQ(list.left, 204);
  EXPECT_EQ(list.bottom - list.top, height - 245);
  closeProgram();
  // The file did not exist before, so each key found here was written by this run.
  EXPECT_EQ(settingValue("Window", "Preview"), "0");
  EXPECT_EQ(settingValue("Window", "ImageData"), "1");
  EXPECT_EQ(settingValue("Window", "ExifMetaData"), "1");
  EXPECT_EQ(settingValue("Window", "XMPMetaData"), "0");
  EXPECT_EQ(settingValue("Window", "Histogram"), "0");
  EXPECT_EQ(settingValue("AutoDL", "IsAutoDownload"), "0");
  // 1 is SW_SHOWNORMAL.
  EXPECT_EQ(settingValue("Window", "ShowCmd"), "1");
  EXPECT_EQ(settingValue("Window", "Language"), "0");
  EXPECT_EQ(settingValue("Dir", "CurrentDir"), workingDir);
  EXPECT_EQ(settingValue("AutoDL", "Dir"), workingDir);
  EXPECT_EQ(settingValue("AutoDL", "DateFormat"), "%4y-%2m-%2d");
  // The columns stand in their natural order, each 100 pixels wide.
  EXPECT_EQ(settingValue("List", "Columns"), "0:100,1:100,2:100,");
  EXPECT_EQ(settingValue("Window", "TreePageWidth"), "200");
  EXPECT_EQ(settingValue("Window", "TreePageHeight"), std::to_string(height - 150));
  EXPECT_EQ(settingValue("Window", "ListPageHeight"), std::to_string(height - 245));
}

// Some values are deliberately not in the form the program writes. Preview=7 counts as on and
// comes back as 1; Language=12345 is taken as 12288, which is 3 * 4096, and is stored that way.
TEST_F(StartupTest, RoundTripKeepsUnknownKeysAndWritesTheTextForms) {
  writeSettingsFile(
      "; kept comment\n[Other]\nName=value\n[Window]\nX=40\nY=30\nW=900\nH=640\nPreview=7\nLanguage=12345\n"
      "Unknown=5\nTreePageWidth=260\nTreePageHeight=300\nListPageHeight=280\n[Dir]\nCurrentDir=" + folder +
      "\n[List]\nColumns=2:80,0:120,1:60,\n");
  ASSERT_TRUE(startProgram());
  EXPECT_TRUE(DisplayFlags.preview);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(MainWindow, IdPreview)));
  EXPECT_EQ(CurrentLanguage, 12288u);
  // Columns: time first, then name, then size; name 80, size 120, time 60 pixels.
  int order[3] = {};
  // The two numbers of a "Columns" pair are independent. In pair i the first names the column
  // shown at place i, and the second is the width of column i, not of the column just named. So
  // "2:80" puts column 2 first but makes column 0 80 pixels wide.
  SendMessageA(FileList, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 1);
  EXPECT_EQ(SendMessageA(FileList, LVM_GETCOLUMNWIDTH, 0, 0), 80);
  EXPECT_EQ(SendMessageA(FileList, LVM_GETCOLUMNWIDTH, 1, 0), 120);
  EXPECT_EQ(SendMessageA(FileList, LVM_GETCOLUMNWIDTH, 2, 0), 60);
  EXPECT_EQ(rebarPaneSize(MainRebar, PaneLeftColumn), 260);
  RECT window;
  GetWindowRect(MainWindow, &window);
  EXPECT_EQ(window.left, 40);
  EXPECT_EQ(window.right - window.left, 900);
  // Dragged partly off the top left corner of the screen.
  SetWindowPos(MainWindow, nullptr, -30, -12, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  closeProgram();
  // The negative position -30,-12 is stored as 0,0, while the width and height stay whole rather
  // than losing the part that was off the screen.
  EXPECT_EQ(settingValue("Window", "X"), "0");
  EXPECT_EQ(settingValue("Window", "Y"), "0");
  EXPECT_EQ(settingValue("Window", "W"), "900");
  EXPECT_EQ(settingValue("Window", "H"), "640");
  EXPECT_EQ(settingValue("Window", "Preview"), "1");
  EXPECT_EQ(settingValue("Window", "Language"), "12288");
  EXPECT_EQ(settingValue("Window", "Unknown"), "5");
  EXPECT_EQ(settingValue("Other", "Name"), "value");
  // A surviving comment line shows that the exit changes keys in place instead of writing the file
  // anew.
  EXPECT_NE(readSettingsFile().find("; kept comment"), std::string::npos);
  // The same text comes back, so reading and writing agree on the meaning of the pairs.
  EXPECT_EQ(settingValue("List", "Columns"), "2:80,0:120,1:60,");
  EXPECT_EQ(settingValue("Window", "TreePageWidth"), "260");
  EXPECT_EQ(settingValue("Window", "TreePageHeight"), "300");
  EXPECT_EQ(settingValue("Window", "ListPageHeight"), "280");
}

// ShowCmd=3 is SW_SHOWMAXIMIZED. The position and size stored at exit must be those from startOn,
// not the maximized ones, or restoring the window after the next start would leave it at full
// size.
TEST_F(StartupTest, MaximizedWindowKeepsItsRestoredRectangle) {
  startOn(folder, "ShowCmd=3\n");
  EXPECT_TRUE(IsZoomed(MainWindow));
  closeProgram();
  EXPECT_EQ(settingValue("Window", "ShowCmd"), "3");
  EXPECT_EQ(settingValue("Window", "X"), "20");
  EXPECT_EQ(settingValue("Window", "W"), "1000");
  EXPECT_EQ(settingValue("Window", "H"), "700");
  // The next start is maximized again, and restoring gives the stored rectangle.
  ASSERT_TRUE(startProgram());
  EXPECT_TRUE(IsZoomed(MainWindow));
  ShowWindow(MainWindow, SW_RESTORE);
  RECT r;
  GetWindowRect(MainWindow, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 1000);
  EXPECT_EQ(r.bottom - r.top, 700);
}

// The minimized state is not carried over: the file gets ShowCmd=1, so the next start shows a
// normal window.
TEST_F(StartupTest, MinimizedWindowIsStoredAsNormal) {
  startOn(folder);
  ShowWindow(MainWindow, SW_MINIMIZE);
  pumpMessages();
  ASSERT_TRUE(IsIconic(MainWindow));
  // A zero-sized client area moves no pane.
  RECT before = rectInParent(FileList);
  // The lParam of 0 means a client width and height of 0. Sending the message directly makes sure
  // that the layout code meets this case.
  SendMessageA(MainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
  RECT after = rectInParent(FileList);
  EXPECT_TRUE(EqualRect(&before, &after));
  closeProgram();
  EXPECT_EQ(settingValue("Window", "ShowCmd"), "1");
  // Windows moves a minimized window far off the screen, so 20 shows that the normal position was
  // stored, not the current one.
  EXPECT_EQ(settingValue("Window", "X"), "20");
  EXPECT_EQ(settingValue("Window", "W"), "1000");
}

TEST_F(StartupTest, FatalStartErrorWritesBackWhatWasRead) {
  writeSettingsFile("[Window]\nPreview=7\nLanguage=4096\n[Dir]\nCurrentDir=C:\\Photos\n");
  // A class of the same name makes the registration of the main window class fail.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Quillmark";
  // This succeeds only if the class name is free, so it relies on the previous test's closeProgram
  // having unregistered it.
  ASSERT_TRUE(RegisterClassA(&wc));
  SeenBox box;
  // Armed before the start, because the error box is modal and StartUp does not return until it is
  // answered.
  answerNextMessageBox(&box);
  EXPECT_FALSE(StartUp(GetModuleHandleA(nullptr)));
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Error: cannot register class!");
  // Language=4096 had already been read when the box appeared, so its title is in Slovenian.
  // LoadText follows CurrentLanguage, which is switched for this one comparison and then put back.
  CurrentLanguage = LanguageSlovenian;
  EXPECT_EQ(box.title, LoadText(413));
  CurrentLanguage = LanguageEnglish;
  EXPECT_EQ(MainWindow, nullptr);
  UnregisterClassA("Quillmark", GetModuleHandleA(nullptr));
  // The 7 read at start is written back as 1 here too, as after a normal exit.
  EXPECT_EQ(settingValue("Window", "Preview"), "1");
  EXPECT_EQ(settingValue("Window", "Language"), "4096");
  EXPECT_EQ(settingValue("Dir", "CurrentDir"), "C:\\Photos");
  EXPECT_EQ(settingValue("Window", "ImageData"), "1");  // missing keys are added with their defaults
  // No window was made and the file held no position, columns or pane sizes, so these keys stay
  // absent instead of getting invented values.
  EXPECT_EQ(settingValue("Window", "X"), "<missing>");
  EXPECT_EQ(settingValue("List", "Columns"), "<missing>");
  EXPECT_EQ(settingValue("Window", "TreePageWidth"), "<missing>");
}

}  // namespace
