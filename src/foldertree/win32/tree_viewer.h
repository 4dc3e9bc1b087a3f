// The program's own tree control: a child window of class "TreeViewer" that draws an outline of
// items with 16 x 16 images, dotted lines, plus/minus buttons and one line of text, scrolls both
// ways, answers mouse, keys and type-ahead, and reports to its parent with WM_COMMAND.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "foldertree/tree_items.h"

// Notification codes (high word of wParam; lParam is the TreeItem concerned).
enum : WORD { TreeSelectionChanged = 100, TreeItemExpanded = 101, TreeItemCollapsed = 102 };
// Layout: rows of 16 pixels, 20 pixels of indent per depth, text 18 pixels right of the indent,
// images of 16 x 16 at the indent. The dotted line of an item runs 12 pixels left of its indent
// and meets it 8 pixels below the row's top; the plus/minus box is 9 x 9 around that point.
enum : int32_t { TreeRowHeight = 16, TreeIndent = 20, TreeTextOffset = 18, TreeTextPadding = 8 };
enum : int32_t { TreeImageSize = 16, TreeLineLeft = 12, TreeLineMiddle = 8, TreeButtonHalf = 4 };
// The delays of the keyboard, which the 50 ms timer (id TreeTimerId) checks against the tree's
// clock: the selection notification follows the last key that moved it by 200 ms, and the
// type-ahead buffer empties a second after its last key.
enum : int32_t { TreeTimerMs = 50, TreeKeyNotifyMs = 200, TreeTypeAheadMs = 1000, TreeTypeAheadSize = 256 };
enum : UINT_PTR { TreeTimerId = 1 };
// The milliseconds clock of those delays: GetTickCount, or one a test sets.
typedef DWORD(WINAPI* TreeClock)();

// One tree control; its window keeps a pointer to it in extra slot 0.
struct TreeViewer {
  // Set at creation
  HINSTANCE instance;
  HWND window;
  HWND parent;          // receives the notifications
  int id;               // control id, the low word of the notifications
  HFONT font;           // "Helv" 12, normal; owned
  HFONT boldFont;       // the same, bold; owned
  COLORREF background;  // COLOR_WINDOW
  HBRUSH backgroundBrush;  // owned
  HBRUSH selectionBrush;   // RGB(0, 0, 192); owned
  COLORREF textColour;     // default text colour, black
  // Updated on every resize
  RECT client;
  // Contents
  HIMAGELIST images;    // given by setTreeImageList; its giver destroys the last one
  TreeItem* top;        // first item of the top level
  TreeItem* selected;   // or null
  // Input state
  TreeClock clock;      // GetTickCount from creation; a test may set its own
  bool notifyPending;   // a key moved the selection and its notification waits
  DWORD keyMoveTime;    // clock time of that key
  bool focused;
  char typeAhead[TreeTypeAheadSize];
  int32_t typeAheadLength;
  DWORD typeAheadTime;  // clock time of the last key that searched the buffer
  // Drawing and scrolling
  bool redraw;                  // while off, changes do not repaint
  int32_t contentWidth;         // recomputed by every drawing pass
  int32_t contentHeight;
  int32_t lastHorizontalDifference;  // page minus content last given to each scroll bar
  int32_t lastVerticalDifference;
  int32_t scrollX;              // horizontal offset in pixels
  int32_t scrollY;              // vertical offset in pixels, a multiple of 16
};

// Registers the class (a repeated registration fails harmlessly), creates the window (style
// WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, hidden),
// starts the 50 ms timer, sets the clock to GetTickCount and makes the fonts (Central European
// for code page 1250; 0 = the system's) and brushes. Returns the record; its window is null when
// creation failed.
TreeViewer* createTreeViewer(TreeViewer* tree, HINSTANCE instance, HWND parent, int id, int x, int y, int width,
                             int height, DWORD extendedStyle, UINT codePage);
// Stops the timer, destroys the window, deletes brushes, fonts and all items. The last image
// list and the record itself stay the caller's.
void destroyTreeViewer(TreeViewer* tree);
bool showTreeViewer(TreeViewer* tree, bool show);
HWND treeViewerWindow(const TreeViewer* tree);
// While off, insertions and changes do not repaint; switching on does not repaint by itself.
void setTreeRedraw(TreeViewer* tree, bool on);
// Destroys the previous image list and keeps `images`.
void setTreeImageList(TreeViewer* tree, HIMAGELIST images);

// Inserts an item under `parent` (null: the top level). An item with the same key among the
// parent's descendants (or anywhere) is kept: only its text is renewed (resorted when
// `sorted`) and it is returned. A new item gives its parent a button. Null when memory runs out.
TreeItem* insertTreeItem(TreeViewer* tree, TreeItem* parent, const char* key, const char* text, int32_t image,
                         int32_t selectedImage, int32_t textColour, bool button, bool sorted, int32_t sortValue,
                         bool bold);
// Replaces the text; with `resort` moves the item to its sorted place and redraws the tree,
// else redraws only the item.
bool setTreeItemText(TreeViewer* tree, TreeItem* item, const char* text, bool resort);
// Deletes the item and its descendants; a deleted item stops being the selected one.
bool deleteTreeItem(TreeViewer* tree, TreeItem* item);
// Deletes every child of `item`, or the whole tree when it is null. True.
bool deleteTreeChildren(TreeViewer* tree, TreeItem* item);
bool setItemButton(TreeItem* item);
TreeItem* findTreeItemByKey(TreeViewer* tree, TreeItem* start, const char* key);
TreeItem* findTreeItemByText(TreeViewer* tree, TreeItem* start, const char* text, bool exact);
// Makes `item` the selected item, opens its collapsed ancestors and scrolls it into view. Sends
// no notification.
void selectTreeItem(TreeViewer* tree, TreeItem* item);
// Opens or closes the item. Closing an item whose subtree holds the selection selects the item
// and notifies 100 for it. Notifies 101 or 102 for the item in every case.
void expandTreeItem(TreeViewer* tree, TreeItem* item, bool expand);
// Scrolls the least that brings the item's row into full view.
void ensureTreeItemVisible(TreeViewer* tree, TreeItem* item);
// Draws the whole tree into the window now (when redrawing is on and the window is shown).
void redrawTree(TreeViewer* tree);

// Drawing (tree_paint.cpp): the whole tree into `dc`, or one laid-out item; the scroll bars for
// a content size (-1 sets the pages only) and the scroll offsets read back from them.
void paintTree(TreeViewer* tree, HDC dc);
void paintTreeItem(TreeViewer* tree, HDC dc, TreeItem* item);
void redrawTreeItem(TreeViewer* tree, TreeItem* item);
void updateTreeScrollBars(TreeViewer* tree, int32_t contentWidth, int32_t contentHeight);
// Sets the vertical position (in rows) or horizontal position (pixels), clamped; redraws when
// the offset changed.
void scrollTreeTo(TreeViewer* tree, int bar, int32_t position);

// Input (tree_input.cpp): the window procedure's handlers.
void onTreeTimer(TreeViewer* tree);
void onTreeButtonDown(TreeViewer* tree, int x, int y);
void onTreeDoubleClick(TreeViewer* tree, int x, int y);
void onTreeWheel(TreeViewer* tree, int delta);
void onTreeScroll(TreeViewer* tree, int bar, int request, int thumb);
void onTreeKeyDown(TreeViewer* tree, WPARAM key);
// Sends notification `code` for `item` to the parent.
void notifyTreeParent(TreeViewer* tree, WORD code, TreeItem* item);
