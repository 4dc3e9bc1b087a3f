// Saves a picture of a window for people to look at (never an assertion): the screen
// contents under the window rectangle, as a 24-bit BMP under <build>/screenshots/.
#pragma once
#include <windows.h>

#include <string>

// Returns the path written, or "" on failure. `name` is the file name without extension.
std::string saveWindowScreenshot(HWND window, const std::string& name);
