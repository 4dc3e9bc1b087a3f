// The main window test fixture: settings file, start, message pump and close.
#include "shell_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "message_pump.h"
#include "shell/win32/startup.h"
#include "test_paths.h"
#include "uikit/texts.h"

// Runs the real program inside the test's own process and thread: settings text goes beside the
// executable, StartUp reads it, and the helpers then query or drive the controls with synchronous
// window messages. The settings must be written before the start, and the window closed before the
// values stored at exit are checked. The window, list and language globals are shared by the
// tests, so SetUp resets the language and TearDown closes the program.
std::string settingsFilePath() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  // Keeps the last backslash: "C:\t\shell.exe" becomes "C:\t\quillmark.ini".
  return path.substr(0, path.find_last_of('\\') + 1) + "quillmark.ini";
}

// `text` must use bare LF: each one gets a CR put before it, so an existing CR would be doubled.
void writeSettingsFile(const std::string& text) {
  DeleteFileA(settingsFilePath().c_str());
  if (text.empty()) return;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Binary mode stops the stream from adding a second CR. The temporary stream closes at the end
  // of the statement, so the file is complete before the program reads it.
  std::ofstream(settingsFilePath(), std::ios::binary) << crlf;
}

std::string readSettingsFile() {
  std::ifstream in(settingsFilePath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A key that is present but empty gives "", which keeps it distinct from an absent one.
std::string settingValue(const char* section, const char* key) {
  char value[1024];
  GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, settingsFilePath().c_str());
  return value;
}

void pumpMessages() { pumpPending(HandleLoopMessage); }

bool startProgram() {
  bool ok = StartUp(GetModuleHandleA(nullptr));
  pumpMessages();
  return ok;
}

void closeProgram() {
  if (MainWindow) DestroyWindow(MainWindow);
  MSG message;
  // WM_QUIT has to be taken out of the queue without being dispatched, or it would still be
  // waiting when the next test pumps messages.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageA(&message);
  }
  // Windows refuses to unregister a class while a window of it exists, so this comes after the
  // destruction.
  UnregisterClassA("Quillmark", GetModuleHandleA(nullptr));
}

std::string listText(HWND list, int row, int column) {
  char text[512] = "";
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

int listRows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

std::vector<std::string> columnTexts(HWND list, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < listRows(list); ++i) out.push_back(listText(list, i, column));
  return out;
}

std::string columnTitle(HWND list, int column) {
  char text[260] = "";
  LVCOLUMNA c = {};
  c.mask = LVCF_TEXT;
  c.pszText = text;
  c.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&c));
  return text;
}

RECT rectInParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // The RECT is passed as two points, its top left and bottom right corners, to turn screen
  // coordinates into the parent's.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string windowTitle(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Index -1 addresses every item in LVM_SETITEMSTATE. The first message uses it to clear the old
// selection, and a caller passing row -1 selects all rows.
void selectOnlyRow(int row) {
  LVITEMA none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(FileList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  LVITEMA one = {};
  one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  one.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(FileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&one));
}

void clickTabPageButton(int id) {
  SendMessageA(TabPage, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(TabPageControl(id)));
}

// A path from the root gets drive Z:, where Wine maps the Unix root: "/tmp/a/" becomes "Z:\tmp\a".
// The length limit of 3 keeps the backslash of a drive root such as "C:\".
std::string windowsPath(const std::string& path) {
  std::string out = (!path.empty() && path[0] == '/') ? "Z:" + path : path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

void makeFile(const std::string& path, size_t size, const SYSTEMTIME* utc) {
  {
    std::ofstream out(path, std::ios::binary);
    std::string bytes(size, 'x');
    out << bytes;
  }
  // The stream is closed by now; a later write would replace the time set below.
  if (!utc) return;
  FILETIME time;
  SystemTimeToFileTime(utc, &time);
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

void ShellTest::SetUp() {
  CurrentLanguage = LanguageEnglish;
  folder = windowsPath(scratchDir());
}

void ShellTest::TearDown() { closeProgram(); }

// The extra lines land in [Window] because that section is written last. A failed assertion here
// leaves only this helper, not the calling test.
void ShellTest::startOn(const std::string& dir, const std::string& extraWindowLines) {
  writeSettingsFile("[Dir]\nCurrentDir=" + dir + "\n[Window]\nX=20\nY=20\nW=1000\nH=700\n" + extraWindowLines);
  ASSERT_TRUE(startProgram());
}
