// The pane container on its own: the layout of shown and hidden panes, the button-face fill,
// splitter drags with their limits driven by mouse messages, and a second container.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/win32/custom_rebar.h"
#include "shell_fixture.h"

namespace {

// A bare popup window holds one stacked container of 200 by 500 and two plain static windows as
// its panes. Tests add the panes, send mouse messages straight to the container's window, and
// compare the resulting pane positions with the sizes it stores. Stored and drawn sizes can
// differ, because the last shown pane is stretched or cut to fill the extent. The container sits
// at the parent's origin, so coordinates in the two windows are equal.
class RebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RebarTestParent";
    // From the second test on the class is already registered in this process, so the call fails
    // and the window uses the earlier registration.
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "RebarTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, nullptr,
                             wc.hInstance, nullptr);
    for (HWND& pane : panes) {
      // Made without a size and without WS_VISIBLE, so any size or visibility seen later was set
      // by the container.
      pane = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, parent, nullptr, wc.hInstance, nullptr);
    }
    createRebar(&rebar, parent, GetModuleHandleA(nullptr), 77, 0, 0, 200, 500, RebarStacked);
    showRebar(&rebar, true);
  }
  void TearDown() override {
    destroyRebar(&rebar);
    DestroyWindow(parent);
  }
  // The second pane's minimum comes before the first's in the parameters. The panes get the ids 1
  // and 2.
  void addPair(int32_t first, int32_t second, int32_t secondMinimum = 0, int32_t firstMinimum = 0) {
    addRebarPane(&rebar, panes[0], 1, first, firstMinimum, true);
    showRebarPane(&rebar, 1, true);
    addRebarPane(&rebar, panes[1], 2, second, secondMinimum, true);
    showRebarPane(&rebar, 2, true);
  }
  // Vertical extent of a pane window: top and bottom in the parent.
  std::pair<LONG, LONG> span(HWND pane) {
    RECT r = rectInParent(pane);
    return {r.top, r.bottom};
  }
  // The cast keeps the low 16 bits of a negative y: -100 travels as 0xFF9C and reads back as -100
  // when taken as signed.
  void mouse(UINT message, int y) { SendMessageA(rebar.window, message, 0, MAKELPARAM(10, static_cast<WORD>(y))); }
  // The colour the splitter painting leaves at (x, y), painted on a white off-screen bitmap.
  COLORREF pixelAt(int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, since a new memory context holds a monochrome bitmap and
    // would give a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 500);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 200, 500};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paintRebarSplitters(&rebar, dc);
    COLORREF c = GetPixel(dc, x, y);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return c;
  }
  CustomRebar rebar;
  HWND parent = nullptr;
  HWND panes[2] = {};
};

typedef std::pair<LONG, LONG> Span;

