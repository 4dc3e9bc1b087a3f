// Construction and layout of the main window: three nested pane containers (the left column
// with the folder tree and the preview, the right column with the file list and the InfoPage),
// the InfoPage with the metadata list, the tab control and the TabPage built from the control
// table. The layout guard keeps the InfoPage from laying itself out while the containers move it.
#include "shell/win32/main_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "resources/text_ids.h"
#include "shell/win32/control_table.h"
#include "shell/win32/file_list.h"
#include "shell/win32/main_window_proc.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/shell_state.h"

namespace {

// The info page: the metadata list, then the tab control at the right edge, with the tab page
// inside it below the row of tabs. The tab page is as wide as the control table's rows.
enum : int {
  TabControlWidth = 346,
  TabControlGap = 2,       // between the metadata list and the tab control
  TabPageLeft = 8,         // the tab page from the tab control's left edge
  TabPageTop = 30,         // below the row of tabs
  TabPageWidth = 330,
  TabPageBottomGap = 5,
  MetadataNameWidth = 150,  // the two columns of the metadata list
  MetadataValueWidth = 400,
  InfoPageMinimumHeight = 200,
  PaneTakesTheRest = 32767,  // a pane's size: what the panes before it leave (the rebar cuts it there)
};

const DWORD ControlClip = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
const DWORD ListStyleCommon = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT |
                              LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE;
const COLORREF LinkColour = RGB(0, 0, 192);
HCURSOR linkCursor = nullptr;
char mainClassName[64];

// CreateChild with the choice of making the window hidden.
HWND makeChild(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y, int width,
               int height, HWND parent, int id, bool clip, bool visible) {
  DWORD fullStyle = WS_CHILD | (visible ? WS_VISIBLE : 0) | style | (clip ? ControlClip : 0);
  HWND child = CreateWindowExA(exStyle, className, text, fullStyle, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
  if (child) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), TRUE);
  return child;
}

HWND createList(HWND parent, int id, DWORD extraStyle) {
  return CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", ListStyleCommon | extraStyle, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
}

