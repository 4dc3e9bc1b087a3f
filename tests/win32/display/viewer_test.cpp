// The preview pane: the fit-and-centre rule, what reaches the screen (image upright, never
// enlarged, background around it, palette of grey images), the size it follows, clicks and
// double clicks, and the bitmap it takes over, loads for its size and counts.
#include <gtest/gtest.h>

#include "display/histogram.h"
#include "display/win32/image_viewer.h"
#include "display_test_support.h"
#include "message_pump.h"
#include "test_paths.h"

namespace {

const COLORREF Background = GetSysColor(COLOR_BTNFACE);
const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255);

class ViewerTest : public ::testing::Test {
 protected:
  // A viewer with a client area of width x height (no edge) in a host window.
  void open(int width, int height) {
    host = createHostWindow(60, 60, width + 40, height + 40);
    createImageViewer(&viewer, GetModuleHandleA(nullptr), host, 233, 0, 20, 20, width, height);
    ASSERT_NE(viewer.window, nullptr);
    pumpPending();
  }
  void TearDown() override {
    destroyImageViewer(&viewer);
    if (host) destroyHostWindow(host);
  }
  void show(const SyntheticBitmap& b) {
    ASSERT_TRUE(setViewerBitmap(&viewer, b.pixels, b.header));
    std::free(b.header);
    pumpPending();
  }
  HWND host = nullptr;
  ImageViewer viewer = {};
};

struct PlacementCase {
  int32_t clientWidth, clientHeight, bitmapWidth, bitmapHeight;
  ViewerPlacement expected;
};

TEST(ViewerPlacementTest, FitsCentresAndNeverEnlarges) {
  const PlacementCase cases[] = {
      {400, 300, 750, 500, {0, 17, 400, 266}},    // reduced to the width
      {400, 300, 200, 100, {100, 100, 200, 100}}, // smaller: own size, centred
      {400, 300, 500, 750, {100, 0, 200, 300}},   // portrait, reduced to the height
      {401, 301, 200, 100, {100, 100, 200, 100}}, // odd margins round down
      {400, 300, 400, 300, {0, 0, 400, 300}},     // exact fit
      {0, 0, 100, 50, {0, 0, 0, 0}},              // pane not laid out yet
      {100, 80, 0, 0, {50, 40, 0, 0}},            // empty viewer: all background
  };
  for (const PlacementCase& c : cases) {
    ViewerPlacement p = viewerImagePlacement(c.clientWidth, c.clientHeight, c.bitmapWidth, c.bitmapHeight);
    SCOPED_TRACE(testing::Message() << c.bitmapWidth << "x" << c.bitmapHeight << " in " << c.clientWidth << "x"
                                    << c.clientHeight);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
  }
}

TEST_F(ViewerTest, CreationMakesTheViewerClassChildWithItsRecord) {
  open(120, 90);
  char name[64] = "";
  GetClassNameA(viewer.window, name, sizeof name);
  EXPECT_STREQ(name, "ImageViewerClass");
  EXPECT_EQ(GetClassLongA(viewer.window, GCL_STYLE), static_cast<DWORD>(CS_DBLCLKS | CS_NOCLOSE));
  EXPECT_EQ(GetWindowLongPtrA(viewer.window, 0), reinterpret_cast<LONG_PTR>(&viewer));
  EXPECT_EQ(GetDlgCtrlID(viewer.window), 233);
  EXPECT_TRUE(IsWindowVisible(viewer.window));
  EXPECT_NE(viewer.dc, nullptr);
  EXPECT_EQ(viewer.clientWidth, 120);
  EXPECT_EQ(viewer.clientHeight, 90);
  EXPECT_EQ(imageViewerWindow(&viewer), viewer.window);
  EXPECT_TRUE(showImageViewer(&viewer, false));  // it was visible
  EXPECT_FALSE(IsWindowVisible(viewer.window));
  EXPECT_FALSE(showImageViewer(&viewer, true));
}

TEST_F(ViewerTest, AnEmptyViewerPaintsOnlyTheBackground) {
  open(160, 120);
  show(makeBitmap(40, 30, 3, [](int, int) { return Red; }));
  EXPECT_TRUE(clearViewerBitmap(&viewer, true));
  EXPECT_EQ(viewer.pixels, nullptr);
  EXPECT_EQ(viewer.bitmapWidth, 0);
  EXPECT_EQ(viewer.header.biSize, 0u);
  ASSERT_EQ(readClientPixels(viewer.window).width, 160);
  std::vector<ScreenCheck> ground;
  for (int y = 0; y < 120; y += 7) {
    for (int x = 0; x < 160; x += 7) ground.push_back({x, y, Background});
  }
  EXPECT_TRUE(screenShows(viewer.window, ground));
}

// Top row green, bottom row blue, red between: shows orientation and that no row is lost.
COLORREF rowMarked(int y, int height) { return y == 0 ? Green : y == height - 1 ? Blue : Red; }

