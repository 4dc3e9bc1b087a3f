// The decoder's output stage: inverse DCT of each MCU row into sample rings, upsampling of
// subsampled components, colour conversion into the caller's BGR or grey rows.
#pragma once
#include <vector>

#include "display/jpeg_decoder_internal.h"
#include "display/jpeg_rows.h"

namespace jpegdec {

class OutputStage : public McuRowSink {
 public:
  // Sizes everything for 1/scale output into `target`, with the kernels decoderKernelsInUse()
  // names; false when memory runs out.
  bool init(Frame* frame, int scale, const JpegPixelTarget& target, bool zeroBlocksAfterUse);
  // Inverse DCT of MCU row `mcuRow` (blocks as the scan decoder lays them out), then the
  // output rows that have all their context.
  void mcuRowDecoded(int mcuRow, int16_t* const* rowCoefs) override;
  // For multi-scan files: every MCU row of the band from the coefficient planes.
  void emitFromPlanes();
  // Limits the output to the rows of MCU rows [firstRow, endRow): of the rows handed in, only
  // those and the one on each side (their upsampling context) go through the inverse DCT. The
  // rows of different bands can then be made by different threads, each with its own stage.
  void setBand(int firstRow, int endRow);

 private:
  struct Upsampler {
    int hFactor = 1, vFactor = 1;  // 2 = triangle filter in that direction, else see colMap
    bool fancy = false;
    std::vector<int> colMap;       // output column -> sample column (nearest)
  };
  struct Ring {                 // sample rows of one component, addressed by row modulo rows
    int stride = 0;             // bytes per sample row
    int rows = 0;               // three MCU rows of samples
    std::vector<uint8_t> bytes;
  };
  const uint8_t* sampleRow(int c, int y) const;
  const uint8_t* upsampledRow(int c, int outY);
  void emitRows(int mcuRow);
  void emitRow(int outY);

  Frame* f_ = nullptr;
  JpegPixelTarget target_;
  ColorModel model_ = ColorModel::YCbCr;
  int lumaSize_ = 8;  // inverse DCT size of a full-resolution component
  int outW_ = 0, outH_ = 0;
  int rowsPerMcuRow_ = 0;
  bool zeroBlocks_ = false;
  DecoderKernels kernels_ = DecoderKernels::Sse2;
  const RowKernels* rows_ = nullptr;
  int bandFirst_ = 0, bandEnd_ = 0;  // MCU rows whose output rows this stage makes
  Ring ring_[4];
  Upsampler up_[4];
  std::vector<uint8_t> rowBuf_[4];
  std::vector<uint8_t> bgrRow_;  // colour row before a reduction to grey
};

}  // namespace jpegdec
