// The preview and the histogram window in the main window: the preview follows the single
// selection while it is on and is emptied by a change of folder; the histogram follows it from
// the preview's bitmap or, with the preview off, from the full-size decode; closing the histogram
// window clears its switch and the check box brings it back. Screenshots for people to look at.
#include <gtest/gtest.h>

#include <cstring>

#include "display/histogram.h"
#include "screenshot.h"
#include "shell/win32/control_table.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/main_window_proc.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "display_test_support.h"

namespace {

class DisplayShellTest : public ShellTest {
 protected:
  void selectFile(const std::string& name) {
    for (int i = 0; i < listRows(FileList); ++i) {
      if (listText(FileList, i, 0) == name) {
        selectOnlyRow(i);
        pumpMessages();
        return;
      }
    }
    FAIL() << name << " is not listed";
  }
  bool checked(int id) { return SendMessageA(TabPageControl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The histogram window holds the smoothed form of exactly these counts.
  void expectHistogramOf(int32_t counts[4][256]) {
    ASSERT_NE(Histogram, nullptr);
    for (int c = 0; c < 4; ++c) {
      int32_t values[256];
      EXPECT_EQ(Histogram->peaks[c], smoothHistogram(counts[c], values)) << c;
      EXPECT_EQ(std::memcmp(values, Histogram->values[c], sizeof values), 0) << c;
    }
  }
  std::string corpus() { return windowsPath(corpusDir()); }
};

int expectedPreviewWidth(int width, int height) {
  int scale = previewScaleFor(width, height, Preview->clientWidth, Preview->clientHeight);
  return (width + scale - 1) / scale;
}

TEST_F(DisplayShellTest, ThePreviewFollowsTheSelectionInItsPane) {
  QM_REQUIRE_CORPUS();
  startOn(corpus(), "Preview=1\n");
  ASSERT_NE(Preview, nullptr);
  EXPECT_TRUE(IsWindowVisible(Preview->window));
  EXPECT_GT(Preview->clientWidth, 100);
  EXPECT_EQ(Preview->bitmapWidth, 0);
  selectFile("Reconyx_HC500_Hyperfire.jpg");
  EXPECT_EQ(Preview->bitmapWidth, expectedPreviewWidth(2048, 1536));
  EXPECT_LT(Preview->bitmapWidth, 2048);
  EXPECT_TRUE(screenShows(Preview->window, {{Preview->clientWidth / 2, Preview->clientHeight / 2,
                                             GetSysColor(COLOR_BTNFACE), ScreenDiffers}}))
      << "the photograph in the middle of the pane";
  saveWindowScreenshot(MainWindow, "main_window_preview");
  selectFile("Canon_PowerShot_S40.jpg");
  EXPECT_EQ(Preview->bitmapWidth, expectedPreviewWidth(480, 360));
  // A change of folder empties it.
  ChangeFolder(folder.c_str());
  EXPECT_EQ(Preview->bitmapWidth, 0);
  EXPECT_EQ(Preview->pixels, nullptr);
}

TEST_F(DisplayShellTest, WithThePreviewOffNothingIsDecodedUntilItIsSwitchedOn) {
  QM_REQUIRE_CORPUS();
  startOn(corpus());
  selectFile("Canon_PowerShot_S40.jpg");
  EXPECT_EQ(Preview->bitmapWidth, 0);
  SendMessageA(TabPageControl(IdPreviewSwitch), BM_CLICK, 0, 0);
  pumpMessages();
  EXPECT_TRUE(IsWindowVisible(Preview->window));
  EXPECT_EQ(Preview->bitmapWidth, expectedPreviewWidth(480, 360));
  SendMessageA(TabPageControl(IdPreviewSwitch), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(Preview->window));
}

TEST_F(DisplayShellTest, TheHistogramComesFromThePreviewOrElseFromTheFullDecode) {
  QM_REQUIRE_CORPUS();
  startOn(corpus(), "Preview=1\nHistogram=1\n");
  ASSERT_NE(Histogram, nullptr);
  EXPECT_TRUE(IsWindowVisible(Histogram->window));
  selectFile("Reconyx_HC500_Hyperfire.jpg");
  EXPECT_EQ(windowTitle(Histogram->window), "Histogram [Reconyx_HC500_Hyperfire.jpg]");
  int32_t counts[4][256];
  ASSERT_TRUE(histogramFromViewer(Preview, counts[0], counts[1], counts[2], counts[3]));
  expectHistogramOf(counts);
  raiseOnScreen(Histogram->window);
  saveWindowScreenshot(Histogram->window, "histogram_colour");
  // Preview off: the next file is counted at full size (the viewer still holds the last one).
  SendMessageA(TabPageControl(IdPreviewSwitch), BM_CLICK, 0, 0);
  selectFile("Canon_PowerShot_S40.jpg");
  const std::string path = corpusFile("Canon_PowerShot_S40.jpg");
  histogramFromFile(path.c_str(), counts[0], counts[1], counts[2], counts[3]);
  int32_t total = 0;
  for (int i = 0; i < 256; ++i) total += counts[3][i];
  EXPECT_EQ(total, 480 * 360);
  expectHistogramOf(counts);
  EXPECT_EQ(windowTitle(Histogram->window), "Histogram [Canon_PowerShot_S40.jpg]");
}

TEST_F(DisplayShellTest, ClosingTheHistogramClearsItsSwitchAndTheCheckBoxReopensIt) {
  QM_REQUIRE_CORPUS();
  startOn(corpus(), "Histogram=1\n");
  selectFile("Canon_40D.jpg");
  SendMessageA(Histogram->window, WM_CLOSE, 0, 0);
  pumpMessages();
  EXPECT_FALSE(IsWindowVisible(Histogram->window));
  EXPECT_FALSE(DisplayFlags.histogram);
  EXPECT_FALSE(checked(IdHistogramSwitch));
  // Selecting while it is off leaves the window alone.
  std::memset(Histogram->values, 0, sizeof Histogram->values);
  std::memset(Histogram->peaks, 0, sizeof Histogram->peaks);
  selectFile("Canon_PowerShot_S40.jpg");
  EXPECT_EQ(Histogram->peaks[3], 0);
  // The check box shows it again with the current file's histogram.
  SendMessageA(TabPageControl(IdHistogramSwitch), BM_CLICK, 0, 0);
  pumpMessages();
  EXPECT_TRUE(DisplayFlags.histogram);
  EXPECT_TRUE(IsWindowVisible(Histogram->window));
  EXPECT_TRUE(Histogram->visible);
  int32_t counts[4][256];
  histogramFromFile(corpusFile("Canon_PowerShot_S40.jpg").c_str(), counts[0], counts[1], counts[2], counts[3]);
  expectHistogramOf(counts);
  EXPECT_EQ(windowTitle(Histogram->window), "Histogram [Canon_PowerShot_S40.jpg]");
  closeProgram();
  EXPECT_EQ(settingValue("Window", "Histogram"), "1");
  EXPECT_EQ(Histogram, nullptr);
  EXPECT_EQ(Preview, nullptr);
}

TEST_F(DisplayShellTest, AGreyPhotographGivesOnlyALuminanceHistogram) {
  const std::string grey = fixtureFolder("grey");
  if (grey.empty()) GTEST_SKIP() << "the grey photograph was not made (ImageMagick convert or the corpus missing)";
  startOn(grey, "Preview=1\nHistogram=1\n");
  selectFile("grey_photo.jpg");
  EXPECT_EQ(Preview->header.biBitCount, 8);
  EXPECT_EQ(Preview->header.biClrUsed, 256u);
  EXPECT_EQ(Histogram->peaks[0], 0);
  EXPECT_EQ(Histogram->peaks[1], 0);
  EXPECT_EQ(Histogram->peaks[2], 0);
  EXPECT_GT(Histogram->peaks[3], 0);
  raiseOnScreen(Histogram->window);
  // The red panel empty, once the luminance panel shows its base line.
  std::vector<ScreenCheck> panels;
  for (int x = 4; x < 260; x += 3) {
    panels.push_back({x, 68, RGB(255, 255, 255)});
    panels.push_back({x, 216 + 68, RGB(128, 128, 128)});
  }
  EXPECT_TRUE(screenShows(Histogram->window, panels));
  saveWindowScreenshot(Histogram->window, "histogram_grey");
}

}  // namespace
