// The folder tree under Wine on scratch folders: opened along the current path with every other
// folder only probed, the entries it never shows, buttons, expanding twice, the prefix rule of
// the path, the drives and the root in the current language.
#include <gtest/gtest.h>

#include <cstring>

#include "foldertree/folder_rules.h"
#include "test_paths.h"
#include "tree_test_window.h"
#include "uikit/texts.h"

namespace {

std::string windowsForm(const std::string& path) {
  std::string out = (!path.empty() && path[0] == '/') ? "Z:" + path : path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

class FolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch = windowsForm(scratchDir()); }
  void TearDown() override {
    if (built) destroyFolderTree(&folders);
  }
  // Creates each folder with its parents ("a\\b\\c" makes a, a\\b and a\\b\\c).
  void makeFolders(std::initializer_list<const char*> relatives) {
    for (const std::string relative : relatives) {
      for (size_t cut = relative.find('\\'); cut != std::string::npos; cut = relative.find('\\', cut + 1)) {
        CreateDirectoryA((scratch + "\\" + relative.substr(0, cut)).c_str(), nullptr);
      }
      CreateDirectoryA((scratch + "\\" + relative).c_str(), nullptr);
    }
  }
  void build(const std::string& currentPath) {
    parent.folders = &folders;
    createFolderTree(&folders, GetModuleHandleA(nullptr), parent.window(), 200, nullptr, currentPath.c_str());
    built = true;
    ASSERT_NE(folders.viewer, nullptr);
  }
  TreeItem* at(const std::string& relative) {
    return findTreeItemByKey(folders.viewer, nullptr, (scratch + (relative.empty() ? "" : "\\" + relative)).c_str());
  }
  std::string names(const std::string& relative) {
    TreeItem* i = at(relative);
    return i ? childTexts(i) : "<no item>";
  }

  std::string scratch;
  TreeTestWindow parent;
  FolderTree folders = {};
  bool built = false;
};

TEST_F(FolderTreeTest, OpensTheCurrentPathListsItsFoldersAndProbesEveryOther) {
  makeFolders({"Photos\\2004\\Jan", "Photos\\2005\\Summer", "Photos\\2003", "Other\\inner", "Empty"});
  build(scratch + "\\Photos\\2004\\");
  TreeItem* root = folders.viewer->top;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(root->text), LoadText(800));
  EXPECT_EQ(root->key, nullptr);
  EXPECT_EQ(root->image, TreeImageComputer);

  TreeItem* selected = folders.viewer->selected;
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(std::string(selected->key), scratch + "\\Photos\\2004");
  EXPECT_TRUE(parent.take(TreeSelectionChanged).empty()) << "building selects without notifying";
  for (TreeItem* p = selected; p; p = p->parent) EXPECT_TRUE(p->expanded || p == selected) << p->text;

  EXPECT_EQ(names(""), "Empty|Other|Photos");
  EXPECT_EQ(names("Photos"), "2003|2004|2005");
  EXPECT_EQ(names("Photos\\2004"), "Jan");
  EXPECT_EQ(names("Photos\\2005"), "") << "a folder off the path is only probed";
  EXPECT_TRUE(at("Photos\\2005")->button);
  EXPECT_FALSE(at("Photos\\2005")->expanded);
  EXPECT_FALSE(at("Photos\\2003")->button) << "no sub-folders, no button";
  EXPECT_FALSE(at("Photos\\2004\\Jan")->button);
  EXPECT_TRUE(at("Other")->button);
  EXPECT_FALSE(at("Empty")->button);
  EXPECT_EQ(at("Photos")->image, TreeImageFolder);
  EXPECT_EQ(at("Photos")->selectedImage, TreeImageOpenFolder);

  // Drives: in letter order, sort value = drive number; the ones off the path are closed with a button.
  int drives = 0, lastNumber = -1;
  for (TreeItem* d = root->firstChild; d; d = d->next, ++drives) {
    ASSERT_NE(d->key, nullptr);
    EXPECT_EQ(std::string(d->key).substr(1), ":\\");
    EXPECT_EQ(d->sortValue, d->key[0] - 'A');
    EXPECT_GT(d->sortValue, lastNumber);
    lastNumber = d->sortValue;
    ASSERT_TRUE(d->text && d->text[0]) << d->key;
    EXPECT_TRUE(d->text[0] != ' ' && d->text[std::strlen(d->text) - 1] != ' ') << "'" << d->text << "'";
    EXPECT_EQ(d->image, driveImage(GetDriveTypeA(d->key))) << d->key;
    EXPECT_TRUE(d->button) << d->key;
    if (d->key[0] != scratch[0]) {
      EXPECT_FALSE(d->expanded) << d->key;
      EXPECT_EQ(d->firstChild, nullptr) << d->key;
    } else {
      EXPECT_TRUE(d->expanded);
    }
  }
  EXPECT_EQ(drives, __builtin_popcount(GetLogicalDrives()));
}

