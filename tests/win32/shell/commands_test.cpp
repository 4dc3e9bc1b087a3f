// Commands of the main window: the transform and replace buttons reach their commands, Enter
// in a field presses nothing, F5 refreshes, the quantization table opens matrix windows, the
// clipboard state follows activation, and the preview and histogram switches behave as the
// settings say (volume arrival: auto_download_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "commands/win32/transform_command.h"
#include "dialog_answer.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "shell/win32/command_table.h"
#include "shell/win32/control_table.h"
#include "shell/win32/startup.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "transform/transform.h"
#include "uikit/win32/message_box.h"

namespace {

// Each test starts the main window on a folder, drives it with clicks, posted keys or sent window
// messages, and then checks what came of it: bytes on disk, control states, globals such as
// DisplayFlags, or saved settings. Files that the first list should show are made before startOn,
// and later ones need a refresh. Saved settings are read after closeProgram. The free functions
// below the fixture watch windows from outside: one records the commands a field receives, the
// others find the open matrix windows and read their cells.
class CommandsTest : public ShellTest {
 protected:
  void setField(int id, const char* text) { SetWindowTextA(TabPageControl(id), text); }
  std::string field(int id) { return windowTitle(TabPageControl(id)); }
};

// Every button and check box of the control table, and both links, reach a command through the
// command table; labels, lines and frames reach none. The rows that answer one notification only
// answer no other.
TEST(CommandTable, EveryButtonOfTheControlTableHasItsCommand) {
  int commands = 0;
  for (int i = 0; i < ControlTableCount; ++i) {
    const ControlRow& row = ControlTable[i];
    const std::string type = row.className;
    if (type != "BUTTON" && type != "STATIC") continue;  // fields and lists: below
    const bool frame = type == "BUTTON" && (row.style & BS_TYPEMASK) == BS_OWNERDRAW;
    const bool link = type == "STATIC" && (row.style & SS_NOTIFY);
    const bool command = (type == "BUTTON" && !frame) || link;
    commands += command;
    EXPECT_EQ(FindCommandHandler(row.id, link ? STN_CLICKED : BN_CLICKED) != nullptr, command) << row.id;
  }
  EXPECT_EQ(commands, 37);  // 26 buttons, 9 check boxes, 2 links
  const struct {
    int id, code;
    bool answered;
  } cases[] = {{IdLanguageList, CBN_SELCHANGE, true}, {IdLanguageList, CBN_DROPDOWN, false},
               {IdFolderTree, 100, true},           {IdFolderTree, 0, false},
               {IdPreview, 2, true},                {IdPreview, 1, false},
               {IdHistogram, 1, true},              {IdHistogram, 2, false},
               {IdMailLink, STN_DBLCLK, false},     {IdSubfolderFormat, EN_CHANGE, true},
               {IdRefresh, 1, true},                {IdRenumberOffset, EN_CHANGE, false},
               {IdDateNameFormat, EN_CHANGE, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindCommandHandler(c.id, c.code) != nullptr, c.answered) << c.id << " " << c.code;
  }
}

TEST_F(CommandsTest, TransformAndReplaceButtonsReachTheirCommands) {
  QM_REQUIRE_CORPUS();
  const std::string photo = folder + "\\a.jpg", expectedPath = folder + "\\expected.out";
  const std::vector<unsigned char> original = readFileBytes(corpusFile("Nikon_D70.jpg"));
  ASSERT_TRUE(writeFileBytes(photo, original));
  startOn(folder);
  for (const TransformButton& button : TransformButtons) {  // nothing selected: every file
    JpegFile* file = createJpegFile();
    ASSERT_TRUE(transformJpegFile(file, photo.c_str(), expectedPath.c_str(), button.command->flags));
    destroyJpegFile(file);
    clickTabPageButton(button.id);
    EXPECT_EQ(readFileBytes(photo), readFileBytes(expectedPath)) << button.id;
    ASSERT_TRUE(writeFileBytes(photo, original));
  }
  selectOnlyRow(0);
  for (int id : {IdReplaceExifFile, IdReplaceExifClipboard}) {
    SeenBox question;
    answerNextMessageBox(&question, IDNO);
    clickTabPageButton(id);
    EXPECT_EQ(question.text, "Do you really want to replace EXIF block in JPEG file?") << id;
    EXPECT_EQ(readFileBytes(photo), original) << "answered No, nothing changes";
  }
}

// Records the commands a window receives.
WNDPROC originalProc = nullptr;
// Filled by the window procedure below, which has no parameter for a test's own data, so the test
// clears it before use.
std::vector<std::pair<HWND, WPARAM>> commands;
// Passes every message on to the field's former procedure, so the field behaves as usual while it
// is watched.
LRESULT CALLBACK recordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back({window, wParam});
  return CallWindowProcA(originalProc, window, message, wParam, lParam);
}

