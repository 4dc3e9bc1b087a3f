// Prints how long selecting a 24-megapixel 4:2:0 photograph takes in the main window with the
// preview and the histogram on: from the selection to the painted preview and histogram, and the
// parts of it. It prints; it never judges a time. Run it under Wine from the build folder.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/histogram.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "timing.h"

namespace {

const int Runs = 7;


std::string programFolder() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\') + 1);
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) HandleLoopMessage(&message);
  }
}

void setSelection(int row) {
  LVITEMA none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(FileList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  if (row < 0) return;
  LVITEMA one = {};
  one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  one.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(FileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&one));
}

// Median and best of `runs` timings of `f`, in milliseconds.
template <typename F>
void report(const char* what, F f) {
  std::vector<double> t;
  for (int i = 0; i < Runs; ++i) {
    double start = millisecondsNow();
    f();
    GdiFlush();
    t.push_back(millisecondsNow() - start);
  }
  std::sort(t.begin(), t.end());
  std::printf("%-52s median %8.1f ms   best %8.1f ms\n", what, t[t.size() / 2], t[0]);
}

}  // namespace

int main() {
  const std::string folder = programFolder() + "fixtures\\large";
  const std::string photo = folder + "\\large_420.jpg";
  if (GetFileAttributesA(photo.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no 24-megapixel photograph at %s (ImageMagick convert missing at build time?)\n", photo.c_str());
    return 0;
  }
  const std::string settings = programFolder() + "quillmark.ini";
  FILE* ini = std::fopen(settings.c_str(), "wb");
  if (!ini) return 1;
  std::fprintf(ini, "[Dir]\r\nCurrentDir=%s\r\n[Window]\r\nX=0\r\nY=0\r\nW=1000\r\nH=700\r\nPreview=1\r\nHistogram=1\r\n",
               folder.c_str());
  std::fclose(ini);
  if (!StartUp(GetModuleHandleA(nullptr))) return 1;
  pump();
  std::printf("photograph: %s\npreview pane: %d x %d\n", photo.c_str(), Preview->clientWidth, Preview->clientHeight);

  // The preview is painted as soon as it is decoded, before the metadata rows are read.
  auto select = [] {
    SelectedPath[0] = 0;
    setSelection(-1);
    setSelection(0);
    UpdateWindow(Histogram->window);
  };
  report("selection: painted preview, metadata rows, histogram", select);
  const DisplayFlagSet all = DisplayFlags;
  DisplayFlags.imageData = DisplayFlags.exifMetaData = DisplayFlags.xmpMetaData = DisplayFlags.histogram = false;
  report("selection -> painted preview (rows and histogram off)", select);
  DisplayFlags.preview = false;
  report("selection alone (preview, rows and histogram off)", select);
  DisplayFlags = all;
  std::printf("preview bitmap: %d x %d\n", Preview->bitmapWidth, Preview->bitmapHeight);
  report("  loadPreview (decode for the pane, draw)", [&] { loadPreview(Preview, photo.c_str()); });
  report("  metadata rows (ShowFileInfo)", [&] { ShowFileInfo(photo.c_str(), MetadataList); });
  static int32_t counts[4][256];
  report("  histogram from the preview and its window", [] {
    histogramFromViewer(Preview, counts[0], counts[1], counts[2], counts[3]);
    setHistogramData(Histogram, counts[0], counts[1], counts[2], counts[3]);
    UpdateWindow(Histogram->window);
  });
  report("with the preview off: histogram from the full decode",
         [&] { histogramFromFile(photo.c_str(), counts[0], counts[1], counts[2], counts[3]); });
  DestroyWindow(MainWindow);
  pump();
  DeleteFileA(settings.c_str());
  return 0;
}
