// The window tree of the main window: the InfoPage layout, the tab switch and the controls it
// shows, the control table as created, the language switch and the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/win32/control_table.h"
#include "shell/win32/main_window.h"
#include "shell_fixture.h"
#include "uikit/texts.h"

namespace {

// Each test starts the real program on a scratch folder or a fixed path, drives it with the
// messages a user's action would cause, and reads sizes, styles and texts back from the live
// windows. Control checks go through TabPageControl, which makes a later tab's controls on demand,
// while GetDlgItem only looks for what is already there. Expected labels come from LoadText, so
// they follow CurrentLanguage at the moment of the check. The tests share the program's global
// window handles, which makes startOn the first step of each one.
class LayoutTest : public ShellTest {};

// Reads each direct child's own WS_VISIBLE bit. IsWindowVisible would also need all the ancestors
// to be visible, so the count would then depend on the state of the page and the main window.
int visibleTabPageControls() {
  int n = 0;
  for (HWND c = GetWindow(TabPage, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) ++n;
  }
  return n;
}

// TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notification is sent by
// hand to InfoPage. Without it the tab would look selected while the old controls stayed.
void selectTab(int tab) {
  SendMessageA(TabControl, TCM_SETCURSEL, tab, 0);
  NMHDR header = {TabControl, static_cast<UINT_PTR>(IdTabControl), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(InfoPage, WM_NOTIFY, IdTabControl, reinterpret_cast<LPARAM>(&header));
}

TEST_F(LayoutTest, InfoPageAt500By300) {
  startOn(folder);
  // The resize is handled before MoveWindow returns, so the rectangles can be read at once without
  // pumping messages.
  MoveWindow(InfoPage, 0, 0, 500, 300, FALSE);
  RECT list = rectInParent(MetadataList), tabs = rectInParent(TabControl), page = rectInParent(TabPage);
  EXPECT_EQ(list.left, 0);
  EXPECT_EQ(list.top, 0);
  // The list takes 152 pixels and a gap of 2 follows, so the tabs start at 154 and get 500 - 154 =
  // 346. The page is inset by 8 on both sides: 154 + 8 = 162 and 346 - 16 = 330. It ends at 30 +
  // 265 = 295, which is 5 above the bottom.
  EXPECT_EQ(list.right, 152);
  EXPECT_EQ(list.bottom, 300);
  EXPECT_EQ(tabs.left, 154);
  EXPECT_EQ(tabs.right - tabs.left, 346);
  EXPECT_EQ(tabs.bottom, 300);
  EXPECT_EQ(page.left, 162);
  EXPECT_EQ(page.top, 30);
  EXPECT_EQ(page.right - page.left, 330);
  EXPECT_EQ(page.bottom - page.top, 265);
}

TEST_F(LayoutTest, PanesFillTheClientArea) {
  startOn(folder);
  RECT client;
  GetClientRect(MainWindow, &client);
  RECT info = rectInParent(InfoPage), list = rectInParent(FileList);
  EXPECT_EQ(info.right, client.right);
  EXPECT_EQ(info.bottom, client.bottom);
  // The 4 pixels are the splitter between the two panes. The same width explains 204: a left
  // column of 200 plus its splitter.
  EXPECT_EQ(info.top, list.bottom + 4);
  EXPECT_EQ(list.left, 204);
  // The window grows: the last panes take the difference.
  SetWindowPos(MainWindow, nullptr, 0, 0, 1100, 760, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(MainWindow, &client);
  info = rectInParent(InfoPage);
  EXPECT_EQ(info.right, client.right);
  EXPECT_EQ(info.bottom, client.bottom);
  RECT page = rectInParent(TabPage);
  // page is measured inside InfoPage and info inside the main window, so the comparison uses the
  // width of info and not its right edge. The margin of 8 must survive the growth.
  EXPECT_EQ(page.right, info.right - info.left - 8);
}

TEST_F(LayoutTest, TabsShowTheirOwnControls) {
  startOn(folder);
  EXPECT_EQ(SendMessageA(TabControl, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(visibleTabPageControls(), 19);
  EXPECT_TRUE(IsWindowVisible(TabPageControl(IdPrefixText)));
  const int counts[TabCount] = {19, 9, 21, 7, 14, 12};
  for (int tab = TabCount - 1; tab >= 0; --tab) {
    selectTab(tab);
    EXPECT_EQ(visibleTabPageControls(), counts[tab]) << "tab " << tab;
  }
  selectTab(5);
  EXPECT_FALSE(IsWindowVisible(TabPageControl(IdPrefixText)));
  EXPECT_TRUE(IsWindowVisible(TabPageControl(IdWebLink)));
}

// A tab's list ends at its first 0 or, full, at its last place: a full list never runs into the
// next tab's. The real lists count as their tabs show.
TEST(TabTable, AListEndsAtItsZeroOrItsLastPlace) {
  TabRow rows[2] = {};
  for (int k = 0; k < TabMaxControls; ++k) rows[0].controls[k] = 705 + k;  // full, no 0
  rows[1] = {458, {228, 229}};                                              // the row behind it
  EXPECT_EQ(TabControlCount(rows[0]), TabMaxControls);
  rows[0].controls[3] = 0;
  EXPECT_EQ(TabControlCount(rows[0]), 3);
  EXPECT_EQ(TabControlCount(TabRow{}), 0);
  const int counts[TabCount] = {19, 9, 21, 7, 14, 12};
  for (int tab = 0; tab < TabCount; ++tab) EXPECT_EQ(TabControlCount(TabControlTable[tab]), counts[tab]) << tab;
}

TEST_F(LayoutTest, ControlsAreCreatedAsTheTableSays) {
  startOn(folder);
  for (int i = 0; i < ControlTableCount; ++i) {
    const ControlRow& row = ControlTable[i];
    HWND control = TabPageControl(row.id);
    ASSERT_NE(control, nullptr) << row.id;
    // The system sizes etched lines by their edge and drop-down lists by their font, takes the
    // client edge off a combo box and keeps no font for an etched line.
    const bool etched = (row.style & SS_TYPEMASK) == SS_ETCHEDHORZ && std::string(row.className) == "STATIC";
    const bool combo = std::string(row.className) == "COMBOBOX";
    RECT r = rectInParent(control);
    EXPECT_EQ(r.left, row.x) << row.id;
    EXPECT_EQ(r.top, row.y) << row.id;
    if (!etched) {
      EXPECT_EQ(r.right - r.left, row.width) << row.id;
    }
    if (!combo) {
      EXPECT_EQ(r.bottom - r.top, row.height) << row.id;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & row.style & ~WS_VISIBLE, row.style & ~WS_VISIBLE) << row.id;
    if (!combo) {
      EXPECT_EQ((GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, row.edge) << row.id;
    }
    if (row.label) {
      EXPECT_EQ(windowTitle(control), LoadText(row.label)) << row.id;
    }
    if (!etched) {
      EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), UiFont) << row.id;
    }
  }
  EXPECT_EQ(windowTitle(TabPageControl(IdRenumberOffset)), "1");
  EXPECT_EQ(windowTitle(TabPageControl(IdStripFirstCount)), "0");
  EXPECT_EQ(SendMessageA(TabPageControl(IdQuantTableList), CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(TabPageControl(IdQuantTableList), CB_GETCURSEL, 0, 0), 0);
  HWND languages = TabPageControl(IdLanguageList);
  EXPECT_EQ(SendMessageA(languages, CB_GETITEMDATA, 1, 0), 4096);
  EXPECT_EQ(SendMessageA(languages, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(windowTitle(TabPageControl(IdSubfolderFormat)), "%4y-%2m-%2d");
  EXPECT_EQ(windowTitle(TabPageControl(IdDateNameFormat)), "%4y-%2m-%2d_%2h%2i%2s");
  for (int id : {IdDownloadPerDay, IdDownloadKeepBoth})  // the download's Part behaviour stays the default
    EXPECT_EQ(SendMessageA(TabPageControl(id), BM_GETCHECK, 0, 0), BST_UNCHECKED) << id;
  EXPECT_NE(SendMessageA(TabPageControl(249), BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  for (int id : {229, 230, 231, 232, 256}) EXPECT_FALSE(IsWindowEnabled(TabPageControl(id))) << id;
  EXPECT_EQ(GetWindow(TabPageControl(IdAboutFrameBottom), GW_HWNDNEXT), nullptr);  // frames at the bottom
}

// The start makes the first tab's controls only; the others, made later in any order, end up as
// an all-at-once creation leaves them: z-order (tab order) as the table with the frames last,
// labels in the language current when they are made, values from the settings.
TEST_F(LayoutTest, LaterTabsAreMadeWhenNeededAsIfMadeAtOnce) {
  startOn(folder, "Histogram=1\n");
  EXPECT_EQ(GetDlgItem(TabPage, IdLanguageList), nullptr);
  EXPECT_EQ(GetDlgItem(TabPage, IdDatePicker), nullptr);
  ApplyLanguage(LanguageSlovenian);
  EXPECT_NE(TabPageControl(IdWebLink), nullptr);  // tab 5
  EXPECT_EQ(windowTitle(TabPageControl(IdExportList)), LoadText(498));  // tab 3, in Slovenian
  EXPECT_NE(std::string(LoadText(498)), "Export list...");
  selectTab(2);  // shown: made
  EXPECT_EQ(visibleTabPageControls(), 21);
  EXPECT_NE(GetDlgItem(TabPage, IdDatePicker), nullptr);
  EXPECT_EQ(SendMessageA(TabPageControl(IdQuantTableList), CB_GETCOUNT, 0, 0), 4);  // tab 1
  EXPECT_EQ(SendMessageA(TabPageControl(IdHistogramSwitch), BM_GETCHECK, 0, 0), BST_CHECKED);  // tab 4
  HWND languages = TabPageControl(IdLanguageList);
  EXPECT_EQ(SendMessageA(languages, CB_GETITEMDATA, SendMessageA(languages, CB_GETCURSEL, 0, 0), 0), LanguageSlovenian);

  std::vector<int> expected, frames;
  for (int i = 0; i < ControlTableCount; ++i) {
    const int id = ControlTable[i].id;
    (id == IdExifFrame || id == IdAboutFrameTop || id == IdAboutFrameBottom ? frames : expected).push_back(id);
  }
  expected.insert(expected.end(), frames.begin(), frames.end());
  std::vector<int> order;
  for (HWND c = GetWindow(TabPage, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(GetDlgCtrlID(c));
  EXPECT_EQ(order, expected);
}

TEST_F(LayoutTest, LanguageSwitchRelabelsEverything) {
  startOn(folder);
  // A width other than the default of 100, so that relabelling which reset the columns would show.
  SendMessageA(FileList, LVM_SETCOLUMNWIDTH, 1, 140);
  HWND languages = TabPageControl(IdLanguageList);
  SendMessageA(languages, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the command is sent by hand, as for the tabs.
  SendMessageA(TabPage, WM_COMMAND, MAKEWPARAM(IdLanguageList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(languages));
  EXPECT_EQ(CurrentLanguage, LanguageSlovenian);
  EXPECT_EQ(columnTitle(FileList, 0), "Ime");
  EXPECT_EQ(columnTitle(FileList, 1), "Velikost");
  EXPECT_EQ(columnTitle(FileList, 2), LoadText(451));
  EXPECT_NE(columnTitle(FileList, 2), "Time");
  EXPECT_EQ(SendMessageA(FileList, LVM_GETCOLUMNWIDTH, 1, 0), 140);
  EXPECT_EQ(windowTitle(TabPageControl(209)), LoadText(469));
  EXPECT_EQ(windowTitle(MainWindow), std::string(LoadText(413)) + "  [" + folder + "]");
  // The second switch starts from Slovenian, which shows that relabelling does not depend on
  // English being the current language.
  SendMessageA(languages, CB_SETCURSEL, 2, 0);
  SendMessageA(TabPage, WM_COMMAND, MAKEWPARAM(IdLanguageList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(languages));
  EXPECT_EQ(CurrentLanguage, LanguageCroatian);
  EXPECT_EQ(columnTitle(FileList, 0), LoadText(450));
  // The settings are written during the exit sequence, so the file is read only after closing.
  closeProgram();
  EXPECT_EQ(settingValue("Window", "Language"), "8192");
}

TEST_F(LayoutTest, TitleWithAndWithoutFolder) {
  startOn("C:\\Photos");
  EXPECT_EQ(windowTitle(MainWindow), std::string(LoadText(413)) + "  [C:\\Photos]");
  // Empties the folder in place. The title must then drop the brackets and the spaces before them,
  // not show an empty pair.
  CurrentFolder[0] = 0;
  UpdateTitle();
  EXPECT_EQ(windowTitle(MainWindow), LoadText(413));
}

}  // namespace
