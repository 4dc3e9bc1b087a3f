// The tree control under Wine: the key rule of insertion, the delayed keyboard notification
// against the immediate click, type-ahead into collapsed folders, collapsing over the
// selection, the keys, scrolling, clicks hitting the visible rows, and the drawing read back.
#include <gtest/gtest.h>

#include "message_pump.h"
#include "tree_test_window.h"

namespace {

const COLORREF Black = RGB(0, 0, 0);
const COLORREF SelectionBlue = RGB(0, 0, 192);

// The tree's clock in these tests: it stands still until a test moves it, and starts just before
// the 32-bit millisecond count wraps, so that the delays are measured across the wrap.
DWORD Now;
DWORD WINAPI testClock() { return Now; }

class TreeViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    images = ImageList_LoadImageA(GetModuleHandleA(nullptr), "TreeImage", 16, 0, CLR_DEFAULT, IMAGE_BITMAP,
                                  LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    createTreeViewer(&tree, GetModuleHandleA(nullptr), parent.window(), 200, 0, 0, 300, 400, WS_EX_CLIENTEDGE, 0);
    ASSERT_NE(tree.window, nullptr);
    setTreeImageList(&tree, images);
    showTreeViewer(&tree, true);
    Now = 0xFFFFFF00u;
    tree.clock = testClock;
  }
  void TearDown() override {
    destroyTreeViewer(&tree);
    if (images) ImageList_Destroy(images);
  }
  TreeItem* add(TreeItem* under, const char* key, const char* text, int32_t sortValue = 0, bool button = false) {
    return insertTreeItem(&tree, under, key, text, 0, 1, -1, button, true, sortValue, false);
  }
  // Computer > Alpha (Papers, Zeta > Photos), phone: Alpha and Zeta closed.
  void buildSample() {
    root = add(nullptr, nullptr, "Computer", 0, true);
    alpha = add(root, "k:\\alpha", "Alpha");
    add(alpha, "k:\\alpha\\papers", "Papers");
    zeta = add(alpha, "k:\\alpha\\zeta", "Zeta");
    photos = add(zeta, "k:\\alpha\\zeta\\photos", "Photos");
    phone = add(root, "k:\\phone", "phone");
    redrawTree(&tree);
  }
  TreeItem* item(const char* text) { return findTreeItemByText(&tree, nullptr, text, true); }
  void key(WPARAM vk) { SendMessageA(tree.window, WM_KEYDOWN, vk, 1); }
  // One tick of the tree's timer at the clock's time, as the system would deliver it.
  void tick() { SendMessageA(tree.window, WM_TIMER, TreeTimerId, 0); }
  void clickRow(int row, int x) {
    SendMessageA(tree.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, row * TreeRowHeight + 8));
    SendMessageA(tree.window, WM_LBUTTONUP, 0, MAKELPARAM(x, row * TreeRowHeight + 8));
  }

  TreeTestWindow parent;
  TreeViewer tree = {};
  HIMAGELIST images = nullptr;
  TreeItem *root = nullptr, *alpha = nullptr, *zeta = nullptr, *photos = nullptr, *phone = nullptr;
};

TEST_F(TreeViewerTest, InsertionKeepsAnExistingKeyAndResortsItsNewText) {
  TreeItem* r = add(nullptr, nullptr, "Computer");
  TreeItem* b = add(r, "c:\\b", "b");
  add(r, "c:\\c", "c");
  EXPECT_TRUE(r->button) << "a child gives its parent a button";
  EXPECT_FALSE(b->expanded) << "only top-level items start open";
  EXPECT_TRUE(r->expanded);
  TreeItem* again = add(r, "C:\\B", "d");
  EXPECT_EQ(again, b);
  EXPECT_EQ(childTexts(r), "c|d");
  EXPECT_EQ(add(nullptr, nullptr, "Other"), r) << "a missing key matches the item without key";
  EXPECT_EQ(std::string(r->text), "Other");
}

