// Program entry of quillmark.exe: start-up, then the message loop until the main window is
// closed. The command line and the show state are not used.
#include <windows.h>

#include "shell/win32/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!StartUp(instance)) return 0;
  RunMessageLoop();
  return 0;
}
