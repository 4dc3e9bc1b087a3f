// Entry of the uninstaller qmclear.exe.
#include <windows.h>

#include "uninstall/win32/uninstaller.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return UninstallMain(instance); }
