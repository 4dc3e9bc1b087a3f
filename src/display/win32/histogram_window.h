// The histogram window: an always-on-top tool window of class "HistogramClass" that draws the
// red, green, blue and luminance histograms of the current image in four 72-pixel panels.
// Closing it only hides it and tells the parent.
#pragma once
#include <windows.h>

#include <cstdint>

enum : int { HistogramBins = 256, HistogramChannels = 4 };  // red, green, blue, luminance
enum : int { HistogramClientWidth = 264, HistogramClientHeight = 288, HistogramPanelHeight = 72 };

// One histogram object; its window keeps a pointer to it in extra slot 0.
struct HistogramPane {
  // Set at creation
  HINSTANCE instance;
  int id;            // control id, the low word of the close notification
  HWND parent;       // receives the close notification
  HWND window;       // null once destroyed
  HBRUSH background; // COLOR_BTNFACE, owned
  // State
  bool visible;
  int32_t values[HistogramChannels][HistogramBins];  // smoothed counts scaled by 256
  int32_t peaks[HistogramChannels];                  // largest value of bins 2-253
};

// Smooths 256 counts forwards and backwards (single precision), scales by 256 and stores the
// integer parts in `values` (saturated at the largest 32-bit value); returns the peak of bins
// 2-253, which leaves clipped shadows and highlights out.
int32_t smoothHistogram(const int32_t* counts, int32_t* values);
// Height of the bar of `value` in a panel whose peak is `peak` (> 0): 64 value / peak, at most 63.
int histogramBarHeight(int32_t value, int32_t peak);

// Fills the record and creates the window hidden, centred on the screen, with a 264 x 288
// client area. Returns the record; its window is null when creation failed.
HistogramPane* createHistogramWindow(HistogramPane* pane, HINSTANCE instance, HWND parent, int id, const char* title);
// Clears slot 0, destroys the window and deletes the brush; the record stays the caller's.
void destroyHistogramWindow(HistogramPane* pane);
// Sets the visible flag and shows (SW_SHOW) or hides the window; the result of ShowWindow.
bool showHistogramWindow(HistogramPane* pane, bool show);
bool setHistogramTitle(HistogramPane* pane, const char* text);
// Copies and smooths the four arrays (red, green, blue, luminance), finds the peaks, and
// invalidates the window without erasing. True.
bool setHistogramData(HistogramPane* pane, const int32_t* red, const int32_t* green, const int32_t* blue,
                      const int32_t* luminance);
