// The matrix display window: a tool-window pop-up with an etched frame and one read-only,
// centred edit cell per element. Each window owns a copy of its record and elements and frees
// them when it is destroyed, so the caller's data may go at once.
#include "display/win32/matrix_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Opens a pop-up with one edit control per matrix element. showMatrixDisplay copies the caller's
// record and elements to the heap, creates the window, stores the copy in extra slot 0 and builds
// the cells from it. From then on the window owns the copy, and WM_DESTROY frees it.
// registerMatrixDisplayClass has to run first, because it registers the class and makes the font
// and brushes that the matrix windows share.
const char MatrixClass[] = "DataDisplayClass";
const DWORD MatrixStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
const DWORD MatrixExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
// ES_MULTILINE is needed although a cell holds one line: only multiline edit controls obey
// EM_SETRECT, which createCells uses to centre the text vertically.
const DWORD CellStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_MULTILINE | ES_CENTER;
const int CellTextHeight = 14;

// These three are shared by all matrix windows, so destroying one window must leave them alone;
// other windows may still be drawing with them.
HFONT cellFont = nullptr;
HBRUSH cellBrush = nullptr;
HBRUSH backgroundBrush = nullptr;

// The record and element copy a window owns.
struct MatrixCopy {
  MatrixData data;
  void* elements;  // kind 1 only
};

// Bytes of the elements of a matrix record; 0 for other kinds and for sizes past 16 MiB.
size_t dataBytes(const MatrixData* d) {
  // Negative sizes have to go before the casts below, which would turn -1 into a huge factor.
  if (d->kind != MatrixKindMatrix || d->rows <= 0 || d->columns <= 0) return 0;
  // An 8 x 8 table of type 2 gives 8 * 8 * 2 = 128 bytes. An unknown type has element size 0 and
  // so counts as having no elements.
  uint64_t bytes = static_cast<uint64_t>(d->rows) * static_cast<uint64_t>(d->columns) *
                   static_cast<uint64_t>(elementSize(d->elementType));
  return bytes <= (16u << 20) ? static_cast<size_t>(bytes) : 0;
}

void destroyCopy(HWND window) {
  MatrixCopy* copy = reinterpret_cast<MatrixCopy*>(GetWindowLongPtrA(window, 0));
  // The slot is still empty when a window goes before showMatrixDisplay has stored the copy; that
  // function then still owns it and frees it itself.
  if (!copy) return;
  std::free(copy->elements);
  std::free(copy);
  SetWindowLongPtrA(window, 0, 0);
}

LRESULT CALLBACK matrixProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      destroyCopy(window);
      return 0;
    // Read-only edit controls ask for their colours with this message, not with WM_CTLCOLOREDIT.
    // The returned brush paints the cell, and the transparent mode keeps the text from drawing its
    // own background over it.
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(cellBrush);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The record must have its elements, as formatMatrixElement reads them without a null check.
void createCells(HWND window, const MatrixData* d, HINSTANCE instance) {
  // One pixel more than the cell, which leaves a gap between neighbours. With cells of 30 the step
  // is 31, so the cell in column 2 of row 1 sits at (66, 35).
  const int32_t step = d->cellSize + 1;
  for (int32_t y = 0; y < d->rows; ++y) {
    for (int32_t x = 0; x < d->columns; ++x) {
      char text[64];
      formatMatrixElement(d, y * d->columns + x, text, sizeof text);
      HWND cell = CreateWindowExA(0, "EDIT", text, CellStyle, step * x + 4, step * y + 4, d->cellSize, d->cellSize,
                                  window, nullptr, instance, nullptr);
      // A cell that cannot be created leaves a hole in the grid, and the rest are still made.
      if (!cell) continue;
      SendMessageA(cell, WM_SETFONT, reinterpret_cast<WPARAM>(cellFont), TRUE);
      RECT r = {0, (d->cellSize - CellTextHeight) / 2, d->cellSize, d->cellSize};
      SendMessageA(cell, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    }
  }
}

}  // namespace

int elementSize(int32_t type) {
  static const int sizes[8] = {1, 1, 2, 2, 4, 4, 4, 8};
  return type >= 0 && type < 8 ? sizes[type] : 0;
}

