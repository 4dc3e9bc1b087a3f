// Program entry of quillmark.exe: the start-up language and the main window.
#include <windows.h>

#include "shell/win32/app_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return RunQuillmark(instance);
}