TEST_F(TreeViewerTest, HeldDownArrowNotifiesOnceAfterTheLastKeyWhileAClickNotifiesAtOnce) {
  TreeItem* r = add(nullptr, nullptr, "Computer", 0, true);
  TreeItem* folders[12];
  for (int i = 0; i < 12; ++i) {
    char key[16], text[16];
    snprintf(key, sizeof key, "k:\\%02d", i);
    snprintf(text, sizeof text, "folder %02d", i);
    folders[i] = add(r, key, text);
  }
  SetFocus(tree.window);
  selectTreeItem(&tree, folders[0]);
  DWORD lastKey = 0;
  for (int i = 0; i < 10; ++i) {
    key(VK_DOWN);
    lastKey = Now;
    Now += 30;  // the keyboard's repeat rate, with a timer tick between the keys
    tick();
  }
  EXPECT_EQ(tree.selected, folders[10]);
  EXPECT_TRUE(parent.take(TreeSelectionChanged).empty()) << "no notification while the key is held";
  Now = lastKey + TreeKeyNotifyMs - 1;
  tick();
  EXPECT_TRUE(parent.take(TreeSelectionChanged).empty()) << "not before 200 ms after the last key";
  Now = lastKey + TreeKeyNotifyMs;
  ASSERT_TRUE(pumpUntil([&] { return !parent.notices.empty(); })) << "the control's own timer notifies";
  std::vector<TreeNotice> notices = parent.take(TreeSelectionChanged);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].item, folders[10]);

  key(VK_DOWN);  // folder 11, its notification pending when the click comes
  clickRow(4, TreeIndent + TreeTextOffset + 6);  // folder 03
  notices = parent.take(TreeSelectionChanged);
  ASSERT_EQ(notices.size(), 1u) << "before any message is pumped";
  EXPECT_EQ(notices[0].item, folders[3]);
  EXPECT_EQ(tree.selected, folders[3]);
  Now += 2 * TreeKeyNotifyMs;
  tick();
  pumpPending();
  EXPECT_TRUE(parent.take(TreeSelectionChanged).empty()) << "a click is notified once, the key before it not at all";
}

TEST_F(TreeViewerTest, ButtonsAndDoubleClicksOpenAndCloseWithTheirNotifications) {
  buildSample();
  clickRow(1, TreeIndent - 12);  // Alpha's plus box
  EXPECT_TRUE(alpha->expanded);
  std::vector<TreeNotice> opened = parent.take(TreeItemExpanded);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].item, alpha);
  EXPECT_TRUE(parent.take(TreeSelectionChanged).empty()) << "the box does not select";
  SendMessageA(tree.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(TreeIndent + 4, TreeRowHeight + 8));  // image
  EXPECT_FALSE(alpha->expanded);
  EXPECT_EQ(parent.take(TreeItemCollapsed).size(), 1u);
  clickRow(20, 50);  // below the last item: nothing
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(TreeViewerTest, AClickHitsTheVisibleItemOfItsRowAtEveryRowEdgeAndScrolled) {
  buildSample();
  // A click at window height y selects the visible item of the row under it: the children of a
  // closed folder take no row, the first and last pixel of a row are its own, and a scrolled
  // tree counts from its first row shown. A click below the last row changes nothing.
  struct Click {
    int y;
    const char* selected;
  };
  auto expectClicks = [&](const std::vector<Click>& clicks, const char* state) {
    for (const Click& c : clicks) {
      SendMessageA(tree.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, c.y));
      SendMessageA(tree.window, WM_LBUTTONUP, 0, MAKELPARAM(200, c.y));
      ASSERT_NE(tree.selected, nullptr);
      EXPECT_STREQ(tree.selected->text, c.selected) << state << ", y " << c.y;
    }
  };
  // Computer, Alpha (closed), phone.
  expectClicks({{0, "Computer"}, {15, "Computer"}, {16, "Alpha"}, {31, "Alpha"}, {32, "phone"}, {47, "phone"},
                {0, "Computer"}, {48, "Computer"}},  // below the last row: the selection stays
               "Alpha closed");
  expandTreeItem(&tree, alpha, true);  // Computer, Alpha, Papers, Zeta (closed), phone
  expectClicks({{32, "Papers"}, {48, "Zeta"}, {64, "phone"}, {80, "phone"}}, "Alpha open");
  expandTreeItem(&tree, zeta, true);  // ..., Zeta, Photos, phone
  expectClicks({{64, "Photos"}, {79, "Photos"}, {80, "phone"}}, "Zeta open");
  expandTreeItem(&tree, alpha, false);  // Zeta stays open inside the closed Alpha
  expectClicks({{32, "phone"}}, "Alpha closed again");

  TreeItem* many = add(nullptr, "m:", "Many", 1, true);  // after Computer's rows
  for (int i = 0; i < 60; ++i) {
    char key[16];
    snprintf(key, sizeof key, "m:\\%02d", i);
    add(many, key, key + 3);
  }
  expandTreeItem(&tree, many, true);
  ensureTreeItemVisible(&tree, item("59"));
  redrawTree(&tree);  // the drawing pass settles the scroll position the rows are shown at
  pumpPending();
  const int first = tree.scrollY / TreeRowHeight;  // rows: Computer, Alpha, phone, Many, 00..59
  ASSERT_GT(first, 4);
  auto rowText = [](int row) {
    char text[8];
    snprintf(text, sizeof text, "%02d", row - 4);
    return std::string(text);
  };
  const std::string top = rowText(first), second = rowText(first + 1);
  expectClicks({{0, top.c_str()}, {TreeRowHeight - 1, top.c_str()}, {TreeRowHeight, second.c_str()}}, "scrolled");
}

