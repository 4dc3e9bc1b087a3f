// A pop-up that shows a matrix of numbers as a grid of read-only white cells, one window per
// call; the program shows a quantization table of the current file in it.
#pragma once
#include <windows.h>

#include <cstdint>

// What a matrix window shows. kind 1 is a matrix; any other kind gives an empty window.
struct MatrixData {
  int32_t kind;
  int32_t elementType;  // 0 int8 "%d", 1 uint8 "%u", 2 uint16 "%d", 3 uint16 "%u", 4 int32 "%d",
                        // 5 uint32 "%u", 6 float "%f", 7 int64 "%d"
  const void* data;     // elements, row after row
  int32_t columns;
  int32_t rows;
  int32_t cellSize;     // square cells, pixels
};

enum : int32_t { MatrixKindMatrix = 1, MatrixTypeUint16 = 2 };

// Creates the shared cell font and brushes (once) and registers "DataDisplayClass".
bool registerMatrixDisplayClass(HINSTANCE instance);
// Opens a new window titled `title` with its own copy of `data`; false without data or window.
bool showMatrixDisplay(HINSTANCE instance, const char* title, const MatrixData* data);
// Bytes per element of `type`; 0 for an unknown type.
int elementSize(int32_t type);
// The text of element `index` of `data` (kind 1) in the format of its type.
void formatMatrixElement(const MatrixData* data, int32_t index, char* text, int size);