TEST_F(CommandsTest, EnterInAFieldPressesNoButton) {
  startOn(folder);
  HWND prefix = TabPageControl(IdPrefixText);
  setField(IdPrefixText, "pre_");
  originalProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(prefix, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordCommands)));
  commands.clear();
  SetFocus(prefix);
  PostMessageA(prefix, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(prefix, WM_KEYUP, VK_RETURN, 0xC0000001);
  pumpMessages();
  SetWindowLongPtrA(prefix, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, prefix);
  EXPECT_EQ(commands[0].second, static_cast<WPARAM>(IDOK));
  EXPECT_EQ(GetFocus(), prefix);
  // Tab moves on to the next control through the dialog manager.
  PostMessageA(prefix, WM_KEYDOWN, VK_TAB, 1);
  pumpMessages();
  EXPECT_NE(GetFocus(), prefix);
}

TEST_F(CommandsTest, F5AnywhereRefreshesTheFileList) {
  startOn(folder);
  EXPECT_EQ(listRows(FileList), 0);
  makeFile(folder + "\\new.jpg", 10);
  HWND prefix = TabPageControl(IdPrefixText);
  SetFocus(prefix);
  PostMessageA(prefix, WM_KEYDOWN, VK_F5, 1);
  pumpMessages();
  EXPECT_EQ(listRows(FileList), 1);
}

// The last parameter carries the address of the caller's vector. Returning TRUE keeps the
// enumeration going after a match, so more than one window can be collected.
BOOL CALLBACK collectMatrixWindow(HWND w, LPARAM p) {
  char name[64];
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "DataDisplayClass") == 0 && IsWindowVisible(w)) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  }
  return TRUE;
}

