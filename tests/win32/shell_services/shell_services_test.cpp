// Shell services under Wine: numeric edit filtering with its caret and guard, pop-up help for
// the control under the pointer, error boxes for JPEG codes, the file and folder choosers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_answer.h"
#include "message_pump.h"
#include "screenshot.h"
#include "shell/win32/app_window.h"
#include "shell/win32/shell_services.h"
#include "test_paths.h"
#include "uikit/texts.h"

namespace {

std::vector<bool> filterResults;  // what FilterNumberEdit returned on each EN_CHANGE

LRESULT CALLBACK parentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    // The edit control sends EN_CHANGE synchronously, so the filter has run by the time the
    // SendMessageA that changed the text returns. A text rewrite inside the filter re-enters this
    // line, and the inner result is stored before the outer one.
    filterResults.push_back(FilterNumberEdit(w, LOWORD(wParam)));
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// Counts the windows this thread makes while it lives (a thread hook on window creation), and
// refuses to make them.
class WindowsMade {
 public:
  WindowsMade() : hook_(SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId())) { made_ = 0; }
  ~WindowsMade() { UnhookWindowsHookEx(hook_); }
  int count() const { return hook_ ? made_ : -1; }

 private:
  static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      ++made_;
      return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static int made_;
  HHOOK hook_;
};
int WindowsMade::made_ = 0;

class ShellServices : public ::testing::Test {
 protected:
  void SetUp() override {
    AppInstance = GetModuleHandleA(nullptr);
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = parentProc;
      wc.hInstance = AppInstance;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = "QmServicesTestParent";
      registered = RegisterClassA(&wc) != 0;
    }
    parent = CreateWindowExA(0, "QmServicesTestParent", "Services", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500,
                             300, nullptr, nullptr, AppInstance, nullptr);
    ASSERT_TRUE(parent);
    MainWindow = parent;
    saved = CurrentLanguage;
    CurrentLanguage = LanguageEnglish;
    filterResults.clear();
    pumpPending();
  }
  void TearDown() override {
    CurrentLanguage = saved;
    DestroyWindow(parent);
    MainWindow = nullptr;
    pumpPending();
  }
  HWND child(const char* cls, const char* text, DWORD style, int id, int x, int y, int w = 120, int h = 24) {
    return CreateWindowExA(0, cls, text, WS_CHILD | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
  }
  LPARAM screenPointOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  HWND popup() { return FindWindowA(HelpPopupClass, nullptr); }
  HWND parent = nullptr;
  Language saved = 0;
};

}  // namespace

TEST_F(ShellServices, TypingIntoANumberFieldKeepsDigitsAndMovesTheCaretBack) {
  HWND edit = child("EDIT", "", WS_VISIBLE | WS_BORDER | ES_CENTER, 214, 10, 10);
  SetFocus(edit);
  // The field goes "1", "1a" cut back to "1", then "12". Were the caret left at the start after
  // the cut, the 2 would land before the 1 and give "21".
  for (char c : std::string("1a2")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
  char text[64];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "12");
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  // The rewrite's own change notification came back while the guard was set.
  EXPECT_NE(std::find(filterResults.begin(), filterResults.end(), false), filterResults.end());
}

TEST_F(ShellServices, PastedTextKeepsOnlyTheFirstMinus) {
  struct Case {
    DWORD style;
    const char* pasted;
    const char* kept;
  } cases[] = {
      {ES_NUMBER, "5-3-2", "5-32"},  {ES_CENTER, "-12x-3", "-123"}, {ES_NUMBER, "4-", "4-"},
      {ES_CENTER, "a-b-c", "-"},     {0, "5-3-2a", "5-3-2a"},  // not a number field: left alone
  };
  int id = 271;
  for (const Case& c : cases) {
    HWND edit = child("EDIT", "", WS_VISIBLE | WS_BORDER | c.style, id++, 10, 40);
    // ES_NUMBER restricts typed characters only, so text inserted this way reaches the control
    // whole and the filter alone has to reduce it. In "5-3-2" the first minus stays, even in the
    // middle, and the second goes: "5-32".
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.pasted));
    char text[64];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, c.kept) << c.pasted;
    DestroyWindow(edit);
  }
}

