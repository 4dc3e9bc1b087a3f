// The main program's life cycle: start-up, the main window and the message loop.
#pragma once
#include <windows.h>

extern HINSTANCE AppInstance;  // the program's own module
extern HWND MainWindow;        // the top-level window; null until created

// Runs the program until its main window is closed; returns the exit code.
int RunQuillmark(HINSTANCE instance);
