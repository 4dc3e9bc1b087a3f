// The life cycle of the main program: start-up (settings, process-wide resources, the main
// window tree), the message loop, and the exit sequence that writes every setting back.
#pragma once
#include <windows.h>

// The start-up sequence; false after a fatal start error (already shown).
bool StartUp(HINSTANCE instance);
// Runs until the quit message arrives.
void RunMessageLoop();
// One message of the loop: the F5 accelerator, dialog navigation (never for Enter), Enter turned
// into a posted command 1 to the window it was meant for, then translate and dispatch.
void HandleLoopMessage(MSG* message);
// Writes every setting back and releases what start-up made; a second call does nothing more
// than write the settings again. Called on WM_DESTROY of the main window and by FatalStartError.
void SaveSettingsAndRelease();
// Saves the settings, shows `message` (title text 413, error icon) over `window`, destroys
// `window`; returns false.
bool FatalStartError(HWND window, const char* message);