TEST_F(ShellServices, RightClickShowsTheControlsDescription) {
  HWND lower = child("BUTTON", LoadText(461), WS_VISIBLE, 204, 10, 10, 160);
  ASSERT_TRUE(ShowContextHelp(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lower), screenPointOf(lower)));
  HWND p = popup();
  ASSERT_TRUE(p) << "no help pop-up";
  char text[512];
  GetWindowTextA(p, text, sizeof text);
  EXPECT_STREQ(text, "Changes extension of the selected files to lower case");
  saveWindowScreenshot(parent, "context_help_popup");
  // The next click closes it.
  SendMessageA(p, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  pumpPending();  // the close the click posted
  EXPECT_FALSE(popup());
}

TEST_F(ShellServices, KeyPressClosesThePopupAndF1UsesTheHelpInformation) {
  HWND upper = child("BUTTON", LoadText(462), WS_VISIBLE, 205, 10, 10, 160);
  RECT r;
  GetWindowRect(upper, &r);
  HELPINFO info = {};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = 205;
  info.hItemHandle = upper;
  info.MousePos = {r.left + 5, r.top + 5};
  ASSERT_TRUE(ShowContextHelp(parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
  HWND p = popup();
  ASSERT_TRUE(p);
  char text[512];
  GetWindowTextA(p, text, sizeof text);
  EXPECT_STREQ(text, LoadText(205));
  SendMessageA(p, WM_KEYDOWN, VK_SPACE, 0);
  pumpPending();  // the close the key posted
  EXPECT_FALSE(popup());
}

TEST_F(ShellServices, LabelsWithoutTextsHiddenChildrenAndOtherMessagesShowNothing) {
  // "Offset" label with its own id 207: no description, so no pop-up, but handled.
  HWND offset = child("STATIC", LoadText(464), WS_VISIBLE, 207, 10, 10);
  EXPECT_TRUE(ShowContextHelp(parent, WM_CONTEXTMENU, 0, screenPointOf(offset)));
  EXPECT_FALSE(popup());
  // A label without an id describes the control after it.
  HWND label = child("STATIC", "Prefix", WS_VISIBLE, -1, 10, 50);
  child("EDIT", "", WS_VISIBLE | WS_BORDER, 209, 140, 50);
  EXPECT_TRUE(ShowContextHelp(parent, WM_CONTEXTMENU, 0, screenPointOf(label)));
  HWND p = popup();
  ASSERT_TRUE(p);
  char text[512];
  GetWindowTextA(p, text, sizeof text);
  EXPECT_STREQ(text, "Add specified prefix to the file names");
  SendMessageA(p, WM_KEYDOWN, VK_ESCAPE, 0);
  pumpPending();
  // A control of a hidden tab is skipped: at its place there is no visible child.
  HWND hidden = child("BUTTON", LoadText(463), 0, 206, 10, 90);
  EXPECT_FALSE(ShowContextHelp(parent, WM_CONTEXTMENU, 0, screenPointOf(hidden)));
  EXPECT_FALSE(popup());
  // The message-box buttons carry no help, and other messages are not handled.
  HWND ok = child("BUTTON", "OK", WS_VISIBLE, 1, 10, 130);
  EXPECT_TRUE(ShowContextHelp(parent, WM_CONTEXTMENU, 0, screenPointOf(ok)));
  EXPECT_FALSE(popup());
  EXPECT_FALSE(ShowContextHelp(parent, WM_COMMAND, 0, 0));
}

TEST_F(ShellServices, ReportJpegErrorShowsTheMessageTitledWithThePath) {
  std::string title, message;
  DialogAnswer a;
  a.button = IDOK;
  a.inspect = [&](HWND box) {
    title = windowText(box);
    message = windowText(GetDlgItem(box, 80));
    EXPECT_TRUE(GetDlgItem(box, 81)) << "error icon";
  };
  answerNextDialog(a);
  EXPECT_EQ(ReportJpegError("C:\\a.jpg", 10), IDOK);
  EXPECT_EQ(title, "C:\\a.jpg");
  EXPECT_EQ(message, "EXIF block not present");
  answerNextDialog(a);
  ReportJpegError(nullptr, 20);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(message, "Only baseline JPEGs are supported");
  // Codes without a message show nothing: no window is made during the call, nor by anything
  // it left in the queue (a window it tried to make is refused, so that the test cannot hang).
  {
    WindowsMade made;
    EXPECT_EQ(ReportJpegError("C:\\a.jpg", 1), IDCANCEL);
    pumpPending();
    EXPECT_EQ(made.count(), 0);
  }
}

TEST_F(ShellServices, SaveDialogTakesTheFiltersAndTheTypedName) {
  std::string folder = scratchDir();
  std::string wanted = folder + "\\block.xif";
  char filter[TextBufferSize];
  // AskFileName changes the filter in place, so it gets a writable copy, and a fresh one before
  // the second call.
  std::strcpy(filter, LoadText(480));
  char name[MAX_PATH] = "proposed.xif";
  std::string dialogTitle;
  DialogAnswer a;
  a.button = IDOK;
  a.inspect = [&](HWND dialog) {
    dialogTitle = windowText(dialog);
    // The file name field of the classic and the explorer-style dialog.
    HWND field = GetDlgItem(dialog, 0x47C);  // cmb13
    if (!field) field = GetDlgItem(dialog, 0x480);  // edt1
    ASSERT_TRUE(field) << "no file name field";
    SetWindowTextA(field, wanted.c_str());
  };
  answerNextDialog(a);
  ASSERT_TRUE(AskFileName(parent, name, sizeof name, filter, 476, false));
  EXPECT_EQ(dialogTitle, "Save EXIF data");
  EXPECT_STRCASEEQ(name, wanted.c_str());
  // The "|" separators became zeros: "EXIF Files (*.xif)" NUL "*.xif" NUL NUL.
  EXPECT_STREQ(filter, "EXIF Files (*.xif)");
  EXPECT_STREQ(filter + std::strlen(filter) + 1, "*.xif");
  // The description has 18 characters, so the pattern starts at 19, its five characters end with
  // the zero at 24, and the zero closing the list is at 25.
  EXPECT_EQ(filter[std::strlen("EXIF Files (*.xif)") + 1 + 6], 0);
  // Cancel gives false.
  answerNextDialog(IDCANCEL);
  std::strcpy(filter, LoadText(480));
  EXPECT_FALSE(AskFileName(parent, name, sizeof name, filter, 479, true));
}

TEST_F(ShellServices, FolderChooserAddsOneTrailingBackslash) {
  char path[MAX_PATH] = "";
  answerNextDialog(IDOK);
  bool chosen = BrowseForFolder(parent, path);
  // Tells a chooser that never appeared, which is a failure, from one that had nothing selected,
  // which only skips the test.
  ASSERT_TRUE(lastDialogAnswered());
  if (!chosen) GTEST_SKIP() << "the folder chooser offered no initial selection to confirm";
  size_t len = std::strlen(path);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(path[len - 1], '\\');
  // A path of one character has nothing before its backslash to compare.
  if (len > 1) {
    EXPECT_NE(path[len - 2], '\\') << path;
  }
  answerNextDialog(IDCANCEL);
  EXPECT_FALSE(BrowseForFolder(parent, path));
}

TEST_F(ShellServices, OpenWithShellRefusesEmptyPathsAndOffersAChooserForUnknownTypes) {
  EXPECT_FALSE(OpenWithShell(nullptr));
  EXPECT_FALSE(OpenWithShell(""));
  std::string file = scratchDir() + "\\picture.qmunknown";
  ASSERT_TRUE(writeFileBytes(file, {'x'}));
  EXPECT_TRUE(OpenWithShell(file.c_str()));  // no association: the chooser is started
  // The path stays unquoted despite its spaces, because rundll32 hands everything after the entry
  // point name over as one string.
  EXPECT_EQ(OpenWithChooserParameters("C:\\Program Files\\a b.qmunknown"),
            "shell32.dll,OpenAs_RunDLL C:\\Program Files\\a b.qmunknown");
}
