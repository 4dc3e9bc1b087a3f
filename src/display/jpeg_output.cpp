// Output stage of the preview decoder: per-component inverse DCT sizes chosen so that chroma is
// enlarged by the transform where it can be, triangle-filter upsampling by two (nearest
// sample otherwise), and JFIF YCbCr, RGB, CMYK and YCCK conversion to BGR or grey rows.
#include "display/jpeg_output.h"

#include <algorithm>
#include <cstring>
#include <new>


namespace jpegdec {
namespace {

// YCbCr -> RGB in 16-bit fixed point as tables, for the YCCK conversion (JFIF: R = Y + 1.402 Cr',
// G = Y - 0.34414 Cb' - 0.71414 Cr', B = Y + 1.772 Cb', with Cb' and Cr' the samples minus 128).
struct ColorTables {
  int32_t crR[256], cbB[256], crG[256], cbG[256];
  ColorTables() {
    for (int i = 0; i < 256; ++i) {
      int x = i - 128;
      crR[i] = (YccCrToR * x + 32768) >> 16;
      cbB[i] = (YccCbToB * x + 32768) >> 16;
      // The two green terms keep their 16 fraction bits, and only cbG carries the rounding half,
      // so their sum is rounded once, at the final shift. Adding the half to crG as well would
      // bias green upwards.
      crG[i] = -YccCrToG * x;
      cbG[i] = -YccCbToG * x + 32768;
    }
  }
};
const ColorTables YccTables;

inline uint8_t clamp255(int v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// ITU-R BT.601 luma of an RGB sample, for grey output of colour files that are not YCbCr.
inline uint8_t lumaOf(int r, int g, int b) { return (uint8_t)((19595 * r + 38470 * g + 7471 * b + 32768) >> 16); }

// Ink amounts of an Adobe-style (inverted) CMYK sample to RGB: R = C * K / 255 and so on.
inline uint8_t inkToRgb(int inverted, int k) { return (uint8_t)((inverted * k + 127) / 255); }

// Holds for a >= 0 and b > 0 only.
long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

}  // namespace

// The stage keeps the frame pointer and writes idctSize, dcOnly, sampleW and sampleH into its
// components, so the frame must outlive the stage and no other thread may be reading it during
// this call.
bool OutputStage::init(Frame* frame, int scale, const JpegPixelTarget& target, bool zeroBlocksAfterUse) {
  f_ = frame;
  target_ = target;
  model_ = colorModelOf(*frame);
  lumaSize_ = 8 / scale;
  zeroBlocks_ = zeroBlocksAfterUse;
  kernels_ = decoderKernelsInUse();
  rows_ = &rowKernels(kernels_);
  outW_ = jpegScaledSize(frame->width, scale);
  outH_ = jpegScaledSize(frame->height, scale);
  rowsPerMcuRow_ = frame->vMax * lumaSize_;
  // The band starts as the whole image, so setBand has to come after init, not before.
  bandFirst_ = 0;
  bandEnd_ = frame->mcusY;
  try {
    for (int i = 0; i < frame->componentCount; ++i) {
      Component& c = frame->comp[i];
      int s = lumaSize_;
      // At half scale with 2x2 luma, lumaSize_ is 4; a 1x1 component gives 2 * 4 % (1 * 4 * 2) ==
      // 0 both ways, so s becomes 8 and its samples match the output one for one. One size serves
      // both directions, so a component halved only across stays at 4.
      while (s < 8 && (frame->hMax * lumaSize_) % (c.h * s * 2) == 0 &&
             (frame->vMax * lumaSize_) % (c.v * s * 2) == 0)
        s *= 2;
      c.idctSize = s;
      c.dcOnly = s == 1;
      // Rounded up so that a partial last sample counts: width 17 with h 1 of 2 and s 8 gives 9.
      c.sampleW = (int)ceilDiv((long long)frame->width * c.h * s, (long long)frame->hMax * 8);
      c.sampleH = (int)ceilDiv((long long)frame->height * c.v * s, (long long)frame->vMax * 8);
      ring_[i].stride = c.blocksW * s + 16;
      // Output of MCU row r is made once r + 1 is in and reads from the last sample row of r - 1
      // to the first of r + 1, so fewer than three MCU rows would overwrite context still needed.
      ring_[i].rows = 3 * c.v * s;
      ring_[i].bytes.assign((size_t)ring_[i].stride * ring_[i].rows, 128);

      Upsampler& u = up_[i];
      int hNum = frame->hMax * lumaSize_, hDen = c.h * s;
      int vNum = frame->vMax * lumaSize_, vDen = c.v * s;
      // A factor of 0 marks a ratio other than 1 or 2, which rules out the triangle filter.
      u.hFactor = (hNum == hDen) ? 1 : (hNum == 2 * hDen ? 2 : 0);
      u.vFactor = (vNum == vDen) ? 1 : (vNum == 2 * vDen ? 2 : 0);
      // The triangle filter serves factors of two (not at 1/8, where samples are block means).
      u.fancy = lumaSize_ > 1 && u.hFactor && u.vFactor && (u.hFactor == 2 || u.vFactor == 2) &&
                (u.hFactor == 1 || c.sampleW > 2);
      bool identity = u.hFactor == 1 && u.vFactor == 1;
      u.colMap.clear();
      if (!identity && !u.fancy) {
        u.hFactor = u.vFactor = 0;  // nearest sample in both directions
        u.colMap.resize((size_t)outW_);
        // With a ratio of 4 (hDen 8, hNum 32), column 5 maps to sample 1.
        for (int x = 0; x < outW_; ++x)
          u.colMap[x] = std::min((int)((long long)x * hDen / hNum), c.sampleW - 1);
      }
      // Doubling can write past outW_: width 17 has 9 chroma samples and yields 18.
      rowBuf_[i].assign((size_t)std::max(outW_, 2 * c.sampleW) + 16, 0);
    }
    if (target.channels == 1 && model_ != ColorModel::Grey && model_ != ColorModel::YCbCr)
      bgrRow_.assign((size_t)outW_ * 3 + 16, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void OutputStage::setBand(int firstRow, int endRow) {
  bandFirst_ = firstRow;
  bandEnd_ = endRow;
}

const uint8_t* OutputStage::sampleRow(int c, int y) const {
  const Ring& ring = ring_[c];
  // Clamping repeats the first and last sample rows at the image edges. The ring slot is right
  // only while row y has not been overwritten by a later MCU row.
  y = std::max(0, std::min(y, f_->comp[c].sampleH - 1));
  return ring.bytes.data() + (size_t)(y % ring.rows) * ring.stride;
}

// The result points into the ring or into the component's own rowBuf_, so rows of different
// components can be held together, but a second call for the same component may overwrite the
// first.
const uint8_t* OutputStage::upsampledRow(int c, int outY) {
  const Component& comp = f_->comp[c];
  const Upsampler& u = up_[c];
  if (u.hFactor == 1 && u.vFactor == 1) return sampleRow(c, outY);
  uint8_t* out = rowBuf_[c].data();
  const int n = comp.sampleW;
  if (!u.fancy) {
    long long sy = (long long)outY * (comp.v * comp.idctSize) / (f_->vMax * lumaSize_);
    const uint8_t* src = sampleRow(c, (int)sy);
    for (int x = 0; x < outW_; ++x) out[x] = src[u.colMap[x]];
    return out;
  }
  if (u.vFactor == 2) {
    // Output rows 2i and 2i + 1 lie on either side of the centre of sample row i, so the even one
    // leans on i - 1 and the odd one on i + 1. Row 5 takes near 2 and far 3; row 0 asks for -1,
    // which sampleRow clamps to 0.
    int iy = outY >> 1;
    const uint8_t* nearRow = sampleRow(c, iy);
    const uint8_t* farRow = sampleRow(c, (outY & 1) ? iy + 1 : iy - 1);
    if (u.hFactor == 1) upsampleRowV2(nearRow, farRow, n, (outY & 1) ? 2 : 1, out);
    else rows_->upsampleH2V2(nearRow, farRow, n, out);
    return out;
  }
  // Only hFactor 2 with vFactor 1 gets here, so sample rows and output rows correspond directly.
  rows_->upsampleH2(sampleRow(c, outY), n, out);
  return out;
}

void OutputStage::emitRow(int outY) {
  const int w = outW_;
  const size_t stride = (size_t)w * target_.channels + target_.padBytes;
  uint8_t* dst = target_.pixels + stride * outY;
  const bool grey = target_.channels == 1;

  // Luma alone is the grey image. Chroma must not be read in that case, because mcuRowDecoded
  // skips its inverse DCT.
  if (model_ == ColorModel::Grey || (grey && model_ == ColorModel::YCbCr)) {
    const uint8_t* y = upsampledRow(0, outY);
    if (grey) {
      std::memcpy(dst, y, (size_t)w);
    } else {
      for (int x = 0; x < w; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = y[x];
    }
    return;
  }
  const uint8_t* p[4];
  for (int i = 0; i < f_->componentCount; ++i) p[i] = upsampledRow(i, outY);
  uint8_t* bgr = grey ? bgrRow_.data() : dst;
  switch (model_) {
    case ColorModel::YCbCr:
      rows_->ycbcrToBgr(p[0], p[1], p[2], w, bgr);
      break;
    case ColorModel::Rgb:
      for (int x = 0; x < w; ++x) {
        bgr[3 * x] = p[2][x];
        bgr[3 * x + 1] = p[1][x];
        bgr[3 * x + 2] = p[0][x];
      }
      break;
    case ColorModel::Cmyk:
      for (int x = 0; x < w; ++x) {
        // Stored 255 means no ink, so the products give light directly: 200 with k 128 becomes
        // (25600 + 127) / 255 = 100.
        int k = p[3][x];
        bgr[3 * x] = inkToRgb(p[2][x], k);
        bgr[3 * x + 1] = inkToRgb(p[1][x], k);
        bgr[3 * x + 2] = inkToRgb(p[0][x], k);
      }
      break;
    case ColorModel::Ycck:
      for (int x = 0; x < w; ++x) {
        int y = p[0][x], cb = p[1][x], cr = p[2][x], k = p[3][x];
        // The YCC part carries 255 minus the stored C, M and Y.
        bgr[3 * x] = inkToRgb(255 - clamp255(y + YccTables.cbB[cb]), k);
        bgr[3 * x + 1] = inkToRgb(255 - clamp255(y + ((YccTables.cbG[cb] + YccTables.crG[cr]) >> 16)), k);
        bgr[3 * x + 2] = inkToRgb(255 - clamp255(y + YccTables.crR[cr]), k);
      }
      break;
    case ColorModel::Grey:
      break;
  }
  if (grey)
    for (int x = 0; x < w; ++x) dst[x] = lumaOf(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
}

void OutputStage::emitRows(int mcuRow) {
  int y0 = mcuRow * rowsPerMcuRow_;
  // The last MCU row may reach below the image: at 16 rows each and height 1000, row 62 starts at
  // 992 and emits 8.
  int y1 = std::min(y0 + rowsPerMcuRow_, outH_);
  for (int y = y0; y < y1; ++y) emitRow(y);
}

// Rows must arrive in ascending order, since each call may emit the row before it from the ring.
void OutputStage::mcuRowDecoded(int mcuRow, int16_t* const* rowCoefs) {
  const bool lumaOnly = target_.channels == 1 && model_ == ColorModel::YCbCr;
  const bool inBand = mcuRow >= bandFirst_ - 1 && mcuRow <= bandEnd_;
  for (int i = 0; i < f_->componentCount; ++i) {
    Component& c = f_->comp[i];
    const int s = c.idctSize;
    const int usedBlocksW = (c.sampleW + s - 1) / s;
    for (int by = 0; by < c.v; ++by) {
      int sampleY = (mcuRow * c.v + by) * s;
      bool usedRow = inBand && sampleY < c.sampleH && !(lumaOnly && i > 0);
      // Ring rows are a multiple of s, so a block row never wraps in the middle.
      uint8_t* dest = ring_[i].bytes.data() + (size_t)(sampleY % ring_[i].rows) * ring_[i].stride;
      int16_t* blocks = rowCoefs[i] + (size_t)by * c.blocksW * 64;
      if (usedRow) inverseDctRow(blocks, usedBlocksW, c.quant, s, dest, ring_[i].stride, kernels_);
      // Clearing also covers rows that were not transformed, so the strip is ready for reuse. With
      // dcOnly just the first coefficient of each block is reset.
      if (zeroBlocks_) {
        if (!c.dcOnly) std::memset(blocks, 0, (size_t)c.blocksW * 64 * sizeof(int16_t));
        else
          for (int bx = 0; bx < c.blocksW; ++bx) blocks[(size_t)bx * 64] = 0;
      }
    }
  }
  if (mcuRow >= 1 && mcuRow - 1 >= bandFirst_ && mcuRow - 1 < bandEnd_) emitRows(mcuRow - 1);
  // The last MCU row has no successor to wait for, so it follows its predecessor in the same call.
  if (mcuRow == f_->mcusY - 1 && mcuRow >= bandFirst_ && mcuRow < bandEnd_) emitRows(mcuRow);
}

void OutputStage::emitFromPlanes() {
  int16_t* strips[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int r = std::max(0, bandFirst_ - 1); r < std::min(f_->mcusY, bandEnd_ + 1); ++r) {
    for (int i = 0; i < f_->componentCount; ++i) {
      Component& c = f_->comp[i];
      // The strips point straight into the planes, so zeroBlocks_ would erase the stored
      // coefficients here.
      strips[i] = c.coefs.data() + (size_t)r * c.v * c.blocksW * 64;
    }
    mcuRowDecoded(r, strips);
  }
}

}  // namespace jpegdec
