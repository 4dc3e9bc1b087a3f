// The preview and the histogram window of the main window: created at start-up, released by the
// exit sequence, and fed with the histogram of the selected file.
#include "shell/win32/display_panes.h"

#include <cstdio>

#include "batch/batch_text.h"
#include "display/histogram.h"
#include "resources/text_ids.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"

// Creates, feeds and releases the preview and the histogram window. Both pointers are null outside
// the time between CreateDisplayPanes and DestroyDisplayPanes, which makes a second release
// harmless and lets ShowSelectedHistogram test for them. DisplayFlags decides what is shown at the
// start and where the counts come from.
ImageViewer* Preview = nullptr;
HistogramPane* Histogram = nullptr;

void CreateDisplayPanes(HWND mainWindow) {
  Preview = createImageViewer(new ImageViewer, AppInstance, mainWindow, IdPreview, WS_EX_CLIENTEDGE, 0, 0, 0, 0);
  showImageViewer(Preview, DisplayFlags.preview);
  Histogram = createHistogramWindow(new HistogramPane, AppInstance, mainWindow, IdHistogram,
                                    LoadText(TextHistogramTitle));
  showHistogramWindow(Histogram, DisplayFlags.histogram);
}

void DestroyDisplayPanes() {
  if (Preview) {
    destroyImageViewer(Preview);
    delete Preview;
    Preview = nullptr;
  }
  if (Histogram) {
    destroyHistogramWindow(Histogram);
    delete Histogram;
    Histogram = nullptr;
  }
}

void ShowSelectedHistogram() {
  // Static, so the four channels of bins stay off the stack; each call reuses the same arrays.
  static int32_t counts[HistogramChannels][HistogramBins];
  if (DisplayFlags.preview && Preview) {
    histogramFromViewer(Preview, counts[0], counts[1], counts[2], counts[3]);
  } else {
    // With the preview off or not created, the counts are taken from the selected file instead.
    histogramFromFile(SelectedPath, counts[0], counts[1], counts[2], counts[3]);
  }
  if (!Histogram) return;
  setHistogramData(Histogram, counts[0], counts[1], counts[2], counts[3]);
  // The 4 extra bytes are the space, the two brackets and the terminator.
  char title[TextBufferSize + ShellPathSize + 4];
  std::snprintf(title, sizeof title, "%s [%s]", LoadText(TextHistogramTitle), FileNamePart(SelectedPath));
  setHistogramTitle(Histogram, title);
}
