// The tree's item model: sibling order, sorted and unsorted linking, the depth-first searches,
// the walk over visible items, and freeing a deep subtree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foldertree/tree_items.h"

namespace {

// Owns every item a test links at root level or below. Items are created and linked through add,
// tests keep the raw pointers it returns for comparison, and the destructor frees what is still
// linked at the end. A test that unlinks an item itself must free it too, since the destructor
// reaches items only through top.
struct Tree {
  TreeItem* top = nullptr;
  ~Tree() {
    // The loop ends because unlinking the first root moves top on to its next sibling. Freeing
    // before unlinking would leave top pointing at released memory.
    while (top) {
      TreeItem* t = top;
      unlinkTreeItem(&top, t);
      freeTreeItem(t);
    }
  }
  TreeItem* add(TreeItem* parent, const char* key, const char* text, int32_t sortValue = 0, bool sorted = true) {
    TreeItem* item = newTreeItem(parent, key, text);
    // Set before linking, because sorted linking picks the position by comparing this value with
    // those of the siblings.
    item->sortValue = sortValue;
    linkTreeItem(&top, item, sorted);
    return item;
  }
};

// Joins one sibling chain with "|" and does not descend into children. An item without text shows
// as "-", so b, null, a linked sorted gives "-|a|b".
std::string texts(const TreeItem* first) {
  std::string out;
  for (const TreeItem* i = first; i; i = i->next) out += std::string(out.empty() ? "" : "|") + (i->text ? i->text : "-");
  return out;
}

// The sort value decides first, so "z" at -5 precedes "a" at 7. Among equal values an item without
// text comes first. "Alpha" precedes "ALPHA2" as its prefix when case is ignored; comparing bytes
// would reverse them, as 'L' is below 'l'.
TEST(TreeItems, SiblingsAreOrderedBySortValueThenNoTextThenTextWithoutCase) {
  struct Case {
    std::vector<std::pair<const char*, int32_t>> inserted;
    const char* order;
  } cases[] = {
      {{{"C:", 3}, {"A:", 0}, {"B:", 2}}, "A:|B:|C:"},
      {{{"beta", 0}, {"Alpha", 0}, {"gamma", 0}, {"ALPHA2", 0}}, "Alpha|ALPHA2|beta|gamma"},
      {{{"b", 0}, {nullptr, 0}, {"a", 0}}, "-|a|b"},
      {{{"z", -5}, {"a", 7}, {"m", 0}}, "z|m|a"},
  };
  for (const Case& c : cases) {
    Tree t;
    for (const auto& [text, sortValue] : c.inserted) t.add(nullptr, nullptr, text, sortValue);
    EXPECT_EQ(texts(t.top), c.order);
  }
}

TEST(TreeItems, ASortedItemGoesBeforeSiblingsThatCompareEqualAndUnsortedOnesAtTheEnd) {
  Tree t;
  TreeItem* first = t.add(nullptr, "k1", "same");
  TreeItem* second = t.add(nullptr, "k2", "SAME");
  EXPECT_EQ(t.top, second);
  EXPECT_EQ(second->next, first);
  // "aaa" would sort to the front, so ending up last shows that unsorted linking ignores the text.
  t.add(nullptr, "k3", "aaa", 0, false);
  EXPECT_EQ(texts(t.top), "SAME|same|aaa");
  EXPECT_EQ(first->next->previous, first);
}

TEST(TreeItems, ItemsGetDepthAndStartNotLaidOut) {
  Tree t;
  TreeItem* r = t.add(nullptr, nullptr, "root");
  TreeItem* c = t.add(r, "c:\\x", "x");
  TreeItem* g = t.add(c, "c:\\x\\y", "");
  EXPECT_EQ(r->depth, 0);
  EXPECT_EQ(g->depth, 2);
  EXPECT_EQ(g->text, nullptr) << "an empty text is kept as none";
  EXPECT_EQ(r->key, nullptr);
  EXPECT_EQ(c->row, TreeNotLaidOut);
  EXPECT_EQ(c->textLeft, TreeNotLaidOut);
  EXPECT_EQ(c->textColour, -1);
}

TEST(TreeItems, SearchesGoDepthFirstOverClosedItemsToo) {
  Tree t;
  TreeItem* r = t.add(nullptr, nullptr, "Computer");
  TreeItem* a = t.add(r, "C:\\a", "Alpha");
  TreeItem* photos = t.add(t.add(a, "C:\\a\\z", "Zeta"), "C:\\a\\z\\p", "Photos");
  TreeItem* phone = t.add(r, "C:\\phone", "phone");
  TreeItem* other = t.add(nullptr, "D:\\", "Other");
  // "Alpha" contains "ph" but is passed over, so a search that is not exact matches the start of
  // the text. "Photos" lies deeper than "phone" yet wins, because the subtree of Alpha is searched
  // before Alpha's next sibling.
  EXPECT_EQ(findItemByText(t.top, nullptr, "ph", false), photos);
  EXPECT_EQ(findItemByText(t.top, nullptr, "PHONE", true), phone);
  EXPECT_EQ(findItemByText(t.top, nullptr, "pho", true), nullptr);
  // An empty prefix matches any text, so the first item visited is returned.
  EXPECT_EQ(findItemByText(t.top, nullptr, "", false), r);
  EXPECT_EQ(findItemByKey(t.top, nullptr, "c:\\A\\Z\\P"), photos);
  EXPECT_EQ(findItemByKey(t.top, a, "C:\\phone"), nullptr) << "only the start's descendants";
  EXPECT_EQ(findItemByKey(t.top, r, "D:\\"), nullptr);
  EXPECT_EQ(findItemByKey(t.top, nullptr, "D:\\"), other);
  EXPECT_EQ(findItemByKey(t.top, nullptr, nullptr), r) << "a missing key matches the item without key";
  EXPECT_EQ(findItemByKey(t.top, nullptr, ""), r);
  EXPECT_TRUE(treeItemWithin(photos, a));
  // The test is strict: an item does not lie within itself.
  EXPECT_FALSE(treeItemWithin(a, a));
  EXPECT_FALSE(treeItemWithin(phone, a));
}

TEST(TreeItems, TheVisibleWalkSkipsClosedFolders) {
  Tree t;
  TreeItem* r = t.add(nullptr, nullptr, "r");
  r->expanded = true;
  TreeItem* a = t.add(r, "a", "a");
  TreeItem* a1 = t.add(a, "a1", "a1");
  TreeItem* b = t.add(r, "b", "b");
  TreeItem* b1 = t.add(b, "b1", "b1");
  b->expanded = true;
  TreeItem* order[] = {r, a, b, b1};
  TreeItem* i = r;
  for (TreeItem* expected : order) {
    EXPECT_EQ(i, expected);
    // The null check lets a walk that ends too early fail the comparisons instead of crashing.
    i = i ? nextVisibleItem(i) : nullptr;
  }
  EXPECT_EQ(i, nullptr);
  EXPECT_EQ(previousVisibleItem(b), a) << "a is closed: its child is skipped";
  EXPECT_EQ(previousVisibleItem(a), r);
  EXPECT_EQ(previousVisibleItem(r), nullptr);
  EXPECT_EQ(lastVisibleItem(t.top), b1);
  a->expanded = true;
  EXPECT_EQ(previousVisibleItem(b), a1);
  b->expanded = false;
  EXPECT_EQ(lastVisibleItem(t.top), b);
}

TEST(TreeItems, UpFromBelowAnOpenFolderGoesToItsLastVisibleDescendant) {
  // r > a (open) > a1, a2, a3 (open) > x, y; then b. Up from b: y, the last of the last.
  Tree t;
  TreeItem* r = t.add(nullptr, nullptr, "r");
  r->expanded = true;
  TreeItem* a = t.add(r, "a", "a");
  a->expanded = true;
  t.add(a, "a1", "a1");
  TreeItem* a2 = t.add(a, "a2", "a2");
  TreeItem* a3 = t.add(a, "a3", "a3");
  t.add(a3, "x", "x");
  TreeItem* y = t.add(a3, "y", "y");
  a3->expanded = true;
  TreeItem* b = t.add(r, "b", "b");
  EXPECT_EQ(previousVisibleItem(b), y);
  EXPECT_EQ(previousVisibleItem(a3), a2);
  a3->expanded = false;
  EXPECT_EQ(previousVisibleItem(b), a3);
  EXPECT_EQ(lastVisibleItem(t.top), b);
  // The walk down and the walk up meet every visible item in the same order.
  a3->expanded = true;
  std::vector<TreeItem*> down, up;
  for (TreeItem* i = t.top; i; i = nextVisibleItem(i)) down.push_back(i);
  // The upward walk yields items last to first, so each goes in at the front to make both lists
  // comparable.
  for (TreeItem* i = lastVisibleItem(t.top); i; i = previousVisibleItem(i)) up.insert(up.begin(), i);
  EXPECT_EQ(down, up);
  // The eight are r, a, a1, a2, a3, x, y and b.
  EXPECT_EQ(down.size(), 8u);
}

TEST(TreeItems, AKeyLookupComparesEveryCharacterOfTheKey) {
  // The same folders on two drives: only the first character tells them apart; the last, or one
  // in the middle, tells other keys apart.
  Tree t;
  TreeItem* c = t.add(nullptr, "C:\\a", "a on C");
  TreeItem* d = t.add(nullptr, "D:\\a", "a on D");
  TreeItem* cb = t.add(c, "C:\\a\\b", "b on C");
  TreeItem* db = t.add(d, "D:\\a\\b", "b on D");
  TreeItem* cx = t.add(c, "C:\\a\\x", "x on C");
  // Keys ignore case but not the kind of slash, so "C:/a" finds nothing. "D:\a\x" is missing
  // although the same path exists on C.
  const std::pair<const char*, TreeItem*> cases[] = {
      {"C:\\a", c},       {"d:\\A", d},      {"C:\\a\\b", cb}, {"D:\\a\\B", db},
      {"c:\\a\\x", cx},  {"E:\\a", nullptr}, {"D:\\a\\x", nullptr}, {"C:/a", nullptr},
  };
  for (const auto& [key, item] : cases) EXPECT_EQ(findItemByKey(t.top, nullptr, key), item) << key;
}

TEST(TreeItems, ADeepSubtreeIsFreedWithoutRecursionAndUnlinkingKeepsSiblings) {
  Tree t;
  TreeItem* r = t.add(nullptr, nullptr, "r");
  TreeItem* keep = t.add(nullptr, "keep", "keep");
  TreeItem* p = r;
  // Each item becomes the only child of the one before, giving a chain 200000 levels deep. Freeing
  // it with one call per level could exhaust the stack.
  for (int i = 0; i < 200000; ++i) p = t.add(p, nullptr, i % 2 ? "x" : "y");
  // Gives r a second child beside the chain, so freeing has to cover siblings as well as depth.
  t.add(r, "sibling", "s");
  unlinkTreeItem(&t.top, r);
  freeTreeItem(r);
  EXPECT_EQ(t.top, keep);
  EXPECT_EQ(keep->previous, nullptr);
}

TEST(TreeItems, ReplacingTheTextForgetsItsMeasure) {
  Tree t;
  TreeItem* a = t.add(nullptr, "a", "old");
  // Any value other than TreeNotLaidOut will do here; it stands for a measured item, so the reset
  // by the replacement can be seen.
  a->textLeft = 0;
  EXPECT_TRUE(replaceTreeItemText(a, "new"));
  EXPECT_STREQ(a->text, "new");
  EXPECT_EQ(a->textLeft, TreeNotLaidOut);
  EXPECT_TRUE(replaceTreeItemText(a, nullptr));
  EXPECT_EQ(a->text, nullptr);
}

}  // namespace
