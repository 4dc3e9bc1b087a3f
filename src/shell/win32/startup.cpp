// Start-up, message loop and exit of the main program. The settings file is read only here at
// start and written only by the exit sequence, one key at a time through the profile functions,
// so keys and sections the program does not know survive.
#include "shell/win32/startup.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "base/worker_pool.h"
#include "display/decoder_kernels.h"
#include "display/win32/matrix_window.h"
#include "jpeg/jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/file_list.h"
#include "shell/win32/main_window.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

// Carries the process from launch to exit around a set of global handles and setting values.
// StartUp locates the settings file, loads it into these globals, then registers the window class,
// creates the window and fills its tree. The loop next hands each message to accelerators, dialog
// navigation or plain dispatch. SaveSettingsAndRelease goes the other way, copying globals and
// live window sizes back to the file before it destroys what they came from. A null handle means
// not created or already released, and the exit code relies on that to run after a partial start.
HINSTANCE AppInstance = nullptr;
char SettingsPath[MAX_PATH];
char CurrentFolder[ShellPathSize];
char AutoDownloadFolder[ShellPathSize];
char SubfolderFormat[64];
char DateNameFormat[64];
DisplayFlagSet DisplayFlags;
int CodePageClass = CodePageWestern;
UINT ExifClipboardFormat = 0;
bool ExifOnClipboard = false;
HACCEL MainAccelerators = nullptr;
HWND MainWindow = nullptr;
HWND InfoPage = nullptr;
HWND TabPage = nullptr;
HWND FileList = nullptr;
HWND MetadataList = nullptr;
HWND TabControl = nullptr;
CustomRebar* MainRebar = nullptr;
CustomRebar* LeftRebar = nullptr;
CustomRebar* RightRebar = nullptr;
HFONT UiFont = nullptr;
HBRUSH BackgroundBrush = nullptr;
bool LayoutGuard = false;
char SelectedPath[ShellPathSize];
int SortColumn = -1;
bool SortDescending = false;

namespace {

const char MissingKey[] = "\x01";  // a default no settings file holds: tells a missing key

// Returns false for a missing key, and the buffer then holds the marker, so callers must go by the
// result. A key that is present but empty returns true with an empty string. The buffer needs at
// least 2 bytes: with 1 the marker is cut to nothing and a missing key would count as found.
bool readProfileKey(void*, const char* section, const char* key, char* buffer, int size) {
  GetPrivateProfileStringA(section, key, MissingKey, buffer, static_cast<DWORD>(size), SettingsPath);
  return std::strcmp(buffer, MissingKey) != 0;
}

void writeProfileKey(void*, const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, SettingsPath);
}

void buildSettingsPath() {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH - 1);
  // A path that is too long makes the call return the size it was given, 259, possibly without a
  // terminator; index 259 is still the last element of the array.
  exe[n < MAX_PATH ? n : MAX_PATH - 1] = 0;
  char* slash = std::strrchr(exe, '\\');
  if (slash) slash[1] = 0;
  std::snprintf(SettingsPath, sizeof SettingsPath, "%s%s", exe, LoadText(TextSettingsFile));
}

// Spreads the loaded values over the globals, the worker pool and the decoder. Window position and
// show state stay in `s`, where StartUp takes them to create the window. The copies are cut to the
// size of their destination and always terminated.
void readSettings(StartupSettings* s) {
  char workingDir[ShellPathSize] = "";
  GetCurrentDirectoryA(ShellPathSize - 1, workingDir);
  ReadStartupSettings(SettingsFile, DefaultMainLanguage(GetUserDefaultLangID()), workingDir, s);
  CurrentLanguage = s->language;
  DisplayFlags = s->flags;
  std::snprintf(CurrentFolder, sizeof CurrentFolder, "%s", s->currentDir);
  std::snprintf(AutoDownloadFolder, sizeof AutoDownloadFolder, "%s", s->autoDownloadDir);
  std::snprintf(SubfolderFormat, sizeof SubfolderFormat, "%s", s->dateFormat);
  std::snprintf(DateNameFormat, sizeof DateNameFormat, "%s", s->dateNameFormat);
  setWorkerThreadLimit(s->threads);
  setDecoderKernels(s->decoderKernels);
}

void writeWindowPlacement() {
  RECT r;
  GetWindowRect(MainWindow, &r);
  // A minimized window reports a rectangle far off the screen, so the fallback uses the full
  // screen instead.
  if (IsIconic(MainWindow)) r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  WindowPlacementValues values = {r.left, r.top, r.right, r.bottom, 1};
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (GetWindowPlacement(MainWindow, &placement)) {
    // The normal position is the restored rectangle even while the window is maximized or
    // minimized; the state itself travels separately in showCmd.
    const RECT& normal = placement.rcNormalPosition;
    values = {normal.left, normal.top, normal.right, normal.bottom, static_cast<int32_t>(placement.showCmd)};
  }
  WriteWindowPlacement(SettingsFile, values);
}

