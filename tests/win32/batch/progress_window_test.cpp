// The batch frame under Wine: the six progress windows (size, controls, captions in the three
// languages, centring, Cancel marking without closing), the owner disabled while they are open,
// the target paths of a list view, and the walk (bar positions, Cancel and Abort ending it after
// the current file, a missing template). Screenshots of both windows in every language.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "batch/batch_text.h"
#include "batch/win32/batch_runner.h"
#include "language_scope.h"
#include "screenshot.h"
#include "uikit/texts.h"

namespace {

std::wstring wideText(HWND window) {
  // The buffer starts empty, so a failed read gives "". Text beyond 255 characters would be cut.
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return text;
}

// A template rectangle in pixels as the dialog manager places it: position and size converted
// apart, so the far edge is the converted position plus the converted size.
RECT dialogUnits(HWND dialog, int x, int y, int cx, int cy) {
  // MapDialogRect scales left and right by the horizontal unit and top and bottom by the vertical
  // one, so a width and a height can travel in right and bottom. With a horizontal base unit of 6,
  // x = 5 and cx = 5 become 8 + 8 = 16, while their sum 10 converted at once would give 15.
  RECT r = {x, y, cx, cy};
  MapDialogRect(dialog, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

RECT rectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // A null source window means screen coordinates, which is what GetWindowRect returns. The count
  // 2 treats the RECT as its two corner points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// RECT has no comparison of its own, so the edges are checked one by one, and a failure shows
// which of them moved.
void expectRect(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

std::string className(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A top-level window to own the progress window, with a list view of `rows` file names.
struct OwnerWindow {
  HWND window = nullptr;
  HWND list = nullptr;
  explicit OwnerWindow(int rows = 0) {
    // Both classes must be registered before use: the list view is created just below, and a
    // dialog template naming a progress bar cannot create its window while that class is unknown.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    window = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 300, 200, window, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 200;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < rows; ++i) {
      char name[32];
      // File names count from 1 while rows count from 0, so row 9 holds IMG_0010.jpg.
      wsprintfA(name, "IMG_%04d.jpg", i + 1);
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = name;
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // Destroying the owner also destroys the list view, its child.
  ~OwnerWindow() { DestroyWindow(window); }
  // Adds a row to the selection. The mask limits the change to the selected bit, and rows selected
  // earlier stay selected.
  void select(int row) {
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
};

// Heights and positions are in dialog units, as in the template, and go through dialogUnits before
// they are compared with pixels.
struct Template {
  int kind;
  int height;
  int cancelTop;
  bool secondBar;
};
const Template templates[] = {{ProgressOneBar, 60, 33, false}, {ProgressTwoBars, 75, 53, true}};

struct LanguageTexts {
  Language language;
  const wchar_t* caption;
  const wchar_t* cancel;
  const char* name;
};
// The escape \x010D ends at the following i, which is no hexadecimal digit. A letter from a to f
// in that place would be taken into the number.
const LanguageTexts languages[] = {
    {LanguageEnglish, L"Processing", L"&Cancel", "eng"},
    {LanguageSlovenian, L"Procesiram", L"&Prekli\x010Di", "slo"},
    {LanguageCroatian, L"Procesiram", L"&Odustani", "cro"},
};

// One dialog resource of the program as its template stores it.
struct TemplateItem {
  DWORD style;
  short x, y, cx, cy;
  WORD id;
  std::wstring windowClass;  // a predefined class as "#<atom>"
  std::wstring title;
};
struct DialogResource {
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring caption, face;
  WORD pointSize = 0;
  std::vector<TemplateItem> items;
};

// Reads one variable field of a dialog template and returns the word after it. A first word of
// FFFF announces a number in the next word, so FFFF 0082 gives "#130" and takes two words.
// Otherwise the field is text ending in a zero word, and an empty field is that single zero.
const WORD* readText(const WORD* p, std::wstring* text) {
  if (*p == 0xFFFF) {
    *text = L"#" + std::to_wstring(p[1]);
    return p + 2;
  }
  text->clear();
  while (*p) text->push_back(static_cast<wchar_t>(*p++));
  return p + 1;
}

// Walks the plain DLGTEMPLATE layout, in which the fields follow each other without offsets: each
// one must be read, wanted or not, to find the next. Returns false if the program has no dialog of
// that name.
bool readDialogResource(const char* name, DialogResource* d) {
  HRSRC found = FindResourceA(GetModuleHandleA(nullptr), name, reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!found) return false;
  const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(GetModuleHandleA(nullptr), found)));
  const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(p);
  d->style = header->style;
  d->x = header->x, d->y = header->y, d->cx = header->cx, d->cy = header->cy;
  // The fixed header takes 18 bytes, which is 9 words: two DWORDs, the item count and four shorts.
  p += 9;
  // Menu and window class are read only to move p past them.
  std::wstring menu, windowClass;
  p = readText(p, &menu);
  p = readText(p, &windowClass);
  p = readText(p, &d->caption);
  // Point size and face name are present only with this style. Reading them without it would take
  // the first item's bytes for a font.
  if (d->style & DS_SETFONT) {
    d->pointSize = *p++;
    p = readText(p, &d->face);
  }
  for (int i = 0; i < header->cdit; ++i) {
    // Items start on a four-byte boundary, while the text before them can end on any even address.
    // Adding 3 and clearing the low two bits moves an address ending in 6 to 8 and leaves 8 as it
    // is.
    p = reinterpret_cast<const WORD*>((reinterpret_cast<UINT_PTR>(p) + 3) & ~static_cast<UINT_PTR>(3));
    const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
    TemplateItem t = {item->style, item->x, item->y, item->cx, item->cy, item->id, L"", L""};
    p += 9;
    p = readText(p, &t.windowClass);
    p = readText(p, &t.title);
    // The word here is a byte count. When it is zero, p moves past the count alone.
    p += 1 + *p / 2;  // creation data
    d->items.push_back(t);
  }
  return true;
}

// Checks the stored resources rather than open windows, so the numbers are exact dialog units and
// the Slovenian caption is compared in full whatever the system code page is.
TEST(ProgressWindow, TheSixTemplates) {
  const DWORD frame = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
  const struct {
    const char* name;
    short height;
    const wchar_t* caption;
    const wchar_t* cancel;
  } cases[] = {
      {"ProcessingAbortDialogEng", 60, L"Processing", L"&Cancel"},
      {"ProcessingAbortDialogSlo", 60, L"Procesiram", L"&Prekli\x010Di"},
      {"ProcessingAbortDialogCro", 60, L"Procesiram", L"&Odustani"},
      {"ProcessingAbortExDialogEng", 75, L"Processing", L"&Cancel"},
      {"ProcessingAbortExDialogSlo", 75, L"Procesiram", L"&Prekli\x010Di"},
      {"ProcessingAbortExDialogCro", 75, L"Procesiram", L"&Odustani"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogResource d;
    ASSERT_TRUE(readDialogResource(c.name, &d));
    EXPECT_EQ(d.style, frame);
    EXPECT_EQ(d.x, 20);
    EXPECT_EQ(d.y, 40);
    EXPECT_EQ(d.cx, 250);
    EXPECT_EQ(d.cy, c.height);
    EXPECT_EQ(d.caption, c.caption);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.face, L"Helv");
    const bool twoBars = c.height == 75;
    // The accesses below rely on this order: the text first, then one or two bars, Cancel last. A
    // wrong count therefore ends the test.
    ASSERT_EQ(d.items.size(), twoBars ? 4u : 3u);
    const TemplateItem& text = d.items[0];
    EXPECT_EQ(text.id, 100);
    EXPECT_EQ(text.windowClass, L"#130");  // static
    EXPECT_EQ(text.title, L"%1");
    EXPECT_EQ((std::vector<short>{text.x, text.y, text.cx, text.cy}), (std::vector<short>{5, 2, 240, 18}));
    // Runs over the items between the text and Cancel: index 1 alone for three items, 1 and 2 for
    // four. They carry the ids 101 and 102.
    for (size_t b = 1; b + 1 < d.items.size(); ++b) {
      const TemplateItem& bar = d.items[b];
      EXPECT_EQ(bar.id, 100 + b);
      EXPECT_EQ(_wcsicmp(bar.windowClass.c_str(), L"msctls_progress32"), 0);  // class names ignore case
      EXPECT_EQ(bar.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER));
      EXPECT_EQ((std::vector<short>{bar.x, bar.y, bar.cx, bar.cy}),
                (std::vector<short>{5, static_cast<short>(b == 1 ? 20 : 35), 240, 12}));
    }
    const TemplateItem& cancel = d.items.back();
    EXPECT_EQ(cancel.id, IDCANCEL);
    EXPECT_EQ(cancel.windowClass, L"#128");  // button
    EXPECT_EQ(cancel.title, c.cancel);
    EXPECT_EQ(cancel.style & (BS_DEFPUSHBUTTON | WS_TABSTOP), static_cast<DWORD>(BS_DEFPUSHBUTTON | WS_TABSTOP));
    EXPECT_EQ((std::vector<short>{cancel.x, cancel.y, cancel.cx, cancel.cy}),
              (std::vector<short>{97, static_cast<short>(twoBars ? 53 : 33), 55, 15}));
  }
}

TEST(ProgressWindow, EveryTemplateInEveryLanguage) {
  OwnerWindow owner;
  for (const LanguageTexts& l : languages) {
    // The language has to be set before the window opens, since it decides which template is
    // loaded.
    LanguageScope scope(l.language);
    for (const Template& t : templates) {
      SCOPED_TRACE(std::string(l.name) + " kind " + std::to_string(t.kind));
      HWND window = OpenProgressWindow(owner.window, t.kind);
      ASSERT_NE(window, nullptr);
      EXPECT_FALSE(IsWindowEnabled(owner.window));
      EXPECT_TRUE(IsWindowVisible(window));
      EXPECT_EQ(GetWindow(window, GW_OWNER), owner.window);
      EXPECT_EQ(wideText(window), l.caption);
      const LONG style = GetWindowLongA(window, GWL_STYLE);
      EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);

      RECT client;
      GetClientRect(window, &client);
      // The template size describes the client area; caption and frame are added around it.
      expectRect(client, dialogUnits(window, 0, 0, 250, t.height), "client area");
      // Centred on the screen (differences halved as CenterWindow does).
      RECT frame;
      GetWindowRect(window, &frame);
      // The shift rounds down where a division would round towards zero. The two differ if the
      // window is larger than the screen by an odd number: -3 >> 1 is -2, while -3 / 2 is -1.
      EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) >> 1);
      EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) >> 1);

      HWND text = GetDlgItem(window, ProgressFileName);
      ASSERT_NE(text, nullptr);
      // The placeholder of the template is still there, because no file has been reported yet.
      EXPECT_EQ(wideText(text), L"%1");
      expectRect(rectInClient(window, text), dialogUnits(window, 5, 2, 240, 18), "text 100");

      HWND cancel = GetDlgItem(window, IDCANCEL);
      ASSERT_NE(cancel, nullptr);
      // The Slovenian caption is the only one of the three with a letter outside ASCII, so it is
      // compared only under code page 1250, which has that letter.
      if (GetACP() == 1250 || l.language == LanguageEnglish || l.language == LanguageCroatian) {
        EXPECT_EQ(wideText(cancel), l.cancel);  // an ANSI window shows the letters of its code page
      }
      EXPECT_EQ(GetWindowLongA(cancel, GWL_STYLE) & (BS_DEFPUSHBUTTON | WS_TABSTOP), BS_DEFPUSHBUTTON | WS_TABSTOP);
      expectRect(rectInClient(window, cancel), dialogUnits(window, 97, t.cancelTop, 55, 15), "Cancel");

      for (int bar : {ProgressFileBar, ProgressStageBar}) {
        HWND control = GetDlgItem(window, bar);
        if (bar == ProgressStageBar && !t.secondBar) {
          EXPECT_EQ(control, nullptr);
          continue;
        }
        ASSERT_NE(control, nullptr) << bar;
        EXPECT_EQ(className(control), "msctls_progress32") << bar;
        // With FALSE the message returns the upper limit of the range, so positions can be read as
        // percentages.
        EXPECT_EQ(SendMessageA(control, PBM_GETRANGE, FALSE, 0), 100) << bar;
        expectRect(rectInClient(window, control), dialogUnits(window, 5, bar == ProgressFileBar ? 20 : 35, 240, 12),
                   "bar");
      }
      EXPECT_TRUE(CloseProgressWindow(owner.window, window));
      EXPECT_FALSE(IsWindow(window));
      EXPECT_TRUE(IsWindowEnabled(owner.window));
    }
  }
}

