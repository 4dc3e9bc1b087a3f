// Coefficient block transforms: mirrors negate the odd frequencies of the mirrored direction and
// reverse the block order, a transpose exchanges rows and columns of blocks, coefficients, geometry,
// sampling factors and quantization tables; negative negates every coefficient. Trimming drops the
// partial MCU column or row that a mirror would move, as the geometry of the output.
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

KeptMcuGrid keptMcuGrid(const JpegFile* file, const TransformOptions& options) {
  KeptMcuGrid kept{file->mcuColumns, file->mcuRows};
  if (!options.trim || file->maxH <= 0 || file->maxV <= 0) return kept;
  const int32_t wholeColumns = file->width / (8 * file->maxH), wholeRows = file->height / (8 * file->maxV);
  if (options.flags.mirrorX && wholeColumns > 0) kept.columns = wholeColumns;
  if (options.flags.mirrorY && wholeRows > 0) kept.rows = wholeRows;
  return kept;
}

bool transformMovesPartialBlocks(const JpegFile* file, TransformFlags flags) {
  if (file->maxH <= 0 || file->maxV <= 0) return false;  // no frame: nothing to move
  return (flags.mirrorX && file->width % (8 * file->maxH) != 0) ||
         (flags.mirrorY && file->height % (8 * file->maxV) != 0);
}

namespace {
// The output's MCU rows (or columns) cut to `mcus`, with the height (width) of whole MCUs.
void cutOutputSide(JpegFile* file, bool rows, int32_t mcus) {
  if (rows) {
    file->mcuRows = mcus;
    file->height = mcus * 8 * file->maxV;
  } else {
    file->mcuColumns = mcus;
    file->width = mcus * 8 * file->maxH;
  }
}
}  // namespace

void trimTransformGeometry(JpegFile* file, TransformFlags flags, KeptMcuGrid kept) {
  // The source's MCU columns are the output's MCU rows after a transpose, and its rows the columns.
  if (flags.mirrorX) cutOutputSide(file, flags.transpose, kept.columns);
  if (flags.mirrorY) cutOutputSide(file, !flags.transpose, kept.rows);
}
