// Helpers for the decoder tests: the reference tools (djpeg, cjpeg, ImageMagick) run on files in
// a scratch folder, PPM/PGM reading, our decode into plain RGB or grey, and PSNR.
#pragma once
#include <string>
#include <vector>

#include "display/jpeg_decoder.h"

// Pixels as the reference tools write them: RGB or grey, rows without padding.
struct RasterImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> samples;
};

// True when `tool` can be run here (the reference tools are Linux programs: never under Wine).
bool toolAvailable(const std::string& tool);
// Runs a shell command line; true on exit status 0. Output goes to /dev/null.
bool runTool(const std::string& commandLine);
// Single-quotes a path for the shell.
std::string shellQuoted(const std::string& path);

bool readPnm(const std::string& path, RasterImage* image);
bool writePnm(const std::string& path, const RasterImage& image);

// A photograph-like test picture: smooth gradients, a few hard edges and fine stripes.
RasterImage makeTestPicture(int width, int height, int channels);

// Decodes with our decoder at 1/scale into RGB (channels 3) or grey rows without padding.
JpegDecodeStatus decodeToRaster(const std::string& path, int scale, int channels, RasterImage* image);
JpegDecodeStatus decodeBytesToRaster(const std::vector<unsigned char>& bytes, int scale, int channels,
                                     RasterImage* image);

// Peak signal-to-noise ratio in dB over all samples (999 when identical); -1 when the sizes differ.
double psnr(const RasterImage& a, const RasterImage& b);
