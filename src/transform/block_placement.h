// Where each coefficient of a decoded block lands in its plane and whether it changes sign, for one
// component and one set of transform flags: shared by placeBlock and the scan decoder's inner loop.
#pragma once
#include <cstdint>

#include "transform/transform.h"

struct BlockPlacement {
  int32_t offset[64];    // zig-zag position -> offset from the tile's first entry
  int32_t signMask[64];  // zig-zag position -> -1 when the coefficient changes sign, else 0
  int32_t stride;        // plane width in entries (8 * blockRows after a transpose)
  int32_t blockColumns;  // source grid
  int32_t blockRows;
  TransformFlags flags;
};

void prepareBlockPlacement(BlockPlacement* placement, int32_t blockColumns, int32_t blockRows,
                           TransformFlags flags);

// Offset of the tile that receives the source block (blockRow, blockColumn).
inline int64_t transformedTileOffset(const BlockPlacement& p, int32_t blockRow, int32_t blockColumn) {
  int64_t x = p.flags.mirrorX ? p.blockColumns - 1 - blockColumn : blockColumn;
  int64_t y = p.flags.mirrorY ? p.blockRows - 1 - blockRow : blockRow;
  return p.flags.transpose ? 8 * x * p.stride + 8 * y : 8 * y * p.stride + 8 * x;
}

// The coefficient value with the sign change applied, wrapping at 16 bits.
inline int16_t applySign(int32_t value, int32_t signMask) {
  return static_cast<int16_t>((value ^ signMask) - signMask);
}
