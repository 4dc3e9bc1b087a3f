// The items of the tree control as plain data: one record per item linked to its parent and
// siblings, their sort order, the key rule of insertion, searches and the visible-order walk.
#pragma once
#include <climits>
#include <cstdint>

enum : int32_t { TreeNotLaidOut = INT_MIN };  // row and text left of an item not yet drawn

// One item of a tree; allocated by newTreeItem, owned by the control.
struct TreeItem {
  // Set at insertion
  int32_t depth;          // 0 for top-level items, the parent's depth + 1 otherwise
  char* key;              // owned copy, null when the key is empty
  int32_t keyLength;      // its length, 0 without key
  char* text;             // owned copy, null when the text is empty
  int32_t image;          // index into the image list
  int32_t selectedImage;  // shown while the item is selected
  int32_t textColour;     // COLORREF, or -1 for the control's default
  int32_t sortValue;      // lower values come first among siblings
  bool bold;
  // Changed by the control and its users
  bool button;    // draw a plus/minus box (set on a parent when a child is inserted)
  bool expanded;  // top-level items start expanded, all others collapsed
  // Layout of the last drawing pass
  int32_t row;                                          // display row, or TreeNotLaidOut
  int32_t textLeft, textTop, textRight, textBottom;     // relative to the row origin; left TreeNotLaidOut = not measured
  // Links
  TreeItem* parent;
  TreeItem* firstChild;
  TreeItem* previous;
  TreeItem* next;
};

// Equality of two texts without regard to ASCII case; a null text equals only null or "".
bool sameTreeText(const char* a, const char* b);
// Whether `text` begins with `prefix` without regard to ASCII case (every text begins with "").
bool treeTextStartsWith(const char* text, const char* prefix);

// Sibling order: lower sort value first; then an item without text; then the texts without
// regard to ASCII case. Negative, zero or positive.
int compareTreeItems(const TreeItem* a, const TreeItem* b);

// A cleared item with copies of key and text (empty ones stay null) and the depth under
// `parent`; not laid out, not linked. Null when memory runs out.
TreeItem* newTreeItem(TreeItem* parent, const char* key, const char* text);
// Frees the item, its strings and all its descendants; does not unlink it.
void freeTreeItem(TreeItem* item);
// Replaces the item's text (a copy; empty becomes null) and forgets its measured rectangle.
// False, leaving the old text, when memory runs out.
bool replaceTreeItemText(TreeItem* item, const char* text);

// Links `item` into its parent's child list (or the list that starts at *top when it has no
// parent): unsorted at the end; sorted after the last sibling that compares lower, so before
// siblings that compare equal.
void linkTreeItem(TreeItem** top, TreeItem* item, bool sorted);
// Takes `item` out of its sibling list; its own children stay with it.
void unlinkTreeItem(TreeItem** top, TreeItem* item);

// Depth-first searches of `start`'s descendants, or of every item from `top` when start is
// null. By key: without regard to ASCII case, a null or empty key matches an item without key.
// By text: exact compares whole texts, otherwise the item text must begin with `text`.
TreeItem* findItemByKey(TreeItem* top, TreeItem* start, const char* key);
TreeItem* findItemByText(TreeItem* top, TreeItem* start, const char* text, bool exact);

// Whether the item is inside `ancestor`'s subtree (not the ancestor itself).
bool treeItemWithin(const TreeItem* item, const TreeItem* ancestor);
// The walk over visible items (those whose ancestors are all expanded), null at either end.
TreeItem* nextVisibleItem(TreeItem* item);
TreeItem* previousVisibleItem(TreeItem* item);
// The last visible item of the tree that starts at `top`.
TreeItem* lastVisibleItem(TreeItem* top);
