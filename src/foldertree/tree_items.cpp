// The items of the tree control: allocation, sibling order and linking, the depth-first
// searches and the walk in visible order. Walks are iterative, so a deep tree costs no stack.
#include "foldertree/tree_items.h"

#include <cstdlib>
#include <cstring>

namespace {

// Folds only the ASCII letters. Bytes from 128 up come back as they are, so accented letters in an
// ANSI code page still differ by case. Callers cast to unsigned char first so that such bytes stay
// positive and sort after ASCII.
int foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int compareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = foldCase(static_cast<unsigned char>(*a)), y = foldCase(static_cast<unsigned char>(*b));
    // Once x equals y, a zero x means both strings ended together. If one is a prefix of the
    // other, its terminator counts as the lower character, so "ab" against "abc" gives 0 - 'c' and
    // sorts first.
    if (x != y || !x) return x - y;
  }
}

// Keys of siblings share their folder and differ at their end: equal lengths first, then the
// characters from the back.
bool sameKey(const TreeItem* item, const char* key, size_t length) {
  // An item without a key has length 0, so an empty search key matches it here and the loop below
  // never touches either pointer.
  if (static_cast<size_t>(item->keyLength) != length) return false;
  for (size_t i = length; i-- > 0;) {
    if (foldCase(static_cast<unsigned char>(item->key[i])) != foldCase(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
}

char* copyOrNull(const char* s) {
  // Null stands for an empty source as well as for failed memory, so callers that must tell the
  // two apart look at the source string again.
  if (!s || !*s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, s, n);
  return copy;
}

// The next item in depth-first order (children first) that is still inside `root`'s subtree,
// or, with no root, anywhere in the tree.
TreeItem* nextInOrder(TreeItem* item, const TreeItem* root) {
  // Descends whether or not the item is expanded, so searches reach collapsed folders too.
  if (item->firstChild) return item->firstChild;
  // The climb tests for `root` before looking at its `next`, otherwise a search would run on into
  // the siblings of the start item.
  for (; item && item != root; item = item->parent) {
    if (item->next) return item->next;
  }
  return nullptr;
}

// The first item a search looks at: the start's first child, or the first top-level item.
TreeItem* firstSearched(TreeItem* top, TreeItem* start) { return start ? start->firstChild : top; }

void setChildren(TreeItem** top, TreeItem* parent, TreeItem* first) {
  if (parent) {
    parent->firstChild = first;
  } else {
    *top = first;
  }
}

}  // namespace

bool sameTreeText(const char* a, const char* b) { return compareFolded(a ? a : "", b ? b : "") == 0; }

bool treeTextStartsWith(const char* text, const char* prefix) {
  if (!text) text = "";
  // The end of `text` differs from any character left in the prefix, so the loop returns before it
  // could read past a shorter text.
  for (; *prefix; ++prefix, ++text) {
    if (foldCase(static_cast<unsigned char>(*text)) != foldCase(static_cast<unsigned char>(*prefix))) return false;
  }
  return true;
}

int compareTreeItems(const TreeItem* a, const TreeItem* b) {
  if (a->sortValue != b->sortValue) return a->sortValue < b->sortValue ? -1 : 1;
  // With only a's text missing this gives 0 - 1 = -1, so a comes first; with both missing it gives
  // 0.
  if (!a->text || !b->text) return (a->text ? 1 : 0) - (b->text ? 1 : 0);
  return compareFolded(a->text, b->text);
}

TreeItem* newTreeItem(TreeItem* parent, const char* key, const char* text) {
  // The zeroed record lets freeTreeItem below take a half-built item: its child link and any
  // string not yet copied are null.
  TreeItem* item = static_cast<TreeItem*>(std::calloc(1, sizeof(TreeItem)));
  if (!item) return nullptr;
  item->key = copyOrNull(key);
  item->keyLength = item->key ? static_cast<int32_t>(std::strlen(item->key)) : 0;
  item->text = copyOrNull(text);
  if ((key && *key && !item->key) || (text && *text && !item->text)) {
    freeTreeItem(item);
    return nullptr;
  }
  item->depth = parent ? parent->depth + 1 : 0;
  item->parent = parent;
  item->textColour = -1;
  item->row = TreeNotLaidOut;
  item->textLeft = TreeNotLaidOut;
  return item;
}

void freeTreeItem(TreeItem* item) {
  if (!item) return;
  // Frees the subtree bottom-up without recursion: descend to a leaf, free it, go on.
  TreeItem* node = item;
  for (;;) {
    while (node->firstChild) node = node->firstChild;
    // The links are read before the node is freed. Each freed node is its parent's first child, so
    // moving `firstChild` on to the sibling keeps the remaining tree valid: with children A and B,
    // A goes first, then B, then the item itself.
    TreeItem* up = node->parent;
    TreeItem* sibling = node->next;
    const bool last = node == item;
    std::free(node->key);
    std::free(node->text);
    std::free(node);
    // Returns without touching the item's own parent or siblings, so a linked item has to be
    // unlinked before it is freed.
    if (last) return;
    if (sibling) {
      sibling->previous = nullptr;
      up->firstChild = sibling;
      node = sibling;
    } else {
      up->firstChild = nullptr;
      node = up;
    }
  }
}

bool replaceTreeItemText(TreeItem* item, const char* text) {
  // Copies before freeing, so a failure keeps the old text and `text` may even point into it.
  char* copy = copyOrNull(text);
  if (text && *text && !copy) return false;
  std::free(item->text);
  item->text = copy;
  item->textLeft = TreeNotLaidOut;
  return true;
}

void linkTreeItem(TreeItem** top, TreeItem* item, bool sorted) {
  TreeItem* first = item->parent ? item->parent->firstChild : *top;
  item->previous = item->next = nullptr;
  if (!first) {
    setChildren(top, item->parent, item);
    return;
  }
  TreeItem* after = nullptr;  // the sibling the item follows; null = at the front
  if (!sorted) {
    for (after = first; after->next;) after = after->next;
  } else {
    // Stops at the first sibling that is not lower, which relies on the list being in order
    // already. With sort values 1 and 3, a new item of value 2 ends up with `after` at 1.
    for (TreeItem* s = first; s && compareTreeItems(s, item) < 0; s = s->next) after = s;
  }
  if (!after) {
    item->next = first;
    first->previous = item;
    setChildren(top, item->parent, item);
    return;
  }
  item->previous = after;
  item->next = after->next;
  if (after->next) after->next->previous = item;
  after->next = item;
}

void unlinkTreeItem(TreeItem** top, TreeItem* item) {
  // No previous sibling means the item heads its list, so the head pointer in the parent or in
  // *top has to move on. An item that was never linked would overwrite that head.
  if (item->previous) {
    item->previous->next = item->next;
  } else {
    setChildren(top, item->parent, item->next);
  }
  if (item->next) item->next->previous = item->previous;
  item->previous = item->next = nullptr;
}

TreeItem* findItemByKey(TreeItem* top, TreeItem* start, const char* key) {
  const size_t length = key ? std::strlen(key) : 0;
  for (TreeItem* i = firstSearched(top, start); i; i = nextInOrder(i, start)) {
    if (sameKey(i, key, length)) return i;
  }
  return nullptr;
}

TreeItem* findItemByText(TreeItem* top, TreeItem* start, const char* text, bool exact) {
  for (TreeItem* i = firstSearched(top, start); i; i = nextInOrder(i, start)) {
    if (exact ? sameTreeText(i->text, text) : treeTextStartsWith(i->text, text)) return i;
  }
  return nullptr;
}

bool treeItemWithin(const TreeItem* item, const TreeItem* ancestor) {
  for (const TreeItem* p = item ? item->parent : nullptr; p; p = p->parent) {
    if (p == ancestor) return true;
  }
  return false;
}

TreeItem* nextVisibleItem(TreeItem* item) {
  if (item->expanded && item->firstChild) return item->firstChild;
  // Without open children, the next row belongs to the nearest following sibling of the item or of
  // one of its ancestors.
  for (; item; item = item->parent) {
    if (item->next) return item->next;
  }
  return nullptr;
}

TreeItem* previousVisibleItem(TreeItem* item) {
  // A first child sits directly below its parent; for the first top-level item the parent is null,
  // which ends the walk.
  if (!item->previous) return item->parent;
  TreeItem* p = item->previous;
  // The row above is the deepest last item that shows under the previous sibling, so each open
  // level is followed to its last child.
  while (p->expanded && p->firstChild) {
    p = p->firstChild;
    while (p->next) p = p->next;
  }
  return p;
}

TreeItem* lastVisibleItem(TreeItem* top) {
  if (!top) return nullptr;
  TreeItem* p = top;
  for (;;) {
    while (p->next) p = p->next;
    if (!p->expanded || !p->firstChild) return p;
    p = p->firstChild;
  }
}
