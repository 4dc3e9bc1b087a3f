// The histogram window: smoothing and peaks (end bins left out, huge counts saturating), bar
// heights with clipping, the window's shape and place, closing that only hides and notifies,
// and the bars as they reach the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "display/win32/histogram_window.h"
#include "display_test_support.h"

namespace {

const COLORREF Background = GetSysColor(COLOR_BTNFACE);
const COLORREF White = RGB(255, 255, 255), Black = RGB(0, 0, 0);

struct Counts {
  int32_t v[256] = {};
};

TEST(HistogramSmoothingTest, ASpikeSpreadsEvenlyToBothSides) {
  Counts c;
  c.v[128] = 1024;
  int32_t values[256];
  // Forward: 512, 256, 128 ... from bin 128; backward: two thirds of that, halves to the left.
  int32_t peak = smoothHistogram(c.v, values);
  EXPECT_EQ(values[128], 87381);  // 256 * 1024 / 3
  EXPECT_EQ(values[127], 43690);
  EXPECT_EQ(values[129], 43690);
  EXPECT_EQ(values[126], 21845);
  EXPECT_EQ(peak, 87381);
}

TEST(HistogramSmoothingTest, ZerosGiveZeroPeak) {
  Counts c;
  int32_t values[256];
  std::memset(values, 0x55, sizeof values);
  EXPECT_EQ(smoothHistogram(c.v, values), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(values[i], 0);
}

TEST(HistogramSmoothingTest, ThePeakLeavesOutTheTwoBinsAtEachEnd) {
  int32_t values[256];
  Counts shadows;
  shadows.v[0] = 600;  // bins 0, 1, 2 become 400, 200, 100 (times 256)
  EXPECT_EQ(smoothHistogram(shadows.v, values), 25600);
  EXPECT_EQ(values[0], 102400);
  EXPECT_EQ(values[1], 51200);
  Counts highlights;
  highlights.v[255] = 600;  // bin 255 keeps its count; 254, 253 take 300, 150
  EXPECT_EQ(smoothHistogram(highlights.v, values), 38400);
  EXPECT_EQ(values[255], 153600);
  EXPECT_EQ(values[254], 76800);
}

TEST(HistogramSmoothingTest, CountsOfLargePhotographsSaturateInsteadOfWrapping) {
  // 9 million clipped highlights of a 24-megapixel photograph: 256 x 9e6 exceeds 32 bits.
  Counts c;
  c.v[255] = 9000000;
  c.v[128] = 1000;
  int32_t values[256];
  int32_t peak = smoothHistogram(c.v, values);
  EXPECT_EQ(values[255], INT32_MAX);
  EXPECT_GT(values[254], 0);
  EXPECT_EQ(histogramBarHeight(values[255], peak), 63);
}

TEST(HistogramSmoothingTest, BarHeights) {
  const struct {
    int32_t value, peak;
    int expected;
  } cases[] = {
      {0, 1000, 0},       {500, 1000, 32},      {999, 1000, 63},         {1000, 1000, 63},
      {3000, 1000, 63},   {INT32_MAX, 5, 63},   {16, 1000, 1},           {7, 1000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(histogramBarHeight(c.value, c.peak), c.expected) << c.value << "/" << c.peak;
}

class HistogramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = createHostWindow(0, 0, 50, 50);
    createHistogramWindow(&pane, GetModuleHandleA(nullptr), parent, 257, "Histogram");
    ASSERT_NE(pane.window, nullptr);
  }
  void TearDown() override {
    destroyHistogramWindow(&pane);
    destroyHostWindow(parent);
  }
  void show() {
    showHistogramWindow(&pane, true);
    UpdateWindow(pane.window);
  }
  HWND parent = nullptr;
  HistogramPane pane = {};
};

TEST_F(HistogramWindowTest, ATopMostToolWindowCentredOnTheScreenAndHidden) {
  char name[64] = "";
  GetClassNameA(pane.window, name, sizeof name);
  EXPECT_STREQ(name, "HistogramClass");
  EXPECT_FALSE(IsWindowVisible(pane.window));
  EXPECT_FALSE(pane.visible);
  EXPECT_EQ(GetParent(pane.window), nullptr);
  RECT client, frame;
  GetClientRect(pane.window, &client);
  EXPECT_EQ(client.right, 264);
  EXPECT_EQ(client.bottom, 288);
  GetWindowRect(pane.window, &frame);
  EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
  EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);
  LONG ex = GetWindowLongA(pane.window, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongPtrA(pane.window, 0), reinterpret_cast<LONG_PTR>(&pane));
  char title[64] = "";
  GetWindowTextA(pane.window, title, sizeof title);
  EXPECT_STREQ(title, "Histogram");
  EXPECT_TRUE(setHistogramTitle(&pane, "Histogram [a.jpg]"));
  GetWindowTextA(pane.window, title, sizeof title);
  EXPECT_STREQ(title, "Histogram [a.jpg]");
}

TEST_F(HistogramWindowTest, ClosingOnlyHidesAndTellsTheParent) {
  showHistogramWindow(&pane, true);
  EXPECT_TRUE(pane.visible);
  EXPECT_TRUE(IsWindowVisible(pane.window));
  SendMessageA(pane.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(pane.window));
  EXPECT_FALSE(IsWindowVisible(pane.window));
  EXPECT_FALSE(pane.visible);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, parent, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, MAKEWPARAM(257, 1));
  EXPECT_EQ(m.lParam, 0);
  // Destroying forgets the window.
  HWND window = pane.window;
  DestroyWindow(window);
  EXPECT_EQ(pane.window, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, 0), 0);
}

