// The message box under Wine: button sets, captions in three languages, the result of every
// button and of Escape, the measured geometry, icons and the title; screenshots for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_answer.h"
#include "screenshot.h"
#include "language_scope.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {

// Opens the program's message box for real, records how it looks, ends it and compares the record
// with the expected ids, captions and geometry. showAndAnswer arms an answer before ShowMessageBox
// blocks; while the box is open, `look` copies its title and child windows into a BoxView, which
// tests can examine after the box is gone. Positions are in client coordinates, and text heights
// are measured from a box, so the numbers do not depend on the font. LanguageScope sets the
// caption language for the block it stands in.
struct Button {
  int id;
  std::string caption;
  RECT rect;
};

struct BoxView {  // what a test saw of a box while it was open
  RECT client = {};
  std::string title;
  std::vector<Button> buttons;  // left to right
  bool hasText = false;
  RECT textRect = {};
  std::string text;
  bool hasIcon = false;
  RECT iconRect = {};
  std::string iconName;
};

BOOL CALLBACK collectChild(HWND child, LPARAM param) {
  BoxView* v = reinterpret_cast<BoxView*>(param);
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  HWND box = GetParent(child);
  int id = GetDlgCtrlID(child);
  // Buttons are recognised by class because their ids differ from set to set, the text and the
  // icon by their fixed ids. Window class names ignore case, hence the comparison.
  if (lstrcmpiA(cls, "Button") == 0) {
    v->buttons.push_back({id, windowText(child), childRectInClient(box, child)});
  } else if (id == MessageTextId) {
    v->hasText = true;
    v->textRect = childRectInClient(box, child);
    v->text = windowText(child);
  } else if (id == MessageIconId) {
    v->hasIcon = true;
    v->iconRect = childRectInClient(box, child);
    v->iconName = windowText(child);
  }
  return TRUE;
}

BoxView look(HWND box) {
  BoxView v;
  GetClientRect(box, &v.client);
  v.title = windowText(box);
  EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(&v));
  // Enumeration follows the stacking order of the windows, not their place on screen, and the
  // tests index buttons from the left.
  std::sort(v.buttons.begin(), v.buttons.end(), [](const Button& a, const Button& b) { return a.rect.left < b.rect.left; });
  return v;
}

// Shows a box, looks at it, then answers it with `press` (a button id) or `key`.
int showAndAnswer(const char* text, const char* title, UINT flags, int press, BoxView* view = nullptr,
                  UINT key = 0, const std::string& screenshot = "") {
  DialogAnswer a;
  a.button = press;
  a.key = key;
  // Capturing by reference is sound here because ShowMessageBox returns only after the box has
  // ended, while these variables still exist.
  a.inspect = [&](HWND box) {
    if (view) *view = look(box);
    if (!screenshot.empty()) {
      EXPECT_NE(saveWindowScreenshot(box, screenshot), "") << screenshot;
    }
  };
  answerNextDialog(a);
  int result = ShowMessageBox(GetModuleHandleA(nullptr), nullptr, text, title, flags);
  // Makes sure that the result came from the planned answer.
  EXPECT_TRUE(lastDialogAnswered());
  return result;
}

int textHeight(const char* text) {  // height of `text` in the box's font, as the box measures it
  BoxView v;
  showAndAnswer(text, "t", 0, IDOK, &v);
  return v.textRect.bottom - v.textRect.top;
}

// Indexed by the button set in the low bits of the flags, from MB_OK at 0 to MB_RETRYCANCEL at 5;
// the ids are the Windows ones, IDOK 1 to IDNO 7. Sets 6 and 7 have no buttons.
const std::vector<std::vector<int>> expectedSets = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}, {}, {}};

}  // namespace

TEST(OwnMessageBox, EveryButtonOfEverySetEndsTheBoxWithItsId) {
  LanguageScope english(LanguageEnglish);
  for (UINT set = 0; set < 6; ++set) {
    for (int id : expectedSets[set]) {
      EXPECT_EQ(showAndAnswer("Which one?", "Sets", set, id), id) << "set " << set << " button " << id;
    }
  }
}