TEST(ProgressWindow, CancelAndTheCloseBoxMarkTheRunWithoutClosing) {
  OwnerWindow owner;
  HWND window = OpenProgressWindow(owner.window, ProgressOneBar);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AbortRequested, 0);
  EXPECT_FALSE(PumpAndCheckAbort(window));
  // BM_CLICK is sent, not posted, so the dialog has handled the click by the time the call returns
  // and the flag can be read without pumping.
  SendMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_EQ(AbortRequested, 1);
  EXPECT_TRUE(PumpAndCheckAbort(nullptr));  // the argument is not used
  EXPECT_TRUE(IsWindow(window));
  CloseProgressWindow(owner.window, window);
  EXPECT_EQ(AbortRequested, 1);  // only opening a window resets it

  window = OpenProgressWindow(owner.window, ProgressTwoBars);
  EXPECT_EQ(AbortRequested, 0);
  // The close command is posted and waits in the queue. The check below therefore holds only if
  // PumpAndCheckAbort dispatches messages first and reads the flag afterwards.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(PumpAndCheckAbort(window));
  EXPECT_TRUE(IsWindow(window));
  CloseProgressWindow(owner.window, window);
}

TEST(ProgressWindow, AMissingTemplateLeavesTheOwnerDisabledUntilClosed) {
  OwnerWindow owner;
  LanguageScope scope(1);  // a language value without a dialog suffix
  HWND window = OpenProgressWindow(owner.window, ProgressOneBar);
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner.window));
  // Closing accepts the null window and still enables the owner. An operation must make this call
  // even after a failed open, or its owner stays disabled.
  EXPECT_TRUE(CloseProgressWindow(owner.window, window));
  EXPECT_TRUE(IsWindowEnabled(owner.window));
}

