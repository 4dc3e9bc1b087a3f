// Block placement and geometry: where one block lands and which coefficients change sign under
// each command, and the frame geometry, sampling factors and quantization tables afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

namespace {

// Checks the lossless transforms at three levels: one coefficient block placed in a plane, the
// frame's geometry once a transform is finished, and the table of commands. findTransformCommand
// supplies the flags that drive both placeBlock and finishTransformGeometry, so the expected
// values of the first two depend on the flags pinned down by the last test. The inputs are small
// hand-made blocks and frames; no image is read.
TEST(PlaceBlock, PositionAndSignsForEachCommand) {
  // Source grid 3 blocks wide, 2 high; block (row 0, column 0) holds 1..64 in natural order.
  // Checked: the tile it lands in, its DC, coefficient (v 0, u 1) = 2 and (v 1, u 2) = 11.
  struct Case {
    const char* command;
    int tileRow, tileColumn, planeWidth;
    // A horizontal mirror negates coefficients with odd u, so 2 (u 1) changes sign and 11 (u 2)
    // does not; a vertical mirror does the same for odd v. Negative changes every sign, the DC
    // included.
    int dc, at01, at12;          // expected values
    int row01, col01, row12, col12;  // their positions inside the tile
  } cases[] = {
      {"mirror-x", 0, 2, 24, 1, -2, 11, 0, 1, 1, 2},
      {"mirror-y", 1, 0, 24, 1, 2, -11, 0, 1, 1, 2},
      {"rotate-right", 0, 1, 16, 1, 2, -11, 1, 0, 2, 1},
      {"rotate-180", 1, 2, 24, 1, -2, -11, 0, 1, 1, 2},
      {"rotate-left", 2, 0, 16, 1, -2, 11, 1, 0, 2, 1},
      {"negative", 0, 0, 24, -1, -2, -11, 0, 1, 1, 2},
  };
  int16_t block[64];
  // No value is 0, so counting the nonzero entries of the plane later counts the coefficients
  // written.
  for (int i = 0; i < 64; ++i) block[i] = int16_t(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<int16_t> plane(24 * 16, 0);
    // The grid size is that of the source, 3 by 2, even when the command transposes. Rotate-right
    // mirrors row 0 to row 1 and then exchanges the axes, which gives tile row 0, column 1.
    placeBlock(block, plane.data(), 0, 0, 3, 2, findTransformCommand(c.command)->flags);
    // A tile is 8 rows of 8 values, one planeWidth apart, not 64 values in a run. For rotate-left
    // the tile starts at 8 * 2 * 16 + 0 = 256.
    const int16_t* tile = &plane[size_t(8 * c.tileRow) * c.planeWidth + 8 * c.tileColumn];
    EXPECT_EQ(c.dc, tile[0]);
    EXPECT_EQ(c.at01, tile[c.row01 * c.planeWidth + c.col01]);
    EXPECT_EQ(c.at12, tile[c.row12 * c.planeWidth + c.col12]);
    int written = 0;
    for (int16_t v : plane) written += v != 0;
    EXPECT_EQ(64, written);  // exactly one tile, every coefficient once
  }
}

TEST(PlaceBlock, NegationWrapsAtSixteenBits) {
  int16_t block[64] = {-32768, 5};
  int16_t plane[64];
  // Negating -32768 gives 32768, which does not fit in 16 bits and comes back as -32768.
  placeBlock(block, plane, 0, 0, 1, 1, TransformFlags{false, false, false, true});
  EXPECT_EQ(-32768, plane[0]);
  EXPECT_EQ(-5, plane[1]);
}

// A frame filled in by hand with just the fields the geometry step needs. initJpegFile has to run
// before the fields are set, and the destructor releases the file even when a check fails.
struct GeometryFile {
  JpegFile file;
  GeometryFile(int width, int height, int h0, int v0) {
    initJpegFile(&file);
    file.width = width;
    file.height = height;
    file.componentCount = 3;
    file.components[0] = {1, v0, h0, 0};
    file.components[1] = {2, 1, 1, 1};
    file.components[2] = {3, 1, 1, 1};
    file.maxH = h0;
    file.maxV = v0;
    // Rounds up to whole MCUs: width 100 with h0 2 gives 99 / 16 + 1 = 7 columns, and 96 gives 6.
    file.mcuColumns = (width - 1) / (8 * h0) + 1;
    file.mcuRows = (height - 1) / (8 * v0) + 1;
    for (int i = 0; i < 64; ++i) file.quant[1].values[i] = uint16_t(i);
  }
  ~GeometryFile() { releaseJpegFile(&file); }
};

TEST(FinishTransformGeometry, SizesGrowOnMirrorsAndExchangeOnTranspose) {
  struct Case {
    const char* command;
    int width, height, h0, v0;
    // A mirrored side grows to whole MCUs, since its partial edge would otherwise move to the
    // front: 100 becomes 7 * 16 = 112. Rotate-right mirrors the height, 75 to 80, and then
    // exchanges the sides, giving 80 x 100.
    int newWidth, newHeight, newH0, newV0;
  } cases[] = {
      {"mirror-x", 100, 75, 2, 2, 112, 75, 2, 2},     {"mirror-x", 96, 75, 2, 2, 96, 75, 2, 2},
      {"mirror-y", 100, 75, 2, 2, 100, 80, 2, 2},     {"rotate-right", 100, 75, 2, 2, 80, 100, 2, 2},
      {"rotate-left", 100, 75, 2, 2, 75, 112, 2, 2},  {"rotate-180", 100, 75, 2, 2, 112, 80, 2, 2},
      {"rotate-right", 100, 75, 2, 1, 80, 100, 1, 2}, {"negative", 100, 75, 2, 1, 100, 75, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    GeometryFile g(c.width, c.height, c.h0, c.v0);
    ScanComponent scan[4] = {{0, 4, c.v0, c.h0}, {1, 5, 1, 1}, {1, 5, 1, 1}};
    const TransformFlags& flags = findTransformCommand(c.command)->flags;
    // Copied before the call, because finishTransformGeometry changes the file in place.
    int mcuColumns = g.file.mcuColumns, mcuRows = g.file.mcuRows;
    finishTransformGeometry(&g.file, scan, 3, flags);
    EXPECT_EQ(c.newWidth, g.file.width);
    EXPECT_EQ(c.newHeight, g.file.height);
    EXPECT_EQ(c.newH0, g.file.components[0].h);
    EXPECT_EQ(c.newV0, g.file.components[0].v);
    EXPECT_EQ(c.newH0, scan[0].h);
    EXPECT_EQ(c.newV0, scan[0].v);
    EXPECT_EQ(flags.transpose ? mcuRows : mcuColumns, g.file.mcuColumns);
    EXPECT_EQ(flags.transpose ? c.newH0 : c.h0, g.file.maxH);
    // Quantization table 1 holds 8r + c at (r, c): transposed exactly when the grid is.
    EXPECT_EQ(flags.transpose ? 8 * 2 + 1 : 8 * 1 + 2, g.file.quant[1].values[8 * 1 + 2]);
    EXPECT_EQ(0, g.file.quant[1].values[0]);
  }
}

TEST(TransformCommands, FlagsOfTheSixCommands) {
  struct Case {
    const char* name;
    int place;  // the named place in TransformCommands, which the window's buttons use
    bool mirrorX, mirrorY, transpose, negative;
  } cases[] = {{"mirror-x", TransformCommandMirrorX, true, false, false, false},
               {"mirror-y", TransformCommandMirrorY, false, true, false, false},
               {"rotate-right", TransformCommandRotateRight, false, true, true, false},
               {"rotate-180", TransformCommandRotate180, true, true, false, false},
               {"rotate-left", TransformCommandRotateLeft, true, false, true, false},
               {"negative", TransformCommandNegative, false, false, false, true}};
  for (const Case& c : cases) {
    const TransformCommand* t = findTransformCommand(c.name);
    ASSERT_NE(nullptr, t) << c.name;
    // Compares addresses, not contents: the search returns the table entry itself, and reordering
    // TransformCommands without its named places would give the buttons the wrong command.
    EXPECT_EQ(&TransformCommands[c.place], t) << c.name;
    EXPECT_EQ(c.mirrorX, t->flags.mirrorX);
    EXPECT_EQ(c.mirrorY, t->flags.mirrorY);
    EXPECT_EQ(c.transpose, t->flags.transpose);
    EXPECT_EQ(c.negative, t->flags.negative);
  }
  EXPECT_EQ(nullptr, findTransformCommand("rotate-90"));
}

}  // namespace
