// The main program's start-up and message loop. The main window is a plain titled window
// until the full window tree is built here; the language is chosen as at every start.
#include "shell/win32/app_window.h"

#include <commctrl.h>

#include <cstring>

#include "uikit/texts.h"

HINSTANCE AppInstance = nullptr;
HWND MainWindow = nullptr;

namespace {

const char MainWindowClass[] = "QuillmarkMainWindow";

// The settings file beside the program (text 428).
void settingsPath(char* path, DWORD size) {
  DWORD n = GetModuleFileNameA(nullptr, path, size - 1);
  path[n] = 0;
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = 0;
  strncat(path, LoadText(428), size - std::strlen(path) - 1);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int RunQuillmark(HINSTANCE instance) {
  AppInstance = instance;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  char settings[MAX_PATH];
  settingsPath(settings, sizeof settings);
  Language fallback = DefaultMainLanguage(GetUserDefaultLangID());
  CurrentLanguage = MaskStoredLanguage(GetPrivateProfileIntA("Window", "Language", static_cast<int>(fallback), settings));

  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = mainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "AppIcon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = MainWindowClass;
  if (!RegisterClassExA(&wc)) return 0;
  MainWindow = CreateWindowExA(0, MainWindowClass, LoadText(413), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               800, 600, nullptr, nullptr, instance, nullptr);
  if (!MainWindow) return 0;
  ShowWindow(MainWindow, SW_SHOWNORMAL);
  UpdateWindow(MainWindow);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