TEST(OwnMessageBox, ButtonRowLayoutAndCaptions) {
  LanguageScope english(LanguageEnglish);
  for (UINT set = 0; set < 8; ++set) {
    BoxView v;
    // IDCANCEL ends every set, even one without that button; only the recorded view matters here.
    showAndAnswer("Layout", "Sets", set, IDCANCEL, &v);
    const std::vector<int>& ids = expectedSets[set];
    ASSERT_EQ(v.buttons.size(), ids.size()) << "set " << set;
    const int n = static_cast<int>(ids.size());
    // Buttons are 75 wide with 10 between them, so three take 245. For no buttons this gives -10,
    // and the text decides the width.
    const int bw = 75 * n + 10 * (n - 1);
    // The box's own width: text x + text width + 10, at least the button row + 20. The window
    // may still be wider on screen, since the system keeps a captioned window's minimum width.
    const int width = std::max(static_cast<int>(v.textRect.right) + 10, bw + 20);
    EXPECT_GE(v.client.right, width) << "set " << set;
    for (int i = 0; i < n; ++i) {
      const Button& b = v.buttons[i];
      EXPECT_EQ(b.id, ids[i]);
      EXPECT_EQ(b.caption, LoadText(ids[i]));
      // The row is centred in the box's own width, not in the client area, which may be wider.
      // With two buttons and a short text the width is 180, so they start at 10 and 95.
      EXPECT_EQ(b.rect.left, (width - bw) / 2 + 85 * i);
      // 23 for the button and 10 of margin below it.
      EXPECT_EQ(b.rect.top, v.client.bottom - 33);
      EXPECT_EQ(b.rect.right - b.rect.left, 75);
      EXPECT_EQ(b.rect.bottom - b.rect.top, 23);
    }
  }
}

TEST(OwnMessageBox, EscapeGivesCancelEvenWithoutACancelButton) {
  LanguageScope english(LanguageEnglish);
  // Of these sets only 3 has a Cancel button. The button id 0 means that the key alone answers the
  // box.
  for (UINT set : {0u, 3u, 4u}) EXPECT_EQ(showAndAnswer("Escape", "Keys", set, 0, nullptr, VK_ESCAPE), IDCANCEL) << set;
}

TEST(OwnMessageBox, NoButtonSetsCanStillBeEnded) {
  for (UINT set : {6u, 7u}) EXPECT_EQ(showAndAnswer("None", "Sets", set, IDCANCEL), IDCANCEL) << set;
}

TEST(OwnMessageBox, CaptionsFollowTheCurrentLanguage) {
  struct Case {
    Language language;
    std::vector<std::string> yesNoCancel;
  } cases[] = {
      {LanguageEnglish, {"&Yes", "&No", "&Cancel"}},
      {LanguageSlovenian, {"&Da", "&Ne", LoadText(2 + LanguageSlovenian)}},  // "&Preklici" with c caron in 1250
      {LanguageCroatian, {"&Da", "&Ne", "&Odustani"}},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    BoxView v;
    showAndAnswer("Captions", "Languages", MB_YESNOCANCEL, 7, &v);
    ASSERT_EQ(v.buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v.buttons[i].caption, c.yesNoCancel[i]) << "language " << c.language;
  }
  // A second set shows that the captions belong to the button ids and not to their places, this
  // time with an icon beside the text.
  LanguageScope slovenian(LanguageSlovenian);
  BoxView v;
  showAndAnswer("Captions", "Languages", MB_YESNO | MB_ICONQUESTION, 6, &v);
  ASSERT_EQ(v.buttons.size(), 2u);
  EXPECT_EQ(v.buttons[0].caption, "&Da");
  EXPECT_EQ(v.buttons[1].caption, "&Ne");
  EXPECT_TRUE(v.hasIcon);
  EXPECT_EQ(v.iconName, "IconQuestion");
}

TEST(OwnMessageBox, OneLineWithIconIsCentredInTheMinimumHeight) {
  LanguageScope english(LanguageEnglish);
  BoxView v;
  showAndAnswer("One line", "Icon", MB_ABORTRETRYIGNORE | MB_ICONERROR, 3, &v);
  const int th = v.textRect.bottom - v.textRect.top;
  EXPECT_EQ(v.client.bottom, 103);
  // Three buttons need 245 + 20; a wider window is accepted because the system may enlarge it.
  EXPECT_GE(v.client.right, 265);
  EXPECT_EQ(v.textRect.left, 65);
  // The spare height is shared out above and below. A text 13 high needs 76 of the 103, so half of
  // the remaining 27, rounded down to 13, is added and the text starts at 23.
  EXPECT_EQ(v.textRect.top, 10 + (103 - (th + 63)) / 2);
  ASSERT_TRUE(v.hasIcon);
  EXPECT_EQ(v.iconName, "IconError");
  EXPECT_EQ(v.iconRect.left, 10);
  EXPECT_EQ(v.iconRect.top, 10);
  EXPECT_EQ(v.iconRect.right - v.iconRect.left, 32);
  EXPECT_EQ(v.text, "One line");
}

