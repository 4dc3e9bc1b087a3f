// The tests' parent window of the tree control and the screen read-back.
#include "tree_test_window.h"

#include <sstream>

#include "message_pump.h"

namespace {

const char ParentClass[] = "TreeTestParent";
// The most failing checks a screen failure lists.
const int ScreenChecksListed = 12;

std::string rgbText(COLORREF c) {
  return "RGB(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " + std::to_string(GetBValue(c)) + ")";
}

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeTestWindow* owner = reinterpret_cast<TreeTestWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (owner && message == WM_COMMAND) {
    owner->notices.push_back({HIWORD(wParam), reinterpret_cast<TreeItem*>(lParam)});
  }
  if (owner && owner->folders) folderTreeMessage(owner->folders, window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TreeTestWindow::TreeTestWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = parentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = ParentClass;
  RegisterClassA(&wc);
  window_ = CreateWindowExA(0, ParentClass, "tree test", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                            400, 500, nullptr, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  pumpPending();
}

TreeTestWindow::~TreeTestWindow() {
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  pumpPending();
}

std::vector<TreeNotice> TreeTestWindow::take(WORD code) {
  std::vector<TreeNotice> out, rest;
  for (const TreeNotice& n : notices) (n.code == code ? out : rest).push_back(n);
  notices = rest;
  return out;
}

COLORREF screenPixel(HWND window, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(window, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

testing::AssertionResult screenShows(HWND window, const std::vector<ScreenCheck>& checks) {
  const auto holds = [&](const ScreenCheck& c) { return (screenPixel(window, c.x, c.y) == c.colour) != c.differs; };
  const auto allHold = [&] {
    for (const ScreenCheck& c : checks) {
      if (!holds(c)) return false;
    }
    return true;
  };
  if (pumpUntil(allHold)) return testing::AssertionSuccess();
  std::ostringstream out;
  out << "the screen did not show it within " << HangBoundMs << " ms:";
  int listed = 0;
  for (const ScreenCheck& c : checks) {
    if (holds(c) || ++listed > ScreenChecksListed) continue;
    out << "\n  " << c.x << "," << c.y << ": " << rgbText(screenPixel(window, c.x, c.y)) << ", expected "
        << (c.differs ? "anything but " : "") << rgbText(c.colour) << " " << c.what;
  }
  if (listed > ScreenChecksListed) out << "\n  and " << listed - ScreenChecksListed << " more";
  return testing::AssertionFailure() << out.str();
}

std::string visibleOutline(TreeViewer* tree) {
  std::string out;
  for (TreeItem* i = tree->top; i; i = nextVisibleItem(i)) {
    out += std::string(2 * i->depth, ' ') + (i->text ? i->text : "") + "\n";
  }
  return out;
}

std::string childKeys(const TreeItem* item) {
  std::string out;
  for (const TreeItem* c = item->firstChild; c; c = c->next) out += std::string(out.empty() ? "" : "|") + (c->key ? c->key : "");
  return out;
}

std::string childTexts(const TreeItem* item) {
  std::string out;
  for (const TreeItem* c = item->firstChild; c; c = c->next) out += std::string(out.empty() ? "" : "|") + (c->text ? c->text : "");
  return out;
}
