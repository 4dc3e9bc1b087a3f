// The main window of the program: its class, the tree of child windows and controls, their
// layout after size changes, the labels in the current language and the owner-drawn controls.
#pragma once
#include <windows.h>

#include "uikit/texts.h"

// Registers the main window class (named by text 414); false when registration fails.
bool RegisterMainWindowClass(HINSTANCE instance);
// Creates the main window at the given rectangle (CW_USEDEFAULT for the system's choice).
HWND CreateMainWindow(HINSTANCE instance, int x, int y, int width, int height);
// Builds every child window and the controls of the first tab, fills the containers, selects the
// first tab and lays the window out (start-up steps 11-13). The other tabs' controls are made
// when first needed (TabPageControl, ShowTabControls). Nothing is drawn until ShowMainWindowTree.
void BuildMainWindowTree();
// Switches drawing back on and paints the whole window once, its labels and lists complete.
void ShowMainWindowTree();
// A control of the TabPage, its tab's controls made first when they do not exist yet: every
// code that reads or sets a TabPage control of a tab other than the first takes it from here.
HWND TabPageControl(int id);

// A child control with WS_CHILD | WS_VISIBLE | style (and WS_CLIPCHILDREN | WS_CLIPSIBLINGS
// when clip), given UiFont.
HWND CreateChild(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y, int width,
                 int height, HWND parent, int id, bool clip);

// Lays out the main window or the InfoPage after a size change; false for an empty client area.
bool LayoutWindow(HWND window);
// Shows the TabPage controls of the selected tab (made first if needed) and hides the others.
bool ShowTabControls(HWND tabControl);
// Makes `language` current and re-labels the title, the list columns, the tabs and the controls.
bool ApplyLanguage(Language language);
// Title: text 413, and "  [folder]" when CurrentFolder is not empty.
bool UpdateTitle();
// Enables or disables the single-file commands (IdSaveExif, IdCopyExif, IdReplaceExifFile,
// IdShowQuantTable, and IdReplaceExifClipboard with the clipboard).
bool EnableFileCommands(bool enable);

// Owner-drawn frames (IdExifFrame, IdAboutFrameTop, IdAboutFrameBottom) and links (IdMailLink,
// IdWebLink); false for any other control.
bool DrawTabPageItem(const DRAWITEMSTRUCT* item);
// The link cursor over the two links; false for any other window.
bool SetLinkCursor(HWND under);
