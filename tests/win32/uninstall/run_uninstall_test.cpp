// RunUninstall in this process, on a plain window with the item text and the progress bar:
// what it defers (always full paths), what it shows, the missing log, a log it cannot delete.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "dialog_answer.h"
#include "test_paths.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/win32/uninstaller.h"
#include "uninstall_fixtures.h"

namespace {

// A window with the two controls RunUninstall writes to, in the test's own folder as current
// directory (as the uninstaller runs in its own folder).
struct RunFixture {
  RunFixture() : folder(scratchDir()) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
    SetCurrentDirectoryA(folder.c_str());
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 300, 40, window, reinterpret_cast<HMENU>(UninstallItemTextId),
                    nullptr, nullptr);
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 50, 300, 10, window,
                               reinterpret_cast<HMENU>(UninstallProgressId), nullptr, nullptr);
    SendMessageA(bar, PBM_SETRANGE32, 0, 65535);
    state.folder = folder + "\\";
    state.instance = GetModuleHandleA(nullptr);
    ClearDeferredPaths();
  }
  ~RunFixture() {
    DestroyWindow(window);
    SetCurrentDirectoryA(savedDirectory);
    ClearDeferredPaths();
  }
  bool run() { return RunUninstall(state, window, UninstallProgressId, UninstallItemTextId); }
  std::string itemText() const {
    char text[2048] = "";
    GetDlgItemTextA(window, UninstallItemTextId, text, sizeof text);
    return text;
  }

  std::string folder;
  char savedDirectory[MAX_PATH] = "";
  HWND window = nullptr;
  UninstallState state;
};

}  // namespace

TEST(RunUninstall, DefersWhatCannotGoYetAsFullPaths) {
  RunFixture f;
  const std::string& F = f.folder;
  ASSERT_TRUE(makeFile(F + "\\held.txt"));
  ASSERT_TRUE(makeFolders(F + "\\rel\\deeper"));
  ASSERT_TRUE(makeFile(F + "\\rel\\deeper\\y.txt"));
  ASSERT_TRUE(makeFolders(F + "\\data"));
  ASSERT_TRUE(makeFile(F + "\\data\\one.txt"));
  ASSERT_TRUE(writeInstallLog(F, {
                                     "held.txt",       // cannot be deleted now: deferred, and so is its folder
                                     "gone.txt",       // not there: the deletion fails, so it is deferred too
                                     "DIR=rel",        // relative: the uninstaller's folder is the base
                                     "deeper\\y.txt",  // held: deferred with its full path
                                     "DIR=" + F + "\\data",
                                     "one.txt",  // deleted, and its emptied folder removed: nothing deferred
                                 }));
  HeldFile held(F + "\\held.txt"), heldDeeper(F + "\\rel\\deeper\\y.txt");
  ASSERT_TRUE(f.run());
  EXPECT_EQ(DeferredPaths(), (std::vector<std::string>{F + "\\held.txt", F + "\\held.txt", F + "\\gone.txt",
                                                       F + "\\gone.txt", F + "\\rel\\deeper\\y.txt",
                                                       F + "\\rel\\deeper\\y.txt"}));
  EXPECT_FALSE(exists(F + "\\data"));
  EXPECT_FALSE(exists(F + "\\install.log"));
  EXPECT_TRUE(exists(F + "\\held.txt"));
  EXPECT_EQ(f.itemText(), std::string(LoadText(TextRemovingFile)) + "one.txt");
  EXPECT_EQ(SendDlgItemMessageA(f.window, UninstallProgressId, PBM_GETPOS, 0, 0), 65535);
}

TEST(RunUninstall, ShowsEachItemAsWrittenAfterItsLabel) {
  RunFixture f;
  deleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Run");
  ASSERT_TRUE(makeRegistry(HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Run", {"Window@Left", "Window@Top"}));
  for (Language language : {LanguageEnglish, LanguageSlovenian}) {
    CurrentLanguage = language;
    ASSERT_TRUE(writeInstallLog(f.folder, {"REG_LM=Software\\QuillmarkTests\\Run", "Window\\Left"}));
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.itemText(), std::string(LoadText(TextRemovingRegistry)) + "Window\\Left");
  }
  CurrentLanguage = LanguageEnglish;
  EXPECT_FALSE(registryHas(HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Run", "Window"));
  EXPECT_TRUE(registryHas(HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Run", ""));
  deleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\QuillmarkTests\\Run");
}

TEST(RunUninstall, MissingLogShowsTheErrorBoxAndRemovesNothing) {
  RunFixture f;
  ASSERT_TRUE(makeFile(f.folder + "\\quillmark.exe"));
  SeenBox boxSeen;
  answerNextMessageBox(&boxSeen);
  EXPECT_FALSE(f.run());
  ASSERT_TRUE(boxSeen.shown);
  EXPECT_EQ(boxSeen.title, LoadText(TextErrorTitle));
  EXPECT_EQ(boxSeen.text, LoadText(TextLogMissing));
  EXPECT_TRUE(exists(f.folder + "\\quillmark.exe"));
  EXPECT_TRUE(DeferredPaths().empty());
}

TEST(RunUninstall, ALogThatCannotBeDeletedIsDeferred) {
  RunFixture f;
  ASSERT_TRUE(writeInstallLog(f.folder, {}));
  HeldFile log(f.folder + "\\install.log");
  ASSERT_TRUE(f.run());
  EXPECT_EQ(DeferredPaths(), std::vector<std::string>{f.folder + "\\install.log"});
}
