// The metadata list of the main window: the rows of the one selected file (image data, EXIF and
// XMP metadata, or its error row) as the display switches ask.
#pragma once
#include <windows.h>

// Fills `list` (the metadata list) for the file at `path` as the display switches ask; an empty
// or null path or no switch on leaves it empty. False only for a null list.
bool ShowFileInfo(const char* path, HWND list);
