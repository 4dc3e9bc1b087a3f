// Helpers for the decoder tests: the test pictures and the reference tools (djpeg, cjpeg,
// ImageMagick) on files in a scratch folder, our decode into plain RGB or grey, and PSNR.
#pragma once
#include <string>
#include <vector>

#include "display/jpeg_decoder.h"
#include "reference_tools.h"
#include "test_pictures.h"

// Decodes with our decoder at 1/scale into RGB (channels 3) or grey rows without padding.
JpegDecodeStatus decodeToRaster(const std::string& path, int scale, int channels, RasterImage* image);
JpegDecodeStatus decodeBytesToRaster(const std::vector<unsigned char>& bytes, int scale, int channels,
                                     RasterImage* image);

// Peak signal-to-noise ratio in dB over all samples (999 when identical); -1 when the sizes differ.
double psnr(const RasterImage& a, const RasterImage& b);