TEST_F(ViewerTest, ASmallerBitmapIsDrawnUprightAtItsOwnSizeWithBackgroundAround) {
  open(400, 300);
  show(makeBitmap(200, 100, 3, [](int, int y) { return rowMarked(y, 100); }));
  EXPECT_TRUE(screenShows(viewer.window, {
      // Drawn at (100, 100), 200 x 100.
      {150, 100, Green}, {150, 101, Red}, {150, 198, Red}, {150, 199, Blue}, {100, 150, Red}, {299, 150, Red},
      // The four background parts.
      {99, 150, Background}, {300, 150, Background}, {150, 99, Background}, {150, 200, Background},
      {0, 0, Background}, {399, 299, Background},
  }));
}

TEST_F(ViewerTest, ALargerBitmapIsReducedToFitAndCentred) {
  open(400, 300);
  // 750 x 500: top half red, bottom half blue; drawn 400 x 266 at (0, 17).
  show(makeBitmap(750, 500, 3, [](int, int y) { return y < 250 ? Red : Blue; }));
  EXPECT_TRUE(screenShows(viewer.window, {
      {200, 16, Background}, {200, 283, Background},
      {200, 20, Red, ScreenNear}, {200, 279, Blue, ScreenNear}, {0, 100, Red, ScreenNear}, {399, 200, Blue, ScreenNear},
      {200, 17, Background, ScreenDiffers}, {200, 282, Background, ScreenDiffers},
  }));
}

TEST_F(ViewerTest, AGreyBitmapIsDrawnThroughItsGreyPalette) {
  open(100, 60);
  // Width 5: rows of 5 bytes padded to 8.
  const int levels[5] = {0, 64, 128, 192, 255};
  show(makeBitmap(5, 4, 1, [&](int x, int) { return RGB(levels[x], 0, 0); }));
  EXPECT_EQ(viewer.header.biBitCount, 8);
  EXPECT_EQ(viewer.palette[200].rgbGreen, 200);
  // Drawn at ((100 - 5) / 2, (60 - 4) / 2) = (47, 28).
  std::vector<ScreenCheck> drawn = {{46, 29, Background}, {52, 29, Background}};
  for (int x = 0; x < 5; ++x) {
    for (int y = 28; y < 32; ++y) drawn.push_back({47 + x, y, RGB(levels[x], levels[x], levels[x])});
  }
  EXPECT_TRUE(screenShows(viewer.window, drawn));
}

