// The "Uninstall" window in this process: its three templates with their texts, the heading
// font, the state before and after the removal, and how it ends (OK only; Cancel when the log
// is missing; the close box and Escape do nothing).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "message_pump.h"
#include "test_paths.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/win32/uninstaller.h"
#include "uninstall_fixtures.h"

namespace {

// UTF-8 as the 8-bit text the window gives back in the system's code page.
std::string ansi(const char* utf8) {
  wchar_t wide[512];
  char text[512];
  // The conversion goes through UTF-16, which both calls have on one side. The length -1 makes
  // each of them convert the terminator too, so `text` ends properly; both buffers limit a text to
  // 512 units.
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

std::string textOf(HWND w) {
  char text[2048] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// The texts are UTF-8 and must pass through ansi() before they are compared with what a window
// returns.
struct Expected {
  Language language;
  const char* caption;
  const char* heading;
  const char* item;
  std::vector<const char*> statics;  // the texts without an id
};

const Expected expectedWindows[] = {
    {LanguageEnglish, "Removing application\"Quillmark v1.2a\"", "Removing files", "Removing: ",
     {"Files are being removed from your computer. Please wait...", "Total progress:"}},
    {LanguageSlovenian, "Odstranjevanje programa \"Quillmark v1.2a\"", "Odstranjevanje datotek", "Odstranjujem: ",
     {"Poteka odstranjevanje aplikacije z vašega računalnika. Prosimo počakajte...", "Celotni napredek:"}},
    {LanguageCroatian, "Uklanjanje programa \"Quillmark v1.2a\"", "Uklanjanje datoteka", "Uklanjam: ",
     {"U toku je uklanjanje aplikacije s vašeg računala. Molimo pričekajte...", "Cjelokupni napredak:"}},
};

// A run in a scratch folder with the given log (none when `log` is null).
struct WindowFixture {
  // Prepares all that the window procedure receives through the creation parameter. The progress
  // bar class must be registered before a dialog containing one is created. A null `log` writes no
  // file, while an empty list still writes an empty install.log.
  explicit WindowFixture(const std::vector<std::string>* log) : folder(scratchDir()) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    if (log) writeInstallLog(folder, *log);
    state.folder = folder + "\\";
    state.instance = GetModuleHandleA(nullptr);
    state.headingFont = CreateUninstallHeadingFont();
    ClearDeferredPaths();
  }
  ~WindowFixture() {
    // The heading control uses this font, so the window has to be gone before the fixture is. The
    // language and the deferred paths are global and are reset here so that they don't leak into
    // the next test.
    DeleteObject(state.headingFont);
    CurrentLanguage = LanguageEnglish;
    ClearDeferredPaths();
  }
  std::string folder;
  UninstallState state;
};

BOOL CALLBACK collectStatics(HWND child, LPARAM param) {
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  // Controls with the id -1 can't be fetched by GetDlgItem, so they are found by class. The
  // heading and the item text have ids of their own and are checked directly.
  if (lstrcmpiA(cls, "Static") == 0 && GetDlgCtrlID(child) == -1 && !textOf(child).empty())
    reinterpret_cast<std::vector<std::string>*>(param)->push_back(textOf(child));
  return TRUE;
}

// Where the dialog manager puts a control: position and size are mapped from dialog units each.
RECT dialogRect(HWND dialog, int x, int y, int w, int h) {
  // Width and height travel in `right` and `bottom`, so they are rounded apart from the position.
  // With a horizontal base unit of 6, x = 1 and w = 1 map to 2 and 2 and end at 4, whereas x + w =
  // 2 would map to 3.
  RECT at = {x, y, w, h};
  MapDialogRect(dialog, &at);
  return RECT{at.left, at.top, at.left + at.right, at.top + at.bottom};
}

bool okEnabled(HWND w) { return IsWindowEnabled(GetDlgItem(w, UninstallOkId)) != 0; }

}  // namespace

TEST(UninstallWindow, EachLanguageHasItsTemplateTextsAndLayout) {
  const std::vector<std::string> log = {};
  for (const Expected& e : expectedWindows) {
    WindowFixture f(&log);
    // Must be set before LocalizedDialogName is called for the template. No messages are pumped in
    // this test, so the texts are still those from before the removal.
    CurrentLanguage = e.language;
    HWND w = CreateDialogParamA(f.state.instance, LocalizedDialogName("Uninstall"), nullptr, UninstallWindowProc,
                                reinterpret_cast<LPARAM>(&f.state));
    ASSERT_NE(w, nullptr) << LocalizedDialogName("Uninstall");
    EXPECT_EQ(textOf(w), ansi(e.caption));
    EXPECT_EQ(textOf(GetDlgItem(w, UninstallHeadingId)), ansi(e.heading));
    EXPECT_EQ(textOf(GetDlgItem(w, UninstallItemTextId)), ansi(e.item));
    EXPECT_EQ(textOf(GetDlgItem(w, UninstallOkId)), "&Ok");
    std::vector<std::string> statics;
    EnumChildWindows(w, collectStatics, reinterpret_cast<LPARAM>(&statics));
    for (const char* s : e.statics)
      EXPECT_NE(std::find(statics.begin(), statics.end(), ansi(s)), statics.end()) << s;

    // Positions in dialog units, as the templates give them.
    struct Place {
      int id, x, y, w, h;
    } places[] = {{UninstallOkId, 234, 171, 50, 15},
                  {UninstallHeadingId, 100, 5, 180, 25},
                  {UninstallItemTextId, 100, 70, 180, 25},
                  {UninstallProgressId, 100, 110, 180, 10}};
    for (const Place& p : places) {
      RECT want = dialogRect(w, p.x, p.y, p.w, p.h);
      RECT got;
      GetWindowRect(GetDlgItem(w, p.id), &got);
      // GetWindowRect answers in screen coordinates, while `want` is relative to the client area.
      // The count 2 maps both corners of the rectangle.
      MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT*>(&got), 2);
      EXPECT_TRUE(EqualRect(&want, &got)) << "control " << p.id << " want " << want.left << "," << want.top << ","
                                          << want.right << "," << want.bottom << " got " << got.left << ","
                                          << got.top << "," << got.right << "," << got.bottom;
    }
    // With its origin at 0,0 the mapped rectangle's right and bottom are the client size itself,
    // which leaves out the caption and borders.
    RECT client, size = dialogRect(w, 0, 0, 290, 192);
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    DestroyWindow(w);
  }
}