void insertListColumn(HWND list, int index, int width) {
  LVCOLUMNA column = {};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = width;
  column.pszText = const_cast<char*>("");
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void setListColumnTitle(HWND list, int index, const char* title) {
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT;
  column.pszText = const_cast<char*>(title);
  SendMessageA(list, LVM_SETCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void setTabTitle(int index, const char* title) {
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(title);
  SendMessageA(TabControl, TCM_SETITEMA, index, reinterpret_cast<LPARAM>(&item));
}

void toBottom(HWND window) {
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The settings of a control beyond its table row: bitmaps, check states, lists, texts.
void finishControl(const ControlRow& row, HWND control) {
  if (row.limit) SendMessageA(control, EM_LIMITTEXT, row.limit, 0);
  if (row.bitmap) {
    HANDLE bitmap = LoadImageA(AppInstance, row.bitmap, IMAGE_BITMAP, 0, 0,
                               LR_LOADMAP3DCOLORS | LR_VGACOLOR | LR_DEFAULTSIZE);
    if (bitmap) SendMessageA(control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  if (row.checkFlag) {
    SendMessageA(control, BM_SETCHECK, DisplayFlags.*row.checkFlag ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  switch (row.id) {
    case IdQuantTableList:
      for (const char* item : {"0", "1", "2", "3"}) {
        SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      }
      SendMessageA(control, CB_SETCURSEL, 0, 0);
      break;
    case IdLanguageList: {
      const Language languages[] = {LanguageEnglish, LanguageSlovenian, LanguageCroatian};
      for (int i = 0; i < 3; ++i) {
        LRESULT index = SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(TextLanguageNames + i)));
        SendMessageA(control, CB_SETITEMDATA, index, languages[i]);
        if (languages[i] == CurrentLanguage) SendMessageA(control, CB_SETCURSEL, index, 0);
      }
      break;
    }
    case IdAutoDownloadFolder:
      SetWindowTextA(control, AutoDownloadFolder);
      break;
    case IdSubfolderFormat:
      SetWindowTextA(control, SubfolderFormat);
      break;
    case IdDateNameFormat:
      SetWindowTextA(control, DateNameFormat);
      break;
  }
}

// The tab that lists the control, or -1 when none does (then it is made at once and shown).
int tabOfControl(int id) {
  for (int tab = 0; tab < TabCount; ++tab) {
    const TabRow& row = TabControlTable[tab];
    for (int k = 0, n = TabControlCount(row); k < n; ++k) {
      if (row.controls[k] == id) return tab;
    }
  }
  return -1;
}

// The frames lie under the controls drawn inside them: at the bottom of the TabPage's z-order,
// in this order, below every other control.
bool isFrame(int id) { return id == IdExifFrame || id == IdAboutFrameTop || id == IdAboutFrameBottom; }

// Whether each tab's controls exist. Under Wine every control costs half a millisecond or more
// to make (a drop-down list or a date picker, which make pop-up windows of their own, several
// more), so the start makes only the controls of the first tab, the one shown; another tab's
// controls are made when the tab is first shown or when code needs one of them
// (TabPageControl). They end up exactly as an all-at-once creation leaves them.
bool tabBuilt[TabCount];
HWND madeControls[ControlTableCapacity];  // by table row, the controls made since the start

// Rank of a row in the TabPage's z-order: the controls in table order, then the frames.
int zOrderRank(int index) { return index + (isFrame(ControlTable[index].id) ? ControlTableCount : 0); }

// Puts the control of row `index` (made last, so the last child) at its place in the z-order:
// after the nearest control made that comes before it, or first. Nothing to do when no control
// made comes after it.
void placeInZOrder(int index) {
  HWND place = HWND_TOP;
  int placeRank = -1;
  bool laterMade = false;
  for (int i = 0; i < ControlTableCount; ++i) {
    if (i == index || !madeControls[i]) continue;
    const int rank = zOrderRank(i);
    if (rank > zOrderRank(index)) {
      laterMade = true;
    } else if (rank > placeRank) {
      placeRank = rank;
      place = madeControls[i];
    }
  }
  if (laterMade) SetWindowPos(madeControls[index], place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Makes the controls of one tab (or, for -1, those of no tab) in table order, each hidden unless
// it belongs to no tab, labelled in the current language, at its place in the z-order.
void createControlsOf(int tab) {
  for (int i = 0; i < ControlTableCount; ++i) {
    const ControlRow& row = ControlTable[i];
    if (tabOfControl(row.id) != tab) continue;
    const char* text = row.label ? LoadText(row.label) : (row.text ? row.text : "");
    HWND control = makeChild(row.edge ? WS_EX_CLIENTEDGE : 0, row.className, text, row.style, row.x, row.y, row.width,
                             row.height, TabPage, row.id, true, tab < 0);
    if (!control) continue;
    finishControl(row, control);
    madeControls[i] = control;
    placeInZOrder(i);
  }
}

void ensureTab(int tab) {
  if (tab < 0 || tab >= TabCount || tabBuilt[tab] || !TabPage) return;
  tabBuilt[tab] = true;
  createControlsOf(tab);
}

// A control of a tab is made hidden and shown by ShowTabControls once the tree is complete:
// making a visible child costs the window system a clip-region update of every visible sibling,
// and most of them would be hidden straight away.
void createTabPageControls() {
  for (bool& built : tabBuilt) built = false;
  for (HWND& made : madeControls) made = nullptr;
  createControlsOf(-1);
  ensureTab(0);
}

void createInfoPage() {
  InfoPage = CreateChild(WS_EX_CONTROLPARENT, mainClassName, "", 0, 0, 0, 1, 1, MainWindow, -1, true);
  TabPage = CreateChild(WS_EX_CONTROLPARENT, mainClassName, "", 0, 0, 0, 1, 1, InfoPage, -1, true);
  MetadataList = createList(InfoPage, IdMetadataList, LVS_SINGLESEL);
  insertListColumn(MetadataList, 0, MetadataNameWidth);
  insertListColumn(MetadataList, 1, MetadataValueWidth);
  TabControl = CreateChild(WS_EX_CLIENTEDGE, WC_TABCONTROLA, "", ControlClip, 0, 0, 0, 0, InfoPage, IdTabControl,
                           false);
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("");
  for (int i = 0; i < TabCount; ++i) SendMessageA(TabControl, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
}

void fillContainers() {
  RECT client;
  GetClientRect(MainWindow, &client);
  int32_t height = client.bottom - client.top;
  int32_t treeHeight = ReadSettingInteger(SettingsFile, "Window", "TreePageHeight", height - TreePageHeightMargin);
  int32_t listHeight = ReadSettingInteger(SettingsFile, "Window", "ListPageHeight", height - ListPageHeightMargin);
  int32_t treeWidth = ReadSettingInteger(SettingsFile, "Window", "TreePageWidth", DefaultTreePageWidth);
  addRebarPane(LeftRebar, FolderTreePaneWindow(), PaneFolderTree, treeHeight, 0, true);
  showRebarPane(LeftRebar, PaneFolderTree, true);
  addRebarPane(LeftRebar, imageViewerWindow(Preview), PanePreview, PaneTakesTheRest, 0, true);
  showRebarPane(LeftRebar, PanePreview, DisplayFlags.preview);
  addRebarPane(RightRebar, FileList, PaneFileList, listHeight, 0, true);
  showRebarPane(RightRebar, PaneFileList, true);
  addRebarPane(RightRebar, InfoPage, PaneInfoPage, PaneTakesTheRest, InfoPageMinimumHeight, false);
  showRebarPane(RightRebar, PaneInfoPage, true);
  addRebarPane(MainRebar, rebarWindow(LeftRebar), PaneLeftColumn, treeWidth, 0, true);
  showRebarPane(MainRebar, PaneLeftColumn, true);
  addRebarPane(MainRebar, rebarWindow(RightRebar), PaneRightColumn, PaneTakesTheRest, 0, true);
  showRebarPane(MainRebar, PaneRightColumn, true);
}

}  // namespace

bool RegisterMainWindowClass(HINSTANCE instance) {
  // A stored language without texts would leave the class nameless, and the program could
  // never start again: the class then takes the product name.
  const char* name = LoadText(TextClassName);
  std::snprintf(mainClassName, sizeof mainClassName, "%s", name[0] ? name : "Quillmark");
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "AppIcon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = BackgroundBrush;
  wc.lpszMenuName = "AppMenuSlo";
  wc.lpszClassName = mainClassName;
  return RegisterClassA(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height) {
  return CreateWindowExA(WS_EX_CONTROLPARENT, mainClassName, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         x, y, width, height, nullptr, nullptr, instance, nullptr);
}

HWND CreateChild(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y, int width,
                 int height, HWND parent, int id, bool clip) {
  return makeChild(exStyle, className, text, style, x, y, width, height, parent, id, clip, true);
}

void BuildMainWindowTree() {
  // Nothing is drawn while the tree grows: every window is painted once when it is complete.
  SendMessageA(MainWindow, WM_SETREDRAW, FALSE, 0);
  UiFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Arial");
  if (!linkCursor) linkCursor = LoadCursorA(AppInstance, "LinkCursor");
  MainRebar = createRebar(new CustomRebar, MainWindow, AppInstance, IdMainRebar, 0, 0, 1, 1, RebarSideBySide);
  LeftRebar = createRebar(new CustomRebar, MainWindow, AppInstance, IdLeftRebar, 0, 0, 1, 1, RebarStacked);
  RightRebar = createRebar(new CustomRebar, MainWindow, AppInstance, IdRightRebar, 0, 0, 1, 1, RebarStacked);
  showRebar(MainRebar, true);
  showRebar(LeftRebar, true);
  showRebar(RightRebar, true);
  CreateFolderTreePane(MainWindow, IdFolderTree, CurrentFolder);
  CreateDisplayPanes(MainWindow);
  FileList = createList(MainWindow, IdFileList, LVS_EDITLABELS);
  SetUpFileList(FileList);
  SortColumn = -1;
  SortDescending = false;
  createInfoPage();
  createTabPageControls();
  fillContainers();
  toBottom(TabControl);
  ShowTabControls(TabControl);
  LayoutWindow(MainWindow);
}

void ShowMainWindowTree() {
  SendMessageA(MainWindow, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  SetFocus(MainWindow);
}

HWND TabPageControl(int id) {
  ensureTab(tabOfControl(id));
  return GetDlgItem(TabPage, id);
}

bool LayoutWindow(HWND window) {
  RECT r;
  if (!window || !GetClientRect(window, &r) || r.left >= r.right || r.top >= r.bottom) return false;
  if (window == MainWindow) {
    if (MainRebar) {
      LayoutGuard = true;
      moveRebar(MainRebar, r.left, r.top, r.right - r.left, r.bottom - r.top);
      LayoutGuard = false;
    }
    LayoutWindow(InfoPage);
  } else if (window == InfoPage && !LayoutGuard) {
    int w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(MetadataList, r.left, r.top, w - TabControlWidth - TabControlGap, h, FALSE);
    MoveWindow(TabControl, r.right - TabControlWidth, r.top, TabControlWidth, h, FALSE);
    MoveWindow(TabPage, r.right - TabControlWidth + TabPageLeft, r.top + TabPageTop, TabPageWidth,
               h - TabPageTop - TabPageBottomGap, FALSE);
    RedrawWindow(InfoPage, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  return true;
}

bool ShowTabControls(HWND tabControl) {
  int selected = static_cast<int>(SendMessageA(tabControl, TCM_GETCURSEL, 0, 0));
  ensureTab(selected);
  for (int tab = 0; tab < TabCount; ++tab) {
    const TabRow& row = TabControlTable[tab];
    for (int k = 0, n = TabControlCount(row); k < n; ++k) {
      HWND control = GetDlgItem(TabPage, row.controls[k]);
      if (control) ShowWindow(control, tab == selected ? SW_SHOW : SW_HIDE);
    }
  }
  return true;
}

bool ApplyLanguage(Language language) {
  CurrentLanguage = language;
  UpdateTitle();
  RelabelFolderTreePane();
  setListColumnTitle(FileList, 0, LoadText(TextFileListName));
  setListColumnTitle(FileList, 1, LoadText(TextFileListSize));
  setListColumnTitle(FileList, 2, LoadText(TextFileListTime));
  setListColumnTitle(MetadataList, 0, LoadText(TextParameter));
  setListColumnTitle(MetadataList, 1, LoadText(TextValue));
  for (int tab = 0; tab < TabCount; ++tab) setTabTitle(tab, LoadText(TabControlTable[tab].title));
  for (int i = 0; i < ControlTableCount; ++i) {
    if (ControlTable[i].label) SetDlgItemTextA(TabPage, ControlTable[i].id, LoadText(ControlTable[i].label));
  }
  return true;
}

bool UpdateTitle() {
  char title[ShellPathSize + 64];
  if (CurrentFolder[0]) {
    std::snprintf(title, sizeof title, "%s  [%s]", LoadText(TextProgramTitle), CurrentFolder);
  } else {
    std::snprintf(title, sizeof title, "%s", LoadText(TextProgramTitle));
  }
  SetWindowTextA(MainWindow, title);
  return true;
}

bool EnableFileCommands(bool enable) {
  for (int id : {IdSaveExif, IdReplaceExifFile, IdCopyExif, IdShowQuantTable}) {
    EnableWindow(TabPageControl(id), enable);
  }
  EnableWindow(TabPageControl(IdReplaceExifClipboard), enable && ExifOnClipboard);
  return true;
}

namespace {

void drawFrame(const DRAWITEMSTRUCT* item) {
  char text[64];
  GetWindowTextA(item->hwndItem, text, sizeof text);
  RECT r = item->rcItem;
  if (text[0]) r.top += 6;
  DrawEdge(item->hDC, &r, EDGE_ETCHED, BF_RECT);
  if (text[0]) {
    SetBkMode(item->hDC, OPAQUE);
    SetBkColor(item->hDC, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(item->hDC, UiFont);
    TextOutA(item->hDC, item->rcItem.left + 8, item->rcItem.top, text, static_cast<int>(std::strlen(text)));
    SelectObject(item->hDC, old);
  }
}

void drawLink(const DRAWITEMSTRUCT* item) {
  FillRect(item->hDC, &item->rcItem, BackgroundBrush);
  char text[256];
  GetWindowTextA(item->hwndItem, text, sizeof text);
  HGDIOBJ old = SelectObject(item->hDC, UiFont);
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, LinkColour);
  RECT r = item->rcItem;
  DrawTextA(item->hDC, text, -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SIZE extent = {};
  GetTextExtentPoint32A(item->hDC, text, static_cast<int>(std::strlen(text)), &extent);
  int width = item->rcItem.right - item->rcItem.left;
  HPEN pen = CreatePen(PS_SOLID, 1, LinkColour);
  HGDIOBJ oldPen = SelectObject(item->hDC, pen);
  int y = item->rcItem.bottom - 1;
  MoveToEx(item->hDC, item->rcItem.left + (width - extent.cx) / 2, y, nullptr);
  LineTo(item->hDC, item->rcItem.left + (width + extent.cx) / 2, y);
  SelectObject(item->hDC, oldPen);
  DeleteObject(pen);
  SelectObject(item->hDC, old);
}

}  // namespace

bool DrawTabPageItem(const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IdExifFrame:
    case IdAboutFrameTop:
    case IdAboutFrameBottom:
      drawFrame(item);
      return true;
    case IdMailLink:
    case IdWebLink:
      drawLink(item);
      return true;
  }
  return false;
}

bool SetLinkCursor(HWND under) {
  if (!under || !linkCursor) return false;
  int id = GetDlgCtrlID(under);
  if (GetParent(under) != TabPage || (id != IdMailLink && id != IdWebLink)) return false;
  SetCursor(linkCursor);
  return true;
}