// Takes the pointer by reference so that the global itself becomes null and a later call returns
// at once.
void deleteRebar(CustomRebar*& rebar) {
  if (!rebar) return;
  destroyRebar(rebar);
  delete rebar;
  rebar = nullptr;
}

}  // namespace

// Both functions find the file through SettingsPath, so this access works only after
// buildSettingsPath has run.
SettingsAccess SettingsFile = {readProfileKey, writeProfileKey, nullptr};

bool StartUp(HINSTANCE instance) {
  AppInstance = instance;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  registerMatrixDisplayClass(instance);
  buildSettingsPath();
  CodePageClass = GetACP() == 1250 ? CodePageCentralEurope : CodePageWestern;
  StartupSettings settings;
  readSettings(&settings);
  SelectedPath[0] = 0;
  BackgroundBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  MainAccelerators = LoadAcceleratorsA(instance, "MainAccelerators");
  ExifClipboardFormat = RegisterClipboardFormatA("ExifData");
  // The format may already be on the clipboard, put there by another process, since equal names
  // register to the same format number.
  ExifOnClipboard = IsClipboardFormatAvailable(ExifClipboardFormat) != 0;
  // The settings are loaded by now, so the save inside FatalStartError writes back the values
  // read, not empty globals. MainWindow is still null, which leaves the stored placement alone.
  if (!RegisterMainWindowClass(instance)) return FatalStartError(nullptr, "Error: cannot register class!");
  MainWindow = CreateMainWindow(instance, settings.x, settings.y, settings.width, settings.height);
  if (!MainWindow) return FatalStartError(nullptr, "Error: cannot create window!");
  ShowWindow(MainWindow, settings.showCmd);
  UpdateWindow(MainWindow);
  // The labels and the file list are complete before anything is drawn: the window is
  // painted once, not once per label.
  BuildMainWindowTree();
  ApplyLanguage(CurrentLanguage);
  FillFileList(FileList, CurrentFolder, false);
  ShowMainWindowTree();
  return true;
}

void HandleLoopMessage(MSG* message) {
  bool handled = false;
  if (MainAccelerators) handled = TranslateAcceleratorA(MainWindow, MainAccelerators, message) != 0;
  bool enter = message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
  // IsDialogMessageA would take Enter for the default button, so Enter bypasses it. A message it
  // reports as handled must not be translated or dispatched again.
  if (!handled && !enter) handled = IsDialogMessageA(MainWindow, message) != 0;
  if (handled) return;
  // Posting queues the command behind the current key: the key press is dispatched below first,
  // and the command arrives in a later turn of the loop.
  if (enter) PostMessageA(message->hwnd, WM_COMMAND, IDOK, 0);
  TranslateMessage(message);
  DispatchMessageA(message);
}

// GetMessageA returns 0 for the quit message and -1 on an error; testing for more than 0 ends the
// loop in both cases.
void RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) HandleLoopMessage(&message);
}

// Each size is read while its window or rebar still exists, so the writes must stay ahead of the
// matching destroy calls. Parts that were never created are skipped, and their keys keep the
// values already in the file.
void SaveSettingsAndRelease() {
  if (MainWindow) writeWindowPlacement();
  WriteStateSettings(SettingsFile, CurrentFolder, CurrentLanguage, DisplayFlags, AutoDownloadFolder, SubfolderFormat,
                     DateNameFormat);
  if (FileList) {
    SaveFileListColumns(FileList);
    DestroyWindow(FileList);
    FileList = nullptr;
  }
  if (MainRebar) WriteSettingInteger(SettingsFile, "Window", "TreePageWidth", rebarPaneSize(MainRebar, PaneLeftColumn));
  if (LeftRebar) WriteSettingInteger(SettingsFile, "Window", "TreePageHeight", rebarPaneSize(LeftRebar, PaneFolderTree));
  if (RightRebar) WriteSettingInteger(SettingsFile, "Window", "ListPageHeight", rebarPaneSize(RightRebar, PaneFileList));
  if (MetadataList) {
    DestroyWindow(MetadataList);
    MetadataList = nullptr;
  }
  DestroyFolderTreePane();
  DestroyDisplayPanes();
  deleteRebar(MainRebar);
  deleteRebar(LeftRebar);
  deleteRebar(RightRebar);
  if (UiFont) DeleteObject(UiFont);
  if (BackgroundBrush) DeleteObject(BackgroundBrush);
  // Cleared so that a second pass does not delete the same objects again.
  UiFont = nullptr;
  BackgroundBrush = nullptr;
}

// Saves before the box opens, so the settings are written even if the process ends while it waits.
// The window goes last because it owns the box. The constant result lets StartUp fail in a single
// return statement.
bool FatalStartError(HWND window, const char* message) {
  SaveSettingsAndRelease();
  ShowMessageBox(AppInstance, window, message, LoadText(TextProgramTitle), MB_OK | MB_ICONERROR);
  if (window) DestroyWindow(window);
  return false;
}
