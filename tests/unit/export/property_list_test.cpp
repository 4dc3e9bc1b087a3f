// PropertyList: appends, the case-insensitive unique merge, lookups by index and name, clearing
// and ownership, and the hash index staying right while the list grows to many thousands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batch/property_list.h"

namespace {

struct ScopedList {
  PropertyList list;
  ScopedList() { InitPropertyList(&list); }
  ~ScopedList() { ClearPropertyList(&list); }
  PropertyList* operator&() { return &list; }
};

TEST(PropertyList, TextEntriesAndTheUniqueMerge) {
  ScopedList l;
  EXPECT_EQ(0, EntryCount(&l));
  EXPECT_EQ(nullptr, EntryAt(&l, 0));
  struct Case {
    int32_t key;
    const char* text;
    bool unique;
    int32_t index;  // expected result
  } cases[] = {
      {0, "Width", true, 0},      {0, "Height", true, 1},   {0, "WIDTH", true, 0},  // merged ignoring case
      {0, "width", false, 2},                                                     // not unique: appended
      {7, nullptr, true, 3},      {0, nullptr, true, 4},                          // null is never merged
      {0, "\xC8rka", true, 5},    {0, "\xE8rka", true, 6},                        // only ASCII folds
      {0, "Height", true, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.index, AddTextEntry(&l, c.key, c.text, c.unique)) << (c.text ? c.text : "null");
  EXPECT_EQ(7, EntryCount(&l));
  PropertyEntry* e = EntryAt(&l, 3);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(PropertyEntryText, e->kind);
  EXPECT_STREQ("7", e->name);
  EXPECT_EQ(nullptr, e->text);
  EXPECT_STREQ("width", EntryAt(&l, 2)->text);
  EXPECT_EQ(nullptr, EntryAt(&l, -1));
  EXPECT_EQ(nullptr, EntryAt(&l, 7));
}

TEST(PropertyList, FindByNameChildrenAndClear) {
  ScopedList l;
  AddTextEntry(&l, 12, "first", false);
  AddTextEntry(&l, 3, "x", false);
  AddTextEntry(&l, 12, "second", false);
  PropertyList* child = NewPropertyList();
  ASSERT_NE(nullptr, child);
  AddTextEntry(child, 0, "cell", false);
  EXPECT_EQ(3, AddChildEntry(&l, 40, child));
  EXPECT_STREQ("first", FindEntryByName(&l, "12")->text);  // the first of two equal names
  EXPECT_EQ(child, FindEntryByName(&l, "40")->child);
  EXPECT_EQ(PropertyEntryChild, FindEntryByName(&l, "40")->kind);
  EXPECT_EQ(nullptr, FindEntryByName(&l, "1"));
  EXPECT_EQ(nullptr, FindEntryByName(&l, nullptr));
  ClearPropertyList(&l);  // frees the child too (ASan would report a leak or double free)
  EXPECT_EQ(0, EntryCount(&l));
  EXPECT_EQ(nullptr, EntryAt(&l, 0));
  EXPECT_EQ(0, AddTextEntry(&l, 0, "again", true));  // reusable after clearing
  EXPECT_EQ(0, AddTextEntry(&l, 0, "AGAIN", true));
}

TEST(PropertyList, UniqueLookupsStayExactWhileTheListGrows) {
  ScopedList l;
  const int n = 20000;
  for (int i = 0; i < n; ++i) ASSERT_EQ(i, AddTextEntry(&l, 0, ("Title " + std::to_string(i)).c_str(), true));
  // Non-unique appends after the index exists are indexed too, but never shadow the first.
  EXPECT_EQ(n, AddTextEntry(&l, 0, "title 5", false));
  EXPECT_EQ(n + 1, AddTextEntry(&l, 0, "fresh", false));
  for (int i = 0; i < n; i += 997) EXPECT_EQ(i, AddTextEntry(&l, 0, ("TITLE " + std::to_string(i)).c_str(), true));
  EXPECT_EQ(5, AddTextEntry(&l, 0, "TITLE 5", true));
  EXPECT_EQ(n + 1, AddTextEntry(&l, 0, "Fresh", true));
  EXPECT_EQ(n + 2, EntryCount(&l));
}

TEST(PropertyList, EqualAsciiNoCase) {
  EXPECT_TRUE(EqualAsciiNoCase("ISO Speed", "iso speed"));
  EXPECT_TRUE(EqualAsciiNoCase("", ""));
  EXPECT_FALSE(EqualAsciiNoCase("abc", "abcd"));
  EXPECT_FALSE(EqualAsciiNoCase("[", "{"));  // 0x5B and 0x7B differ by 32 but are no letters
  EXPECT_FALSE(EqualAsciiNoCase("\xC8", "\xE8"));
}

}  // namespace