// The walk as an operation runs it: in a progress window of `kind` opened over the owner first
// and closed after it.
int walkInWindow(HWND owner, int kind, char** paths, int count, BatchStep step, void* context) {
  HWND window = OpenProgressWindow(owner, kind);
  const int done = WalkTargetPaths(window, paths, count, step, context);
  CloseProgressWindow(owner, window);
  return done;
}

std::vector<std::string> pathsOf(char** paths, int count) {
  std::vector<std::string> v;
  // A slot can be null, and a std::string must not be built from a null pointer.
  for (int i = 0; i < count; ++i) v.push_back(paths[i] ? paths[i] : "<null>");
  return v;
}

TEST(TargetPaths, AllRowsWithoutSelectionElseTheSelectedInListOrder) {
  OwnerWindow owner(12);
  char** paths = nullptr;
  // Starting at -1 shows that the call wrote the count, also where the result is 0.
  int count = -1;
  ASSERT_TRUE(CollectTargetPaths(owner.list, "C:\\photos", &paths, &count));
  ASSERT_EQ(count, 12);
  EXPECT_STREQ(paths[0], "C:\\photos\\IMG_0001.jpg");
  EXPECT_STREQ(paths[11], "C:\\photos\\IMG_0012.jpg");
  EXPECT_TRUE(FreeTargetPaths(paths, count));

  // Rows are selected out of order on purpose: 9, 2, 5 must come back as rows 2, 5, 9, which are
  // files 3, 6 and 10. The folder "C:\" already ends in a backslash and gets no second one, unlike
  // "C:\photos" above.
  for (int row : {9, 2, 5}) owner.select(row);
  ASSERT_TRUE(CollectTargetPaths(owner.list, "C:\\", &paths, &count));
  EXPECT_EQ(pathsOf(paths, count),
            (std::vector<std::string>{"C:\\IMG_0003.jpg", "C:\\IMG_0006.jpg", "C:\\IMG_0010.jpg"}));
  FreeTargetPaths(paths, count);

  // Both output pointers are required; a missing one makes the call fail.
  EXPECT_FALSE(CollectTargetPaths(owner.list, "C:\\", nullptr, &count));
  EXPECT_FALSE(CollectTargetPaths(owner.list, "C:\\", &paths, nullptr));
  EXPECT_FALSE(FreeTargetPaths(nullptr, 0));
}

