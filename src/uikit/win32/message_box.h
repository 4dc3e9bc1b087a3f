// The program's own message box (an in-memory dialog template sized to its text, with
// localized buttons and the program's icons) and CenterWindow, shared by both GUI programs.
#pragma once
#include <windows.h>

// Geometry of the box, in client pixels; exposed so that tests can check the layout.
enum : int {
  MessageTextLeft = 15,      // text x without an icon
  MessageTextLeftIcon = 65,  // text x with an icon
  MessageTextTop = 10,
  MessageMinHeight = 53,
  MessageMinHeightIcon = 103,
  MessageButtonWidth = 75,
  MessageButtonHeight = 23,
  MessageButtonGap = 10,     // between two buttons
  MessageButtonStep = MessageButtonWidth + MessageButtonGap,
  MessageMargin = 10,        // right of the text, each side of the buttons, below them; the icon's place
  MessageButtonArea = 53,    // below the text: the buttons with 20 pixels above them and the margin
  MessageIconSize = 32,
  MessageTextId = 80,   // control id of the text
  MessageIconId = 81,   // control id of the icon
  MessageTemplateSize = 1050,
};

// Shows `text` under `title` (null: "") with the buttons of flags & 7 and the icon of
// flags & 0x70, modally over `owner`. Returns the pressed button's id (1-7), 2 when the
// template memory cannot be had or the box is closed by Escape.
int ShowMessageBox(HINSTANCE instance, HWND owner, const char* text, const char* title, UINT flags);

// Centres `window` on the primary screen, keeping its size (differences halved by an arithmetic shift).
void CenterWindow(HWND window);

// The button ids of set `flags & 7`, left to right, in `ids` (room for 3); returns their number.
int MessageBoxButtons(UINT flags, int* ids);
// The icon resource name of flags & 0x70: null for no icon, "" for an unknown icon value.
const char* MessageBoxIconName(UINT flags);
