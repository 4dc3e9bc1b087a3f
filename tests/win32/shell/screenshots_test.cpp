// Pictures of the main window for people to look at: every tab, with a photograph selected and
// the folder tree opened on its folder, in the language QM_SCREENSHOT_LANGUAGE names (0, 4096,
// 8192; ctest runs the Slovenian and the Croatian set under the Central European code page).
// The assertions check the labels' bytes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "screenshot.h"
#include "shell/win32/control_table.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "uikit/texts.h"

namespace {

class ScreenshotsTest : public ShellTest {};

Language requestedLanguage() {
  const char* value = std::getenv("QM_SCREENSHOT_LANGUAGE");
  return value ? static_cast<Language>(std::atoi(value)) : LanguageEnglish;
}

const char* languageName(Language l) {
  return l == LanguageSlovenian ? "slo" : l == LanguageCroatian ? "cro" : "eng";
}

TEST_F(ScreenshotsTest, EveryTabOfTheMainWindow) {
  QM_REQUIRE_CORPUS();
  const Language language = requestedLanguage();
  const std::string corpus = windowsPath(corpusDir());
  writeSettingsFile("[Dir]\nCurrentDir=" + corpus + "\n[Window]\nX=0\nY=0\nW=1000\nH=700\nLanguage=" +
                    std::to_string(language) + "\n[List]\nColumns=0:190,1:70,2:150,\n");
  ASSERT_TRUE(startProgram());
  ASSERT_EQ(CurrentLanguage, language);
  for (int i = 0; i < listRows(FileList); ++i) {
    if (listText(FileList, i, 0) == "Canon_40D.jpg") selectOnlyRow(i);
  }
  ASSERT_NE(SelectedPath[0], 0);
  // The labels arrive in the system code page: Windows-1250 bytes for the Central European letters.
  if (GetACP() == 1250 && language == LanguageSlovenian) {
    EXPECT_EQ(columnTitle(FileList, 2), "\xC8" "as");
    EXPECT_EQ(columnTitle(MetadataList, 1), "Vrednost");
  }
  if (GetACP() == 1250 && language == LanguageCroatian) {
    EXPECT_EQ(columnTitle(FileList, 1), "Veli\xE8ina");
  }
  if (language == LanguageEnglish) {
    EXPECT_EQ(columnTitle(FileList, 1), "Size");
  }
  // The folder tree is opened on the photo folder, its root named in the language.
  ASSERT_NE(MainFolderTree, nullptr);
  ASSERT_NE(MainFolderTree->viewer->selected, nullptr);
  EXPECT_EQ(std::string(MainFolderTree->viewer->selected->key), corpus);
  const char* root = MainFolderTree->viewer->top->text;
  if (GetACP() == 1250 && language == LanguageSlovenian) {
    EXPECT_STREQ(root, "Ra\xE8unalnik");
  } else if (GetACP() == 1250 && language == LanguageCroatian) {
    EXPECT_STREQ(root, "Ra\xE8unalo");
  } else if (language == LanguageEnglish) {
    EXPECT_STREQ(root, "Computer");
  }
  const std::string prefix = std::string("main_") + languageName(language) + "_cp" + std::to_string(GetACP());
  for (int tab = 0; tab < TabCount; ++tab) {
    SendMessageA(TabControl, TCM_SETCURSEL, tab, 0);
    NMHDR header = {TabControl, static_cast<UINT_PTR>(IdTabControl), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(InfoPage, WM_NOTIFY, IdTabControl, reinterpret_cast<LPARAM>(&header));
    pumpMessages();
    EXPECT_NE(saveWindowScreenshot(MainWindow, prefix + "_tab" + std::to_string(tab)), "") << tab;
  }
}

}  // namespace