TEST(UninstallWindow, StartsWithOkDisabledAndEndsWithTheClosingText) {
  WindowFixture f(nullptr);
  ASSERT_TRUE(makeFile(f.folder + "\\a.txt"));
  const std::vector<std::string> log = {"a.txt", "b.txt"};
  writeInstallLog(f.folder, log);
  HWND w = CreateDialogParamA(f.state.instance, LocalizedDialogName("Uninstall"), nullptr, UninstallWindowProc,
                              reinterpret_cast<LPARAM>(&f.state));
  ASSERT_NE(w, nullptr);
  // Before the posted start command runs.
  EXPECT_FALSE(okEnabled(w));
  HWND bar = GetDlgItem(w, UninstallProgressId);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 65535);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(bar));
  EXPECT_TRUE(exists(f.folder + "\\a.txt"));

  LOGFONTA font = {};
  HFONT used = reinterpret_cast<HFONT>(SendDlgItemMessageA(w, UninstallHeadingId, WM_GETFONT, 0, 0));
  ASSERT_EQ(used, f.state.headingFont);
  ASSERT_TRUE(GetObjectA(used, sizeof font, &font));
  EXPECT_STREQ(font.lfFaceName, "Times New Roman");
  EXPECT_EQ(font.lfHeight, 24);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfEscapement, 1);
  EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET);
  EXPECT_EQ(font.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(font.lfQuality, PROOF_QUALITY);

  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) >> 1);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) >> 1);

  EXPECT_TRUE(pumpUntil([w] { return okEnabled(w); })) << "the removal never ended";
  EXPECT_EQ(textOf(GetDlgItem(w, UninstallItemTextId)), LoadText(TextUninstallDone));
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 65535);
  EXPECT_FALSE(exists(f.folder + "\\a.txt"));
  DestroyWindow(w);
}