TEST(TargetPaths, AnEmptyListGivesNoTargets) {
  OwnerWindow owner(0);
  char** paths = nullptr;
  int count = -1;
  ASSERT_TRUE(CollectTargetPaths(owner.list, "C:\\photos", &paths, &count));
  EXPECT_EQ(count, 0);
  int steps = 0;
  // The lambda captures nothing, so it converts to a plain function pointer, and the counter
  // travels through the context argument. It would return true if called, so a stray step would be
  // counted and not end the walk.
  auto step = [](const char*, int, int, void* c) { return ++*static_cast<int*>(c) > 0; };
  EXPECT_EQ(walkInWindow(owner.window, ProgressOneBar, paths, count, step, &steps), 0);
  EXPECT_EQ(steps, 0);
  // Freeing a null array reports failure, as the test above shows, so success here means that an
  // empty list still gives a real array to release.
  EXPECT_TRUE(FreeTargetPaths(paths, count));
}

BOOL CALLBACK keepProgressWindow(HWND w, LPARAM p) {
  // The progress window is recognised by its visible state and its file bar, since the hidden
  // owner has neither. Returning TRUE continues the enumeration, so the last match would win.
  if (GetDlgItem(w, ProgressFileBar) && IsWindowVisible(w)) *reinterpret_cast<HWND*>(p) = w;
  return TRUE;
}

