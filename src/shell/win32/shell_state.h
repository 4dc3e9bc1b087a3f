// Process-wide state of the main program: the windows of the main window tree, the settings
// path and the state the settings file keeps, the current file, and the shared GDI objects.
#pragma once
#include <windows.h>

#include "shell/file_list_text.h"
#include "shell/settings_values.h"
#include "shell/win32/app_window.h"
#include "shell/win32/custom_rebar.h"

extern char SettingsPath[MAX_PATH];   // the program's folder and "quillmark.ini"
extern SettingsAccess SettingsFile;   // reads and writes single keys of SettingsPath

// Kept by the settings file (read at start-up, written at exit).
extern char CurrentFolder[ShellPathSize];       // folder the file list shows
extern char AutoDownloadFolder[ShellPathSize];  // target of the automatic download
extern char SubfolderFormat[64];                // sub-folder name format of the automatic download
extern char DateNameFormat[64];                 // name format of the rename by capture date
extern DisplayFlagSet DisplayFlags;             // the six display switches and the repair's check box

extern int CodePageClass;          // 2 under the Windows-1250 code page, else 3; given to every JpegFile
extern UINT ExifClipboardFormat;   // the clipboard format "ExifData"
extern bool ExifOnClipboard;       // the clipboard offers ExifClipboardFormat
extern HACCEL MainAccelerators;    // F5 -> IdRefresh; null when missing

// The main window tree (null until built, and again after the exit sequence); MainWindow and
// AppInstance are declared in app_window.h, the ids in control_ids.h.
extern HWND InfoPage;      // holds the metadata list, the tab control and the TabPage
extern HWND TabPage;       // holds the controls of all six tabs
extern HWND FileList;      // list view 201
extern HWND MetadataList;  // list view 202
extern HWND TabControl;    // tab control 203
extern CustomRebar* MainRebar;   // 240: the left column and the right column, side by side
extern CustomRebar* LeftRebar;   // 241: folder tree above the preview
extern CustomRebar* RightRebar;  // 242: file list above the InfoPage
extern HFONT UiFont;             // Arial 14, Central European, for every control made by CreateChild
extern HBRUSH BackgroundBrush;   // button-face brush of the main window class and the labels
extern bool LayoutGuard;         // set while the containers move the InfoPage

// The file list's current file and sort state (survive refills, not stored).
extern char SelectedPath[ShellPathSize];  // full path of the single selected file, "" when none
extern int SortColumn;                    // -1 before the first column click, else 0-2
extern bool SortDescending;
