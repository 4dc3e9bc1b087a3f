// The preview and the histogram window as the main window keeps them: the two objects, their
// creation and release, and the histogram of the selected file with its title.
#pragma once
#include <windows.h>

#include "display/win32/histogram_window.h"
#include "display/win32/image_viewer.h"

extern ImageViewer* Preview;      // the preview pane (233); null until built and after exit
extern HistogramPane* Histogram;  // the histogram tool window (257); null until built and after exit

// Creates the preview (hidden unless Preview is on) and the histogram window (shown when
// Histogram is on), both reporting to `mainWindow`.
void CreateDisplayPanes(HWND mainWindow);
// Destroys both windows and deletes both objects.
void DestroyDisplayPanes();
// Counts the histogram of SelectedPath - from the preview's bitmap when the preview is on, else
// from the full-size decode - and hands it with the title "Histogram [file name]" to the window.
void ShowSelectedHistogram();