TEST_F(HistogramWindowTest, BeforeAnyDataThePanelsShowOnlyTheirFrames) {
  show();
  std::vector<ScreenCheck> frames;
  for (int c = 0; c < 4; ++c) {
    const int top = 72 * c;
    frames.push_back({3, top + 3, Black});  // frame corners
    frames.push_back({260, top + 69, Black});
    frames.push_back({1, top + 30, Background});
    frames.push_back({262, top + 30, Background});
    for (int x = 4; x < 260; x += 15) frames.push_back({x, top + 68, White});
  }
  EXPECT_TRUE(screenShows(pane.window, frames));
}

TEST_F(HistogramWindowTest, BarsAreDrawnInTheChannelColoursScaledToThePeak) {
  Counts red, green, blue, luminance;
  red.v[128] = 1024;            // peak at bin 128, half height at 127 and 129
  luminance.v[255] = 9000000;   // clipped highlights: 255 keeps it all, 254 half, 253 a quarter
  ASSERT_TRUE(setHistogramData(&pane, red.v, green.v, blue.v, luminance.v));
  EXPECT_EQ(pane.peaks[0], 87381);
  EXPECT_EQ(pane.peaks[1], 0);
  EXPECT_EQ(pane.peaks[3], pane.values[3][253]);
  show();
  const COLORREF R = RGB(255, 0, 0), Grey = RGB(128, 128, 128);
  std::vector<ScreenCheck> bars = {
      // Bin 128 at x = 132: 64 pixels from y = 68 up to y = 5.
      {132, 68, R}, {132, 5, R}, {132, 4, White},
      // Bin 127: 64 * 43690 / 87381 = 32, so y = 68 up to 36.
      {131, 36, R}, {131, 35, White},
      // An empty bin still marks the base line.
      {4, 68, R}, {4, 67, White},
      // Luminance in grey. The peak (bins 2-253) is bin 253; 254 and 255 lie above it and are
      // cut to 64 pixels; bin 252 holds half the peak.
      {256, 216 + 36, Grey}, {256, 216 + 35, White},
  };
  for (int x : {257, 258, 259}) {
    bars.push_back({x, 216 + 68, Grey});
    bars.push_back({x, 216 + 5, Grey});
    bars.push_back({x, 216 + 4, White});
  }
  // Green and blue have no counts: frame only.
  for (int x = 4; x < 260; x += 5) {
    bars.push_back({x, 72 + 68, White});
    bars.push_back({x, 144 + 68, White});
  }
  EXPECT_TRUE(screenShows(pane.window, bars));
}

}  // namespace