// EnumThreadWindows visits the non-child windows of the calling thread, so a matrix window is
// found only if this thread created it.
std::vector<HWND> matrixWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), collectMatrixWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Returns the texts in the z-order of the child windows and skips children that are not edit
// controls. The comparison with the table's values below relies on that order.
std::vector<std::string> cellTexts(HWND matrix) {
  std::vector<std::string> texts;
  for (HWND c = GetWindow(matrix, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[16];
    GetClassNameA(c, name, sizeof name);
    if (_stricmp(name, "EDIT") == 0) texts.push_back(windowTitle(c));
  }
  return texts;
}

TEST_F(CommandsTest, QuantizationTablesOpenInTheirOwnWindows) {
  QM_REQUIRE_CORPUS();
  startOn(windowsPath(corpusDir()));
  int row = -1;
  for (int i = 0; i < listRows(FileList); ++i) {
    if (listText(FileList, i, 0) == "Canon_40D.jpg") row = i;
  }
  ASSERT_GE(row, 0);
  selectOnlyRow(row);
  JpegFile* file = createJpegFile();
  ASSERT_TRUE(loadJpegFile(file, SelectedPath, false, false));
  HWND tables = TabPageControl(IdQuantTableList);
  // CB_SETCURSEL sends no selection notification to the parent, so the button has to work from the
  // current choice in the list.
  SendMessageA(tables, CB_SETCURSEL, 1, 0);
  clickTabPageButton(IdShowQuantTable);
  SendMessageA(tables, CB_SETCURSEL, 3, 0);
  clickTabPageButton(IdShowQuantTable);
  std::vector<HWND> windows = matrixWindows();
  ASSERT_EQ(windows.size(), 2u);
  // The enumeration order is not relied on: " 1 " with its spaces occurs in "Quant. table 1 [" but
  // not in the title of table 3.
  HWND first = windowTitle(windows[0]).find(" 1 ") != std::string::npos ? windows[0] : windows[1];
  HWND second = first == windows[0] ? windows[1] : windows[0];
  EXPECT_EQ(windowTitle(first), "Quant. table 1 [Canon_40D.jpg]");
  EXPECT_EQ(windowTitle(second), "Quant. table 3 [Canon_40D.jpg]");
  RECT client;
  GetClientRect(first, &client);
  EXPECT_EQ(client.right, 335);
  EXPECT_EQ(client.bottom, 335);
  std::vector<std::string> cells = cellTexts(first);
  ASSERT_EQ(cells.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(cells[i], std::to_string(file->quant[1].values[i])) << i;
  for (const std::string& cell : cellTexts(second)) EXPECT_EQ(cell, "0");  // the file has no table 3
  HWND cell = GetWindow(first, GW_CHILD);
  while (cell && windowTitle(cell) != cells[0]) cell = GetWindow(cell, GW_HWNDNEXT);
  ASSERT_NE(cell, nullptr);
  RECT text;
  SendMessageA(cell, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  EXPECT_EQ(text.top, 13);
  destroyJpegFile(file);
  // Closing one matrix window must leave the other open. The second is then destroyed too, so none
  // is left over.
  DestroyWindow(first);
  EXPECT_EQ(matrixWindows(), std::vector<HWND>{second});
  DestroyWindow(second);
}

TEST_F(CommandsTest, ReplaceFromClipboardFollowsTheClipboardOnActivation) {
  makeFile(folder + "\\a.jpg", 10);
  startOn(folder);
  HWND replace = TabPageControl(IdReplaceExifClipboard);
  SendMessageA(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(IsWindowEnabled(replace));  // nothing selected
  ASSERT_TRUE(OpenClipboard(MainWindow));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  // After this call succeeds the system owns the block, so it is not freed here. Sixteen zero
  // bytes are enough, since the test is about the format being present.
  SetClipboardData(ExifClipboardFormat, block);
  CloseClipboard();
  selectOnlyRow(0);
  SendMessageA(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(ExifOnClipboard);
  EXPECT_TRUE(IsWindowEnabled(replace));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SendMessageA(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(ExifOnClipboard);
  EXPECT_FALSE(IsWindowEnabled(replace));
}

TEST_F(CommandsTest, PreviewAndHistogramSwitches) {
  // With a tree height of 250 the preview's top is expected at 254, four pixels below the tree's
  // height.
  startOn(folder, "TreePageHeight=250\n");
  HWND preview = GetDlgItem(MainWindow, IdPreview);
  EXPECT_FALSE(IsWindowVisible(preview));
  SendMessageA(TabPageControl(IdPreviewSwitch), BM_CLICK, 0, 0);
  EXPECT_TRUE(DisplayFlags.preview);
  EXPECT_TRUE(IsWindowVisible(preview));
  EXPECT_EQ(rectInParent(preview).top, 254);
  SendMessageA(TabPageControl(IdHistogramSwitch), BM_CLICK, 0, 0);
  EXPECT_TRUE(DisplayFlags.histogram);
  // The histogram window reports that the user closed it.
  SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(IdHistogram, 1), 0);
  EXPECT_FALSE(DisplayFlags.histogram);
  // This close did not go through the check box, so the box has to be brought into line with the
  // flag.
  EXPECT_EQ(SendMessageA(TabPageControl(IdHistogramSwitch), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  closeProgram();
  EXPECT_EQ(settingValue("Window", "Preview"), "1");
  EXPECT_EQ(settingValue("Window", "Histogram"), "0");
}

TEST_F(CommandsTest, SubfolderFormatFollowsItsField) {
  startOn(folder);
  setField(IdSubfolderFormat, "%2d.%2m.%4y");
  // The global follows as soon as the text is set, with no button pressed.
  EXPECT_STREQ(SubfolderFormat, "%2d.%2m.%4y");
  closeProgram();
  EXPECT_EQ(settingValue("AutoDL", "DateFormat"), "%2d.%2m.%4y");
}

}  // namespace
