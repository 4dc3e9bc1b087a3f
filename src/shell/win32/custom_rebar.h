// A container that lays a row or a column of panes (sibling windows) over its rectangle and
// lets the user drag the 4-pixel splitters between them. Panes can be hidden; the last shown
// pane always takes the rest of the rectangle.
#pragma once
#include <windows.h>

#include <cstdint>

enum : int32_t {
  RebarStacked = 0,      // panes top to bottom, horizontal splitters
  RebarSideBySide = 1,   // panes left to right, vertical splitters
  RebarSplitterWidth = 4,
};

struct RebarPane {
  HWND window;      // the pane's window, a sibling of the container
  int32_t size;     // extent along the direction, as stored (the drawn extent can be smaller)
  int32_t minimum;  // smallest size a drag may give it (a drag keeps minimum + 4)
  int32_t id;       // pane id, unique within the container
  bool shown;
  bool repaint;     // moving the pane repaints it at once
};

struct CustomRebar {
  // Set by createRebar and moveRebar.
  HWND window;          // the container's own window, class "CustomRebar"
  HWND parent;          // parent of the container and of all its panes
  int32_t x, y;         // position in the parent's client area
  int32_t width, height;
  int32_t id;           // control id; also the id of its notifications
  bool shown;
  HINSTANCE instance;
  int32_t direction;    // RebarSideBySide, or anything else for stacked
  // Panes, in order of addition.
  RebarPane* panes;
  int32_t paneCount;
  // Pointer state.
  int32_t hoverIndex;   // 1 + index of the pane whose trailing splitter is under the pointer
  bool hover;
  bool dragging;        // mouse captured by a splitter drag
  int32_t lastPosition; // pointer coordinate along the direction at the last drag step
  int32_t dragIndex;    // hover index at the start of the drag: the pane after the splitter
  HCURSOR arrowCursor;
  HCURSOR resizeCursor; // IDC_SIZEWE side by side, IDC_SIZENS stacked
};

// Fills `rebar`, registers the class (an existing class is fine) and creates the hidden window.
CustomRebar* createRebar(CustomRebar* rebar, HWND parent, HINSTANCE instance, int32_t id, int32_t x, int32_t y,
                         int32_t width, int32_t height, int32_t direction);
// Destroys the window and frees the pane array; the pane windows belong to their owners.
void destroyRebar(CustomRebar* rebar);
HWND rebarWindow(const CustomRebar* rebar);
// Stores the rectangle, moves the window there without repainting, lays the panes out.
bool moveRebar(CustomRebar* rebar, int32_t x, int32_t y, int32_t width, int32_t height);
// Shows or hides the container and, with it, each pane whose own flag is set.
bool showRebar(CustomRebar* rebar, bool show);
// Adds a hidden pane after the others; false when the array cannot grow.
bool addRebarPane(CustomRebar* rebar, HWND pane, int32_t paneId, int32_t size, int32_t minimum, bool repaint);
// Shows or hides pane `paneId` and lays out; false when no pane has the id.
bool showRebarPane(CustomRebar* rebar, int32_t paneId, bool show);
// The stored size of pane `paneId`; 0 when no pane has the id.
int32_t rebarPaneSize(const CustomRebar* rebar, int32_t paneId);
// Moves every shown pane to its place; hidden panes take no space. Stored sizes do not change.
bool layoutRebar(CustomRebar* rebar);
// Fills the splitter gaps (or the whole container when no pane before the last is shown).
bool paintRebarSplitters(CustomRebar* rebar, HDC dc);