TEST(OwnMessageBox, HeightFollowsTheLinesOfTheText) {
  LanguageScope english(LanguageEnglish);
  const int line = textHeight("Line");
  ASSERT_GT(line, 0);
  BoxView v;
  showAndAnswer("First line\nSecond line\nThird line", "Lines", MB_OK, IDOK, &v);
  EXPECT_EQ(v.textRect.bottom - v.textRect.top, 3 * line);
  // The 63 are 10 above the text, 20 between text and buttons, and 33 for the button row with its
  // margin. Three lines must pass the minimum height of 103 for this to hold, which takes lines of
  // at least 14 pixels.
  EXPECT_EQ(v.client.bottom, 3 * line + 63);
  EXPECT_EQ(v.textRect.left, 15);
  EXPECT_EQ(v.textRect.top, 10);
  // A long line widens the box: text x + text width + 10.
  BoxView wide;
  std::string longLine(40, 'W');
  showAndAnswer(longLine.c_str(), "Wide", MB_OK, IDOK, &wide);
  // Exact this time, since forty wide letters go well past the minimum width the system gives a
  // captioned window.
  EXPECT_EQ(wide.client.right, wide.textRect.right + 10);
  // 95 is the width that a single button asks for, 75 + 20.
  EXPECT_GT(wide.client.right, 95);
}

TEST(OwnMessageBox, TitleAndIconVariants) {
  BoxView v;
  showAndAnswer("No title", nullptr, MB_OK, IDOK, &v);
  EXPECT_EQ(v.title, "");
  EXPECT_FALSE(v.hasIcon);
  showAndAnswer("C:\\a.jpg", "C:\\Photos\\a.jpg", MB_OK | MB_ICONWARNING, IDOK, &v);
  EXPECT_EQ(v.title, "C:\\Photos\\a.jpg");
  EXPECT_EQ(v.iconName, "IconWarning");
  // 0x50 lies past the last standard icon value, 0x40. The icon control is still made, with an
  // empty name, and the text still moves right to 65 to leave room for it.
  showAndAnswer("Odd icon", "Icon", MB_OK | 0x50, IDOK, &v);
  EXPECT_TRUE(v.hasIcon);
  EXPECT_EQ(v.iconName, "");
  EXPECT_EQ(v.textRect.left, 65);
}

TEST(OwnMessageBox, ScreenshotsOfEveryIconInEveryLanguage) {
  struct Icon {
    UINT flags;
    const char* name;
  } icons[] = {{MB_ICONERROR | MB_OK, "error"},
               {MB_ICONQUESTION | MB_YESNO, "question"},
               {MB_ICONWARNING | MB_ABORTRETRYIGNORE, "warning"},
               {MB_ICONINFORMATION | MB_OKCANCEL, "information"}};
  struct Lang {
    Language language;
    const char* name;
  } languages[] = {{LanguageEnglish, "eng"}, {LanguageSlovenian, "slo"}, {LanguageCroatian, "cro"}};
  for (const Lang& l : languages) {
    LanguageScope scope(l.language);
    for (const Icon& i : icons) {
      // The code page in the name keeps pictures from runs under different system code pages from
      // overwriting each other.
      std::string shot = std::string("message_box_") + i.name + "_" + l.name + "_cp" + std::to_string(GetACP());
      showAndAnswer(LoadText(655), "C:\\Photos\\IMG_0001.JPG", i.flags, IDCANCEL, nullptr, 0, shot);
    }
  }
}

TEST(CenterWindow, CentresOnThePrimaryScreen) {
  // A popup without a caption keeps exactly the size asked for. The odd sizes bring rounding into
  // play, and the window starts away from the centre.
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 3, 7, 301, 151, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  CenterWindow(w);
  RECT r;
  GetWindowRect(w, &r);
  // The shift rounds down: on a screen 1024 wide, 723 >> 1 gives 361.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 301) >> 1);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 151) >> 1);
  EXPECT_EQ(r.right - r.left, 301);
  DestroyWindow(w);
}