TEST_F(ViewerTest, ResizingFollowsTheClientSizeAndRedraws) {
  open(200, 150);
  show(makeBitmap(100, 100, 3, [](int, int) { return Red; }));
  SetWindowPos(viewer.window, nullptr, 0, 0, 300, 120, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(viewer.clientWidth, 300);
  EXPECT_EQ(viewer.clientHeight, 120);
  // 100 x 100 reduced to 120 x 120 in height: 100 x 100 still fits, drawn at (100, 10).
  EXPECT_TRUE(screenShows(viewer.window, {{100, 10, Red}, {99, 10, Background}, {150, 9, Background}}));
  EXPECT_TRUE(moveImageViewer(&viewer, 0, 0, 50, 40));
  EXPECT_EQ(viewer.clientWidth, 50);
  EXPECT_EQ(viewer.clientHeight, 40);
}

// The codes the viewer (id 233) posts to `RecordingHost`, recorded on their way through the pump.
HWND RecordingHost;
std::vector<WORD> RecordedCodes;

void recordViewerCode(MSG* m) {
  if (m->message == WM_COMMAND && m->hwnd == RecordingHost && LOWORD(m->wParam) == 233) {
    RecordedCodes.push_back(HIWORD(m->wParam));
  }
  DispatchMessageA(m);
}

std::vector<WORD> postedCodes(HWND host) {
  std::vector<WORD> codes;
  MSG m;
  while (PeekMessageA(&m, host, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    if (LOWORD(m.wParam) == 233 && m.lParam == 0) codes.push_back(HIWORD(m.wParam));
  }
  return codes;
}

TEST_F(ViewerTest, AClickAndADoubleClickAreReportedToTheParent) {
  open(100, 80);
  SendMessageA(viewer.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(postedCodes(host), std::vector<WORD>{1});
  SendMessageA(viewer.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(postedCodes(host), std::vector<WORD>{2});

  // A real double click through the input queue: code 1 for the first press, 2 for the second.
  POINT centre = {50, 40};
  ClientToScreen(viewer.window, &centre);
  SetCursorPos(centre.x, centre.y);
  pumpPending();
  INPUT clicks[4] = {};
  for (int i = 0; i < 4; ++i) {
    clicks[i].type = INPUT_MOUSE;
    clicks[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  }
  RecordingHost = host;
  RecordedCodes.clear();
  SendInput(4, clicks, sizeof(INPUT));
  EXPECT_TRUE(pumpUntil([] { return RecordedCodes.size() >= 2; }, recordViewerCode));
  pumpPending(recordViewerCode);  // and nothing more
  EXPECT_EQ(RecordedCodes, (std::vector<WORD>{1, 2}));
}

TEST_F(ViewerTest, SetViewerBitmapRefusesAMissingPartAndKeepsWhatItHolds) {
  open(80, 60);
  show(makeBitmap(8, 6, 3, [](int, int) { return Red; }));
  SyntheticBitmap other = makeBitmap(4, 4, 3, [](int, int) { return Blue; });
  EXPECT_FALSE(setViewerBitmap(&viewer, nullptr, other.header));
  EXPECT_FALSE(setViewerBitmap(&viewer, other.pixels, nullptr));
  EXPECT_EQ(viewer.bitmapWidth, 8);
  freeJpegBitmap(other.header, other.pixels);
}

TEST_F(ViewerTest, HistogramOfTheHeldBitmap) {
  open(80, 60);
  int32_t h[4][256];
  // Empty: false and four cleared arrays.
  h[3][0] = 99;
  EXPECT_FALSE(histogramFromViewer(&viewer, h[0], h[1], h[2], h[3]));
  EXPECT_EQ(h[3][0], 0);
  // One pure red pixel: red 255, green 0, blue 0, luminance 76.
  show(makeBitmap(1, 1, 3, [](int, int) { return Red; }));
  EXPECT_TRUE(histogramFromViewer(&viewer, h[0], h[1], h[2], h[3]));
  EXPECT_EQ(h[0][255], 1);
  EXPECT_EQ(h[1][0], 1);
  EXPECT_EQ(h[2][0], 1);
  EXPECT_EQ(h[3][76], 1);
  // A grey bitmap counts luminance only.
  show(makeBitmap(5, 2, 1, [](int x, int) { return RGB(x * 50, 0, 0); }));
  EXPECT_TRUE(histogramFromViewer(&viewer, h[0], h[1], h[2], h[3]));
  for (int v : {0, 50, 100, 150, 200}) EXPECT_EQ(h[3][v], 2) << v;
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h[c][i], 0);
  }
}

TEST_F(ViewerTest, LoadPreviewDecodesForThePaneSizeAndEmptiesOnFailure) {
  QM_REQUIRE_CORPUS();
  open(400, 300);
  // 2048 x 1536 for 400 x 300: ratio 5.12, reduced by 4.
  ASSERT_TRUE(loadPreview(&viewer, corpusFile("Reconyx_HC500_Hyperfire.jpg").c_str()));
  EXPECT_EQ(viewer.bitmapWidth, 512);
  EXPECT_EQ(viewer.bitmapHeight, 384);
  EXPECT_EQ(viewer.header.biBitCount, 24);
  // 512 x 384 reduced to 400 x 300: the whole pane is photograph.
  const auto backgroundPoints = [](const ScreenPixels& s) {
    int count = 0;
    for (int y = 0; y < 300 && y < s.height; y += 10) {
      for (int x = 0; x < 400 && x < s.width; x += 10) count += s.at(x, y) == Background;
    }
    return count;
  };
  ScreenPixels s = screenWhen(viewer.window, [&](const ScreenPixels& s) { return backgroundPoints(s) < 20; });
  EXPECT_EQ(s.width, 400);
  EXPECT_LT(backgroundPoints(s), 20);
  // Smaller than the pane: full size.
  ASSERT_TRUE(loadPreview(&viewer, corpusFile("Canon_PowerShot_S40.jpg").c_str()));
  EXPECT_EQ(viewer.bitmapWidth, 480);
  EXPECT_EQ(viewer.bitmapHeight, 360);
  // Not a JPEG, no file, no path: empty again.
  EXPECT_FALSE(loadPreview(&viewer, corpusFile("README.md").c_str()));
  EXPECT_EQ(viewer.pixels, nullptr);
  EXPECT_EQ(viewer.bitmapWidth, 0);
  ASSERT_TRUE(loadPreview(&viewer, corpusFile("Canon_PowerShot_S40.jpg").c_str()));
  EXPECT_FALSE(loadPreview(&viewer, nullptr));
  EXPECT_EQ(viewer.bitmapWidth, 0);
  EXPECT_TRUE(screenShows(viewer.window, {{200, 150, Background}}));
}

TEST_F(ViewerTest, APaneNotLaidOutYetGetsTheFullSize) {
  QM_REQUIRE_CORPUS();
  open(0, 0);
  ASSERT_TRUE(loadPreview(&viewer, corpusFile("Reconyx_HC500_Hyperfire.jpg").c_str()));
  EXPECT_EQ(viewer.bitmapWidth, 2048);
  EXPECT_EQ(viewer.bitmapHeight, 1536);
}

}  // namespace
