// Starts the real main window for a test: writes the settings file beside the test program,
// runs the start-up, pumps messages through the program's own loop step, and closes the window
// again (exit sequence included) so that the next test starts fresh.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/win32/main_window.h"
#include "shell/win32/shell_state.h"

// The settings file the program reads (beside the test program).
std::string settingsFilePath();
// Replaces the settings file by `text` (lines joined with CR LF); "" deletes it.
void writeSettingsFile(const std::string& text);
std::string readSettingsFile();
// The value of one key of the settings file ("<missing>" when absent).
std::string settingValue(const char* section, const char* key);

// Runs every waiting message through HandleLoopMessage until none is left: what was posted or
// sent to the thread before the call has been handled when it returns.
void pumpMessages();

// Starts the program (true when StartUp succeeded).
bool startProgram();
// Destroys the main window (the exit sequence runs), drains the quit message, and unregisters
// the main window class so that the next start can register it again.
void closeProgram();

// A row's text of a list view.
std::string listText(HWND list, int row, int column);
int listRows(HWND list);
std::vector<std::string> columnTexts(HWND list, int column);
std::string columnTitle(HWND list, int column);
RECT rectInParent(HWND window);
std::string windowTitle(HWND window);

// Selects exactly row `row` of the file list (focus and selection), as a click does.
void selectOnlyRow(int row);
// Sends a command as a control of the TabPage would.
void clickTabPageButton(int id);

// A test with the program started on a folder of its own; closed at the end.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the settings with CurrentDir = folder (plus `extra` lines of section [Window]).
  void startOn(const std::string& folder, const std::string& extraWindowLines = "");
  std::string folder;  // a fresh scratch folder, Windows form
};

// A scratch folder path in Windows form (backslashes) without a trailing backslash.
std::string windowsPath(const std::string& path);
// Writes a file of `size` bytes; sets its last write time (UTC) when `time` is given.
void makeFile(const std::string& path, size_t size, const SYSTEMTIME* utc = nullptr);