TEST_F(TreeViewerTest, TypeAheadSelectsTheFirstMatchInTreeOrderInsideClosedFolders) {
  buildSample();
  SetFocus(tree.window);
  key('P');
  EXPECT_EQ(tree.selected, item("Papers")) << "the first text beginning with p, inside closed Alpha";
  EXPECT_TRUE(alpha->expanded);
  key('H');
  EXPECT_EQ(tree.selected, photos) << "ph: Photos, inside closed Zeta, before phone";
  EXPECT_TRUE(zeta->expanded);
  std::vector<TreeNotice> opened = parent.take(TreeItemExpanded);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].item, alpha);
  EXPECT_EQ(opened[1].item, zeta);
  Now += TreeKeyNotifyMs;
  tick();
  std::vector<TreeNotice> selected = parent.take(TreeSelectionChanged);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].item, photos);
  key(VK_BACK);
  EXPECT_EQ(tree.selected, item("Papers")) << "back to p";
  key(VK_SHIFT);
  key('H');
  EXPECT_EQ(tree.selected, photos) << "a modifier key types nothing";
  const DWORD lastTyped = Now;
  Now = lastTyped + TreeTypeAheadMs - 1;
  tick();
  EXPECT_EQ(tree.typeAheadLength, 2) << "ph lasts until a second after its last key";
  Now = lastTyped + TreeTypeAheadMs;
  EXPECT_TRUE(pumpUntil([&] { return tree.typeAheadLength == 0; })) << "the control's own timer empties the buffer";
  key('P');
  EXPECT_EQ(tree.selected, item("Papers"));
}

TEST_F(TreeViewerTest, CollapsingAFolderThatHoldsTheSelectionSelectsItAndNotifies) {
  buildSample();
  selectTreeItem(&tree, photos);
  parent.notices.clear();
  expandTreeItem(&tree, alpha, false);
  EXPECT_EQ(tree.selected, alpha);
  ASSERT_EQ(parent.notices.size(), 2u);
  EXPECT_EQ(parent.notices[0].code, TreeSelectionChanged);
  EXPECT_EQ(parent.notices[0].item, alpha);
  EXPECT_EQ(parent.notices[1].code, TreeItemCollapsed);
  EXPECT_TRUE(photos->expanded == false && zeta->expanded) << "the folders inside keep their state";
  deleteTreeItem(&tree, alpha);
  EXPECT_EQ(tree.selected, nullptr) << "a deleted item stops being the selection";
  EXPECT_EQ(childTexts(root), "phone");
}

TEST_F(TreeViewerTest, KeysMoveOverTheVisibleItems) {
  buildSample();
  expandTreeItem(&tree, alpha, true);  // Computer, Alpha, Papers, Zeta (closed), phone
  struct Case {
    const char* from;
    WPARAM key;
    const char* to;
  } cases[] = {
      {"Papers", VK_UP, "Alpha"},   {"phone", VK_UP, "Zeta"},    {"Zeta", VK_DOWN, "phone"},
      {"phone", VK_DOWN, "phone"},  {"Computer", VK_UP, "Computer"}, {"Zeta", VK_HOME, "Computer"},
      {"Alpha", VK_END, "phone"},   {"Computer", VK_NEXT, "phone"},  {"phone", VK_PRIOR, "Computer"},
  };
  for (const Case& c : cases) {
    selectTreeItem(&tree, item(c.from));
    key(c.key);
    EXPECT_EQ(tree.selected, item(c.to)) << c.from << " key " << c.key;
  }
  selectTreeItem(&tree, zeta);
  key(VK_RIGHT);
  EXPECT_TRUE(zeta->expanded);
  key(VK_DOWN);
  EXPECT_EQ(tree.selected, photos);
  selectTreeItem(&tree, zeta);
  key(VK_LEFT);
  EXPECT_FALSE(zeta->expanded);
  selectTreeItem(&tree, phone);
  parent.notices.clear();
  key(VK_RIGHT);
  EXPECT_FALSE(phone->expanded) << "nothing to open";
  EXPECT_TRUE(parent.notices.empty());
}