HWND findProgressWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), keepProgressWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

struct WalkRecord {
  std::vector<std::string> names;  // text 100 while each step ran
  std::vector<int> bars;           // bar 101 while each step ran
  std::vector<std::string> paths;
  std::vector<HWND> windows;       // the progress window while each step ran
  // The default -1 in both fields matches no index, so a fresh record lets the walk run to its
  // end.
  int cancelAt = -1;  // press Cancel during this step
  int abortAt = -1;   // the step asks to stop (an error box answered with Abort)
};

// Runs inside the walk, after the window has been updated for this file, and so records what a
// user would see while the file is processed.
bool recordStep(const char* path, int index, int, void* context) {
  WalkRecord* r = static_cast<WalkRecord*>(context);
  HWND window = findProgressWindow();
  r->windows.push_back(window);
  char name[64] = "";
  GetDlgItemTextA(window, ProgressFileName, name, sizeof name);
  r->names.push_back(name);
  r->bars.push_back(static_cast<int>(SendDlgItemMessageA(window, ProgressFileBar, PBM_GETPOS, 0, 0)));
  r->paths.push_back(path);
  // Cancel only sets the flag; the step still returns true. The current file is finished and
  // counted, and the walk ends before the next one.
  if (index == r->cancelAt) SendDlgItemMessageA(window, IDCANCEL, BM_CLICK, 0, 0);
  return index != r->abortAt;
}