TEST_F(RebarTest, ShownPanesShareTheExtentWithASplitter) {
  addPair(150, 0x7FFF);
  EXPECT_EQ(span(panes[0]), Span(0, 150));
  // The splitter takes 150 to 154. The second pane asks for 0x7FFF but gets the remaining 346.
  EXPECT_EQ(span(panes[1]), Span(154, 500));
  EXPECT_TRUE(IsWindowVisible(panes[0]));
  EXPECT_EQ(pixelAt(100, 152), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(pixelAt(100, 100), RGB(255, 255, 255));  // under the first pane: not painted
}

TEST_F(RebarTest, HiddenPanesTakeNoSpace) {
  addPair(150, 0x7FFF);
  showRebarPane(&rebar, 1, false);
  EXPECT_FALSE(IsWindowVisible(panes[0]));
  EXPECT_EQ(span(panes[1]), Span(0, 500));
  EXPECT_EQ(pixelAt(100, 400), GetSysColor(COLOR_BTNFACE));  // the container itself is filled
  showRebarPane(&rebar, 1, true);
  showRebarPane(&rebar, 2, false);
  // The stored 150 does not limit a pane that is the last one shown.
  EXPECT_EQ(span(panes[0]), Span(0, 500));
  EXPECT_FALSE(showRebarPane(&rebar, 99, true));
  EXPECT_EQ(rebarPaneSize(&rebar, 99), 0);
}

TEST_F(RebarTest, DragDownStopsAtTheSecondPanesMinimum) {
  // 150 + 4 + 346 = 500, so stored and drawn sizes agree at the start.
  addPair(150, 346, 200);
  mouse(WM_MOUSEMOVE, 151);
  ASSERT_TRUE(rebar.hover);
  mouse(WM_LBUTTONDOWN, 151);
  mouse(WM_MOUSEMOVE, 200);
  // The splitter was grabbed at 151 and the pointer is now at 200, so the pane grows by 49, from
  // 150 to 199.
  EXPECT_EQ(span(panes[0]), Span(0, 199));
  mouse(WM_MOUSEMOVE, 480);
  mouse(WM_LBUTTONUP, 480);
  // The limit is the minimum plus the splitter, 200 + 4. The two sizes keep their sum of 496,
  // which leaves 292 for the first pane and puts the second at 292 + 4 = 296.
  EXPECT_EQ(rebarPaneSize(&rebar, 2), 204);
  EXPECT_EQ(span(panes[1]), Span(296, 500));
  EXPECT_EQ(rebarPaneSize(&rebar, 1), 292);
  EXPECT_FALSE(rebar.dragging);
}

TEST_F(RebarTest, DragUpStopsAtTheFirstPanesMinimum) {
  addPair(150, 346, 0, 30);
  mouse(WM_MOUSEMOVE, 152);
  mouse(WM_LBUTTONDOWN, 152);
  mouse(WM_MOUSEMOVE, -100);  // beyond the container's top edge
  mouse(WM_LBUTTONUP, -100);
  // The same rule at the other end: 30 + 4.
  EXPECT_EQ(rebarPaneSize(&rebar, 1), 34);
  EXPECT_EQ(span(panes[0]), Span(0, 34));
}

TEST_F(RebarTest, StoredSizeIsTheDraggedSizeWhenTheDrawnOneIsCut) {
  addPair(150, 0x7FFF);
  mouse(WM_MOUSEMOVE, 151);
  mouse(WM_LBUTTONDOWN, 151);
  mouse(WM_MOUSEMOVE, 251);
  mouse(WM_LBUTTONUP, 251);
  EXPECT_EQ(rebarPaneSize(&rebar, 1), 250);
  // The drag moved 100 pixels from one stored size to the other, while only 500 - 254 = 246 are
  // there to draw.
  EXPECT_EQ(rebarPaneSize(&rebar, 2), 0x7FFF - 100);  // stored, though drawn as 246 pixels
  EXPECT_EQ(span(panes[1]), Span(254, 500));
}

TEST_F(RebarTest, PointerOutsideASplitterIsNoHover) {
  addPair(150, 0x7FFF);
  // The last pixel row of the first pane; the splitter starts at 150.
  mouse(WM_MOUSEMOVE, 149);
  EXPECT_FALSE(rebar.hover);
  mouse(WM_LBUTTONDOWN, 149);
  EXPECT_FALSE(rebar.dragging);
}

TEST_F(RebarTest, ASecondContainerRegistersTheClassAgain) {
  CustomRebar second;
  createRebar(&second, parent, GetModuleHandleA(nullptr), 78, 0, 0, 100, 100, RebarSideBySide);
  EXPECT_NE(second.window, nullptr);
  // The first container has no panes in this test, so the window is free to be used here. Its size
  // of 40 gives way to the full 100.
  addRebarPane(&second, panes[0], 5, 40, 0, true);
  showRebar(&second, true);
  showRebarPane(&second, 5, true);
  RECT r = rectInParent(panes[0]);
  EXPECT_EQ(r.right - r.left, 100);  // the last shown pane takes the rest
  destroyRebar(&second);
}

}  // namespace
