// Coefficient block transforms: mirrors negate the odd frequencies of the mirrored direction and
// reverse the block order, a transpose exchanges rows and columns of blocks, coefficients, geometry,
// sampling factors and quantization tables; negative negates every coefficient.
#include <cstring>

#include "transform/block_placement.h"
#include "transform/transform.h"
#include "jpeg/zigzag.h"

// Works out once, for each zig-zag position k, where its coefficient lands within a tile and
// whether its sign flips, so placing a block is one table-driven loop. The grid size and mirror
// flags refer to the source axes: signs follow the source frequencies u and v, and only the offset
// swaps them for a transpose.
void prepareBlockPlacement(BlockPlacement* p, int32_t blockColumns, int32_t blockRows, TransformFlags flags) {
  p->blockColumns = blockColumns;
  p->blockRows = blockRows;
  p->flags = flags;
  // Counted in coefficients: a source grid of 3 x 2 blocks gives 24, or 16 once transposed.
  p->stride = 8 * (flags.transpose ? blockRows : blockColumns);
  for (int k = 0; k < 64; ++k) {
    int natural = NaturalOrder[k];
    int v = natural >> 3, u = natural & 7;
    p->offset[k] = flags.transpose ? u * p->stride + v : v * p->stride + u;
    bool negate = flags.negative;
    // Flips cancel: with both mirrors, u = v = 1 keeps its sign.
    if (flags.mirrorX && (u & 1)) negate = !negate;
    if (flags.mirrorY && (v & 1)) negate = !negate;
    p->signMask[k] = negate ? -1 : 0;
  }
}

void placeBlock(const int16_t block[64], int16_t* plane, int32_t blockRow, int32_t blockColumn,
                int32_t blockColumns, int32_t blockRows, TransformFlags flags) {
  BlockPlacement p;
  prepareBlockPlacement(&p, blockColumns, blockRows, flags);
  int16_t* tile = plane + transformedTileOffset(p, blockRow, blockColumn);
  for (int k = 0; k < 64; ++k) tile[p.offset[k]] = applySign(block[NaturalOrder[k]], p.signMask[k]);
}

namespace {
template <typename T>
void exchange(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}
}  // namespace

void finishTransformGeometry(JpegFile* file, ScanComponent scanComponents[ScanComponentSlots], int ns,
                             TransformFlags flags) {
  // Mirroring moves the partial MCU's padding to the leading edge, so the size grows to whole
  // MCUs: width 100 with maxH 2 has 7 columns and becomes 112. This must precede the exchanges
  // below, as it reads source-axis values.
  if (flags.mirrorX) file->width = file->mcuColumns * 8 * file->maxH;
  if (flags.mirrorY) file->height = file->mcuRows * 8 * file->maxV;
  if (!flags.transpose) return;
  exchange(file->width, file->height);
  exchange(file->mcuColumns, file->mcuRows);
  exchange(file->maxH, file->maxV);
  int frameComponents = file->componentCount < FrameComponentSlots ? file->componentCount : FrameComponentSlots;
  for (int i = 0; i < frameComponents; ++i) exchange(file->components[i].h, file->components[i].v);
  for (int i = 0; i < ns && i < ScanComponentSlots; ++i) exchange(scanComponents[i].h, scanComponents[i].v);
  for (QuantTable& table : file->quant) {
    // Starting b at a + 1 swaps each pair once; a full loop would undo itself.
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b) exchange(table.values[8 * a + b], table.values[8 * b + a]);
  }
}