TEST_F(TreeViewerTest, ScrollsTheSelectionIntoViewAndWithTheWheel) {
  TreeItem* r = add(nullptr, nullptr, "Computer", 0, true);
  TreeItem* last = nullptr;
  for (int i = 0; i < 60; ++i) {
    char key[16];
    snprintf(key, sizeof key, "k:\\%02d", i);
    last = add(r, key, key + 3);
  }
  const int page = (tree.client.bottom - tree.client.top + 15) / TreeRowHeight;
  ensureTreeItemVisible(&tree, last);
  EXPECT_EQ(tree.scrollY % TreeRowHeight, 0);
  const int first = tree.scrollY / TreeRowHeight;
  EXPECT_EQ(first + (tree.client.bottom - tree.client.top - 15) / TreeRowHeight, 60) << "the last row is the last visible one";
  SendMessageA(tree.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(tree.scrollY / TreeRowHeight, first - 3);
  ensureTreeItemVisible(&tree, r);
  EXPECT_EQ(tree.scrollY, 0);
  SendMessageA(tree.window, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(tree.scrollY / TreeRowHeight, page);
  SendMessageA(tree.window, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(tree.scrollY / TreeRowHeight, page - 1);
}

TEST_F(TreeViewerTest, AnEmptyTreePaintsOnlyTheBackground) {
  UpdateWindow(tree.window);
  redrawTree(&tree);
  std::vector<ScreenCheck> ground;
  for (int y = 0; y < tree.client.bottom; y += 23) {
    for (int x = 0; x < tree.client.right; x += 17) ground.push_back({x, y, GetSysColor(COLOR_WINDOW)});
  }
  EXPECT_TRUE(screenShows(tree.window, ground));
}

TEST_F(TreeViewerTest, DrawsRowsLinesButtonsAndTheSelection) {
  buildSample();
  selectTreeItem(&tree, phone);
  redrawTree(&tree);
  const COLORREF ground = GetSysColor(COLOR_WINDOW);
  std::vector<ScreenCheck> drawn = {
      // Row 1: Alpha at depth 1 (x = 20, y = 16), closed, with a button at (4, 20)-(13, 29).
      {4, 24, Black, "box outline"},
      {12, 21, Black, "box outline"},
      {7, 24, Black, "minus line"},
      {8, 22, Black, "plus stroke of a closed item"},
      {6, 22, ground, "inside the box"},
      {28, 26, ground, "the folder picture at the indent", true},
      // Row 2: phone (y = 32), no button: dots right from x - 12 = 8 on y + 8 = 40 (below), and
      // up towards Alpha, stopping before Alpha's y + 4 + 8 = 28.
      {9, 40, ground, "between the dots"},
      {8, 30, Black, "the line up"},
      {8, 31, ground, "the line up, between the dots"},
      {8, 28, Black, "Alpha's box"},
      // The selected text sits on the selection colour, its rectangle from x + 18 = 38.
      {39, 40, SelectionBlue, "phone selected"},
      {39, 24, ground, "Alpha is not selected"},
  };
  for (int x = 8; x < 20; x += 2) drawn.push_back({x, 40, Black, "a dot of phone's line"});
  EXPECT_TRUE(screenShows(tree.window, drawn));
  // Each text is measured once as DrawText measures one line without prefixes, plus 8 pixels.
  setTreeItemText(&tree, phone, "R&D \xE8" "as\tx", false);
  redrawTree(&tree);
  HDC dc = GetDC(tree.window);
  for (TreeItem* i = tree.top; i; i = nextVisibleItem(i)) {
    SelectObject(dc, tree.font);
    RECT r = {0, 0, 0, 0};
    DrawTextA(dc, i->text, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(i->textRight - i->textLeft, r.right - r.left + 8) << i->text;
    EXPECT_EQ(i->textBottom - i->textTop, TreeRowHeight);
  }
  ReleaseDC(tree.window, dc);
  // Opening Alpha moves phone down by its two child rows; the box loses its plus stroke.
  expandTreeItem(&tree, alpha, true);
  EXPECT_TRUE(screenShows(tree.window, {{8, 22, ground, "a minus box when open"},
                                        {39, 40 + 2 * TreeRowHeight, SelectionBlue, "phone two rows down"},
                                        {39, 40, ground, "phone's old row"}}));
}

}  // namespace
