// The main program's module and top-level window, for code that needs only these two.
#pragma once
#include <windows.h>

extern HINSTANCE AppInstance;  // the program's own module
extern HWND MainWindow;        // the top-level window; null until created and after it is gone