TEST(BatchWalk, ReportsEachFileAndEndsAfterCancelOrAbort) {
  OwnerWindow owner(4);
  char** paths = nullptr;
  int count = 0;
  ASSERT_TRUE(CollectTargetPaths(owner.list, "D:\\cards", &paths, &count));
  WalkRecord all;
  EXPECT_EQ(walkInWindow(owner.window, ProgressOneBar, paths, count, recordStep, &all), 4);
  // The bar shows the share of files before the current one, index * 100 / count, so with four
  // files no step sees 100.
  EXPECT_EQ(all.bars, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(all.names, (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg"}));
  EXPECT_EQ(all.paths[3], "D:\\cards\\IMG_0004.jpg");
  EXPECT_EQ(findProgressWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner.window));

  WalkRecord cancelled;
  cancelled.cancelAt = 1;
  // Steps 0 and 1 ran, so the file during which Cancel was pressed counts. In the same way, the
  // step at index 2 that asks to stop below makes three.
  EXPECT_EQ(walkInWindow(owner.window, ProgressOneBar, paths, count, recordStep, &cancelled), 2);
  WalkRecord aborted;
  aborted.abortAt = 2;
  EXPECT_EQ(walkInWindow(owner.window, ProgressOneBar, paths, count, recordStep, &aborted), 3);
  // The flag set by the cancelled walk is gone because the next walk opened a new window, which
  // resets it.
  EXPECT_EQ(AbortRequested, 0);  // Abort in a box is not Cancel

  // A path whose copy failed is skipped, but the window still shows its step.
  FreeAndClear(&paths[1]);
  WalkRecord gap;
  EXPECT_EQ(walkInWindow(owner.window, ProgressOneBar, paths, count, recordStep, &gap), 3);
  // The skipped path keeps its place in the total of four: the bar goes from 0 to 50 without a
  // step at 25. The returned count leaves it out.
  EXPECT_EQ(gap.bars, (std::vector<int>{0, 50, 75}));
  FreeTargetPaths(paths, count);
}

// The walk reports in the window it is given and leaves it open: the transform walks in the
// two-bar window, whose stage bar it sets from within each step.
TEST(BatchWalk, WalksInTheWindowItIsGiven) {
  OwnerWindow owner(3);
  char** paths = nullptr;
  int count = 0;
  ASSERT_TRUE(CollectTargetPaths(owner.list, "D:\\cards", &paths, &count));
  HWND twoBars = OpenProgressWindow(owner.window, ProgressTwoBars);
  ASSERT_NE(twoBars, nullptr);
  ASSERT_NE(GetDlgItem(twoBars, ProgressStageBar), nullptr);
  WalkRecord staged;
  EXPECT_EQ(WalkTargetPaths(twoBars, paths, count, recordStep, &staged), 3);
  EXPECT_EQ(staged.windows, std::vector<HWND>(3, twoBars));
  // The exact shares are 33.3 and 66.7; cutting off the fraction would give 66 for the last.
  EXPECT_EQ(staged.bars, (std::vector<int>{0, 33, 67}));  // MulDiv rounds
  EXPECT_TRUE(IsWindow(twoBars)) << "the caller closes it";
  EXPECT_FALSE(IsWindowEnabled(owner.window)) << "and enables the owner";
  CloseProgressWindow(owner.window, twoBars);
  EXPECT_TRUE(IsWindowEnabled(owner.window));
  FreeTargetPaths(paths, count);
}

TEST(ProgressWindow, ScreenshotsOfBothWindowsInEveryLanguage) {
  OwnerWindow owner;
  for (const LanguageTexts& l : languages) {
    LanguageScope scope(l.language);
    for (const Template& t : templates) {
      HWND window = OpenProgressWindow(owner.window, t.kind);
      ASSERT_NE(window, nullptr);
      ShowBatchProgress(window, "C:\\photos\\IMG_0042.JPG", 2, 5);
      if (t.secondBar) SetProgressBar(window, ProgressStageBar, 70);
      PumpAndCheckAbort(window);  // as the walk does after a report; the picture waits for the paint
      // The code page is part of the name because an ANSI window can show other letters under
      // another page, so runs under different pages keep separate pictures.
      const std::string name = std::string("progress_") + (t.secondBar ? "two_bars_" : "one_bar_") + l.name +
                               "_cp" + std::to_string(GetACP());
      // The helper returns a string, and an empty one fails the test. The picture itself is not
      // compared with anything here.
      EXPECT_NE(saveWindowScreenshot(window, name), "") << name;
      CloseProgressWindow(owner.window, window);
    }
  }
}

}  // namespace