void formatMatrixElement(const MatrixData* d, int32_t index, char* text, int size) {
  // The index is not checked against the matrix, so the caller keeps it below rows * columns. The
  // values are copied out with memcpy because an element may start at an address not aligned for
  // its type.
  const unsigned char* p = static_cast<const unsigned char*>(d->data) + static_cast<size_t>(index) *
                                                                           static_cast<size_t>(elementSize(d->elementType));
  switch (d->elementType) {
    case 0: { int8_t v; std::memcpy(&v, p, 1); std::snprintf(text, size, "%d", v); break; }
    case 1: { uint8_t v; std::memcpy(&v, p, 1); std::snprintf(text, size, "%u", v); break; }
    // Read as unsigned like type 3, so 65535 prints as 65535 and not as -1.
    case 2: { uint16_t v; std::memcpy(&v, p, 2); std::snprintf(text, size, "%d", static_cast<int>(v)); break; }
    case 3: { uint16_t v; std::memcpy(&v, p, 2); std::snprintf(text, size, "%u", static_cast<unsigned>(v)); break; }
    case 4: { int32_t v; std::memcpy(&v, p, 4); std::snprintf(text, size, "%d", static_cast<int>(v)); break; }
    case 5: { uint32_t v; std::memcpy(&v, p, 4); std::snprintf(text, size, "%u", static_cast<unsigned>(v)); break; }
    case 6: { float v; std::memcpy(&v, p, 4); std::snprintf(text, size, "%f", static_cast<double>(v)); break; }
    case 7: { int64_t v; std::memcpy(&v, p, 8); std::snprintf(text, size, "%lld", static_cast<long long>(v)); break; }
    default: if (size > 0) text[0] = 0;
  }
}

bool registerMatrixDisplayClass(HINSTANCE instance) {
  // The font and brushes are made only while their pointers are null, so a repeated call reuses
  // them. Registering the same class again fails, however, and the result is then false although
  // the class is still usable.
  if (!cellFont) {
    // The height of 14 has to agree with CellTextHeight, or the text sits off centre in its cell.
    cellFont = CreateFontA(14, 0, 1, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Arial");
  }
  if (!cellBrush) cellBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!backgroundBrush) backgroundBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = matrixProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "AppIcon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = backgroundBrush;
  wc.lpszClassName = MatrixClass;
  return RegisterClassA(&wc) != 0;
}

bool showMatrixDisplay(HINSTANCE instance, const char* title, const MatrixData* data) {
  if (!data) return false;
  RECT r = {0, 0, 0, 0};
  if (data->kind == MatrixKindMatrix) {
    // Eight columns of 30 need 31 * 8 + 7 = 255 pixels: 4 before the first cell and 4 after the
    // last, less the gap that the last cell does not need.
    r.right = (data->cellSize + 1) * data->columns + 7;
    r.bottom = (data->cellSize + 1) * data->rows + 7;
  }
  AdjustWindowRectEx(&r, MatrixStyle, FALSE, MatrixExStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
  MatrixCopy* copy = static_cast<MatrixCopy*>(std::calloc(1, sizeof(MatrixCopy)));
  if (!copy) return false;
  copy->data = *data;
  size_t bytes = dataBytes(data);
  // When the elements are missing or dataBytes refuses their size, the window still opens, with
  // its frame but no cells.
  if (bytes && data->data) {
    copy->elements = std::malloc(bytes);
    if (!copy->elements) {
      std::free(copy);
      return false;
    }
    std::memcpy(copy->elements, data->data, bytes);
  }
  // Points the copied record at the window's own elements, or at null when none were copied, so
  // the cells never read the caller's memory.
  copy->data.data = copy->elements;
  HWND window = CreateWindowExA(MatrixExStyle, MatrixClass, title, MatrixStyle, x, y, width, height, nullptr, nullptr,
                                instance, nullptr);
  // Without a window no WM_DESTROY will free the copy, so both blocks are released here.
  if (!window) {
    std::free(copy->elements);
    std::free(copy);
    return false;
  }
  // Ownership passes to the window here; after this only destroyCopy may free the copy.
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(copy));
  const MatrixData* d = &copy->data;
  int32_t frameW = 0, frameH = 0;
  if (d->kind == MatrixKindMatrix) {
    frameW = (d->cellSize + 1) * d->columns + 3;
    frameH = (d->cellSize + 1) * d->rows + 3;
  }
  CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, 2, 2, frameW, frameH, window, nullptr,
                  instance, nullptr);
  if (d->kind == MatrixKindMatrix && copy->elements) createCells(window, d, instance);
  // The window is created without WS_VISIBLE and shown last, so it appears with its cells in
  // place.
  ShowWindow(window, SW_SHOW);
  return true;
}
