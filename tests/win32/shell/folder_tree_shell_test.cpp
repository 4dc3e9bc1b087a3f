// The folder tree in the real main window: it is the left pane opened on the current folder,
// a click on a folder changes folder (title, file list, emptied panes, disabled single-file
// commands), F5 rebuilds tree and list but keeps the file, and a language switch renames the root.
#include "foldertree/win32/folder_tree.h"
#include "shell/win32/control_table.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/main_window.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "uikit/texts.h"

namespace {

class FolderTreeShellTest : public ShellTest {
 protected:
  // Puts a photograph (from the corpus when there is one) at `path`, writable so that the next
  // run can clear the scratch folder.
  void photo(const std::string& path) {
    const std::string source = corpusFile("Canon_40D.jpg");
    if (source.empty() || !CopyFileA(windowsPath(source).c_str(), path.c_str(), FALSE)) makeFile(path, 3000);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  TreeViewer* viewer() { return MainFolderTree->viewer; }
  TreeItem* item(const std::string& key) { return findTreeItemByKey(viewer(), nullptr, key.c_str()); }
  // A click on the item's text, as the user makes it.
  void click(TreeItem* target) {
    ensureTreeItemVisible(viewer(), target);
    int row = 0;
    for (TreeItem* i = viewer()->top; i && i != target; i = nextVisibleItem(i)) ++row;
    const int x = target->depth * TreeIndent + TreeTextOffset + 4 - viewer()->scrollX;
    const int y = row * TreeRowHeight + 8 - viewer()->scrollY;
    SendMessageA(viewer()->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(viewer()->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pumpMessages();
  }
};

TEST_F(FolderTreeShellTest, TheTreeIsTheLeftPaneOpenedOnTheCurrentFolder) {
  CreateDirectoryA((folder + "\\Trip").c_str(), nullptr);
  startOn(folder, "TreePageHeight=300\nPreview=1\n");
  ASSERT_NE(MainFolderTree, nullptr);
  HWND tree = FolderTreePaneWindow();
  char cls[64] = "";
  GetClassNameA(tree, cls, sizeof cls);
  EXPECT_STREQ(cls, "TreeViewer");
  EXPECT_TRUE(IsWindowVisible(tree));
  RECT r = rectInParent(tree);
  EXPECT_EQ(r.bottom - r.top, 300) << "the height the settings keep";
  EXPECT_EQ(r.left, 0);
  ASSERT_NE(viewer()->selected, nullptr);
  EXPECT_EQ(std::string(viewer()->selected->key), folder);
  EXPECT_NE(item(folder + "\\Trip"), nullptr);
  closeProgram();
  EXPECT_EQ(settingValue("Window", "TreePageHeight"), "300");
}

TEST_F(FolderTreeShellTest, ClickingAFolderListsItsPhotographsAndEmptiesThePanes) {
  const std::string trip = folder + "\\Trip";
  CreateDirectoryA(trip.c_str(), nullptr);
  photo(folder + "\\home.jpg");
  photo(trip + "\\beach.jpg");
  photo(trip + "\\hill.jpg");
  startOn(folder);
  ASSERT_EQ(listRows(FileList), 1);
  selectOnlyRow(0);
  pumpMessages();
  ASSERT_NE(SelectedPath[0], 0);
  ASSERT_GT(listRows(MetadataList), 0);
  ASSERT_TRUE(IsWindowEnabled(TabPageControl(IdSaveExif)));

  click(item(trip));
  EXPECT_EQ(std::string(CurrentFolder), trip);
  EXPECT_NE(windowTitle(MainWindow).find(trip), std::string::npos) << windowTitle(MainWindow);
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"beach.jpg", "hill.jpg"}));
  EXPECT_EQ(SelectedPath[0], 0);
  EXPECT_EQ(listRows(MetadataList), 0);
  EXPECT_FALSE(IsWindowEnabled(TabPageControl(IdSaveExif)));
  EXPECT_EQ(std::string(MainFolderTree->currentPath), trip);

  click(viewer()->top);  // the root has no folder: nothing changes
  EXPECT_EQ(std::string(CurrentFolder), trip);
  closeProgram();
  EXPECT_EQ(settingValue("Dir", "CurrentDir"), trip);
}

TEST_F(FolderTreeShellTest, F5RebuildsTheTreeAndTheListButKeepsTheSelectedFile) {
  photo(folder + "\\a.jpg");
  startOn(folder);
  selectOnlyRow(0);
  pumpMessages();
  const std::string selected = SelectedPath;
  ASSERT_FALSE(selected.empty());
  CreateDirectoryA((folder + "\\New").c_str(), nullptr);
  photo(folder + "\\b.jpg");
  EXPECT_EQ(item(folder + "\\New"), nullptr);
  SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(IdRefresh, 1), 0);
  pumpMessages();
  EXPECT_NE(item(folder + "\\New"), nullptr);
  EXPECT_EQ(std::string(viewer()->selected->key), folder);
  EXPECT_EQ(listRows(FileList), 2);
  EXPECT_EQ(std::string(SelectedPath), selected);
  EXPECT_GT(listRows(MetadataList), 0);
}

TEST_F(FolderTreeShellTest, ALanguageSwitchRenamesTheRoot) {
  startOn(folder);
  EXPECT_STREQ(viewer()->top->text, "Computer");
  ApplyLanguage(LanguageCroatian);
  EXPECT_EQ(std::string(viewer()->top->text), LoadText(800));
  EXPECT_STRNE(viewer()->top->text, "Computer");
  ApplyLanguage(LanguageEnglish);
  EXPECT_STREQ(viewer()->top->text, "Computer");
}

}  // namespace