TEST_F(FolderTreeTest, HiddenSystemAndDotFoldersNeverShowNorGiveAButton) {
  makeFolders({"a\\.git\\objects", "a\\visible", "dotOnly\\.cache", "hidden\\x", "system\\x", "hiddenOnly\\secret"});
  SetFileAttributesA((scratch + "\\hidden").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((scratch + "\\system").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesA((scratch + "\\hiddenOnly\\secret").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  const bool attributesKept = (GetFileAttributesA((scratch + "\\hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN) &&
                              (GetFileAttributesA((scratch + "\\system").c_str()) & FILE_ATTRIBUTE_SYSTEM);
  build(scratch + "\\a\\");
  EXPECT_EQ(names("a"), "visible");
  EXPECT_FALSE(at("dotOnly")->button) << "its one sub-folder begins with a dot";
  if (!attributesKept) GTEST_SKIP() << "this file system keeps no hidden or system attribute for Wine";
  EXPECT_EQ(names(""), "a|dotOnly|hiddenOnly");
  EXPECT_FALSE(at("hiddenOnly")->button) << "its one sub-folder is hidden";
}

TEST_F(FolderTreeTest, ExpandingAgainAddsNewFoldersAndDuplicatesNone) {
  makeFolders({"Trips\\Rome", "Trips\\Oslo\\day1"});
  build(scratch + "\\");
  TreeItem* trips = at("Trips");
  ASSERT_NE(trips, nullptr);
  expandTreeItem(folders.viewer, trips, true);
  EXPECT_EQ(names("Trips"), "Oslo|Rome");
  EXPECT_TRUE(at("Trips\\Oslo")->button) << "each listed folder is probed";
  EXPECT_EQ(at("Trips\\Oslo")->firstChild, nullptr);
  makeFolders({"Trips\\Athens"});
  expandTreeItem(folders.viewer, trips, false);
  expandTreeItem(folders.viewer, trips, true);
  expandTreeItem(folders.viewer, trips, true);
  EXPECT_EQ(names("Trips"), "Athens|Oslo|Rome");
  RemoveDirectoryA((scratch + "\\Trips\\Rome").c_str());
  expandTreeItem(folders.viewer, trips, true);
  EXPECT_EQ(names("Trips"), "Athens|Oslo|Rome") << "expanding never forgets a folder";
  refreshFolderTree(&folders);
  EXPECT_EQ(at("Trips\\Rome"), nullptr) << "a rebuild does";
  EXPECT_EQ(std::string(folders.viewer->selected->key), scratch);
}

TEST_F(FolderTreeTest, TheCurrentPathOpensEveryFolderItBeginsWith) {
  makeFolders({"Photos\\old", "Photos2\\new", "Photo\\x"});
  build(scratch + "\\Photos2");
  EXPECT_EQ(std::string(folders.viewer->selected->key), scratch + "\\Photos2");
  EXPECT_TRUE(at("Photos")->expanded) << "C:\\Photos2 begins with C:\\Photos";
  EXPECT_EQ(names("Photos"), "old");
  EXPECT_TRUE(at("Photo")->expanded);
  EXPECT_EQ(names("Photos2"), "new");
}

TEST_F(FolderTreeTest, APathNoItemMatchesLeavesTheSelectionEmpty) {
  struct Case {
    const char* path;
    bool rootSelected;  // an empty path is the key of the root, which has none
  } cases[] = {{"Q:\\nowhere\\", false}, {"not a path", false}, {"", true}};
  for (const Case& c : cases) {
    build(c.path);
    ASSERT_NE(folders.viewer->top, nullptr);
    EXPECT_EQ(folders.viewer->selected, c.rootSelected ? folders.viewer->top : nullptr) << c.path;
    destroyFolderTree(&folders);
    built = false;
  }
}

TEST_F(FolderTreeTest, SelectingAFolderMakesItTheCurrentPath) {
  makeFolders({"Trips\\Rome"});
  build(scratch + "\\");
  TreeItem* trips = at("Trips");
  ASSERT_NE(trips, nullptr);
  selectTreeItem(folders.viewer, trips);
  SendMessageA(parent.window(), WM_COMMAND, MAKEWPARAM(200, TreeSelectionChanged), reinterpret_cast<LPARAM>(trips));
  EXPECT_EQ(std::string(folders.currentPath), scratch + "\\Trips");
  SendMessageA(parent.window(), WM_COMMAND, MAKEWPARAM(200, TreeSelectionChanged),
               reinterpret_cast<LPARAM>(folders.viewer->top));
  EXPECT_EQ(std::string(folders.currentPath), scratch + "\\Trips") << "the root has no folder";
  refreshFolderTree(&folders);
  EXPECT_EQ(folders.viewer->selected, at("Trips"));
}

}  // namespace