namespace {
HWND modalWindow = nullptr;
bool closeAttempted = false;
// Recognizes the window by its progress bar, as the caption depends on the language. Returning
// FALSE ends the enumeration at the first match, so `modalWindow` has to be null beforehand.
BOOL CALLBACK findUninstallWindow(HWND w, LPARAM) {
  if (IsWindowVisible(w) && GetDlgItem(w, UninstallProgressId)) modalWindow = w;
  return !modalWindow;
}
// Same search for the message box, known by its text control; the result goes to the caller's
// handle, which must start as null.
BOOL CALLBACK findMessageBox(HWND w, LPARAM found) {
  if (IsWindowVisible(w) && GetDlgItem(w, MessageTextId)) *reinterpret_cast<HWND*>(found) = w;
  return !*reinterpret_cast<HWND*>(found);
}
// Once the removal is done: tries the close box, Cancel and Escape, then presses OK.
void CALLBACK tryToCloseThenOk(HWND, UINT, UINT_PTR timer, DWORD) {
  // DialogBoxParamA blocks the test, so this runs as a timer callback dispatched by the dialog's
  // own message loop. It looks the window up afresh on each tick.
  modalWindow = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findUninstallWindow, 0);
  // Until the window is visible and the removal is done, the timer just keeps ticking.
  if (!modalWindow || !okEnabled(modalWindow)) return;
  if (!closeAttempted) {
    closeAttempted = true;
    SendMessageA(modalWindow, WM_CLOSE, 0, 0);
    SendMessageA(modalWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageA(modalWindow, WM_COMMAND, IDCANCEL, 0);
    // Escape is posted, not sent, because the dialog's loop turns it into a cancel command only
    // when it takes the key from the queue.
    PostMessageA(GetDlgItem(modalWindow, UninstallOkId), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(GetDlgItem(modalWindow, UninstallOkId), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    return;  // the next tick presses OK, after the keys are handled
  }
  // Stopped before the click, so that no later tick acts on a dialog that is ending. The id is the
  // one the system chose, as SetTimer was given no window.
  KillTimer(nullptr, timer);
  PostMessageA(GetDlgItem(modalWindow, UninstallOkId), BM_CLICK, 0, 0);
}
std::string errorTitle;
// Runs inside the message box's own loop and retries on each tick until the box is visible. The
// title is copied before OK is clicked, since the box is gone afterwards.
void CALLBACK answerError(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findMessageBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  KillTimer(nullptr, timer);
  errorTitle = textOf(box);
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}
}  // namespace

TEST(UninstallWindow, OnlyOkEndsItAfterTheRemoval) {
  const std::vector<std::string> log = {"nothing.txt"};
  WindowFixture f(&log);
  // The flag is shared at file level; left over as true, it would make the callback skip the
  // closing attempts.
  closeAttempted = false;
  SetTimer(nullptr, 0, 40, tryToCloseThenOk);
  const INT_PTR result = DialogBoxParamA(f.state.instance, LocalizedDialogName("Uninstall"), nullptr,
                                         UninstallWindowProc, reinterpret_cast<LPARAM>(&f.state));
  // Shows that the attempts really took place, so the result below means that OK ended the dialog
  // after them.
  EXPECT_TRUE(closeAttempted);
  EXPECT_EQ(result, UninstallOkId);
}

TEST(UninstallWindow, MissingLogEndsItWithCancelAfterTheErrorBox) {
  WindowFixture f(nullptr);
  errorTitle.clear();
  // Started before the blocking call, because the error box appears while DialogBoxParamA is still
  // running and nothing else would answer it.
  SetTimer(nullptr, 0, 30, answerError);
  const INT_PTR result = DialogBoxParamA(f.state.instance, LocalizedDialogName("Uninstall"), nullptr,
                                         UninstallWindowProc, reinterpret_cast<LPARAM>(&f.state));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(errorTitle, LoadText(TextErrorTitle));
}
