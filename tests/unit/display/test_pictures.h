// The pictures the decoder tests give the reference tools, PPM/PGM files, and the option lines
// they give djpeg. Standard C++ only: the build's make_reference_outputs program uses them too.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Pixels as the reference tools write them: RGB or grey, rows without padding.
struct RasterImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> samples;
};

bool readPnm(const std::string& path, RasterImage* image);
bool writePnm(const std::string& path, const RasterImage& image);

// A photograph-like test picture: smooth gradients, a few hard edges and fine stripes.
RasterImage makeTestPicture(int width, int height, int channels);
// Grey noise, the same for the same seed on every platform.
RasterImage makeNoisePicture(int width, int height, unsigned seed);
// The colour test picture with noise mixed in, so that its scan has some length.
RasterImage makeTexturedPicture(int width, int height);

// The files of the parallel decoding tests: the textured picture at this size, coded by cjpeg so.
enum : int { ParallelPictureWidth = 320, ParallelPictureHeight = 240 };
inline constexpr const char* ParallelCjpegOptions[] = {
    "-sample 2x2", "-sample 2x1 -optimize", "-sample 1x1 -quality 97", "-sample 2x2 -restart 1",
    "-sample 2x2 -restart 5B", "-grayscale", "-progressive -sample 2x2"};

// The synthetic files of the accuracy test: each test picture and how it is coded.
struct SyntheticFixture {
  const char* name;
  int width, height;
  int channels;        // of the source picture
  const char* cjpeg;   // cjpeg options, or nullptr for the ImageMagick line below
  const char* magick;  // convert options
};

inline constexpr SyntheticFixture SyntheticFixtures[] = {
    {"baseline 4:2:0, odd size", 97, 61, 3, "-sample 2x2", nullptr},
    {"baseline 4:4:4", 64, 48, 3, "-sample 1x1", nullptr},
    {"baseline 4:2:2", 99, 40, 3, "-sample 2x1", nullptr},
    {"baseline 4:4:0", 40, 99, 3, "-sample 1x2", nullptr},
    {"baseline 4:1:1", 131, 33, 3, "-sample 4x1", nullptr},
    {"one pixel", 1, 1, 3, "-sample 2x2", nullptr},
    {"narrow and tall", 3, 77, 3, "-sample 2x2", nullptr},
    {"progressive 4:2:0", 123, 85, 3, "-progressive -sample 2x2", nullptr},
    {"progressive 4:2:2 with restarts", 90, 70, 3, "-progressive -sample 2x1 -restart 2B", nullptr},
    {"restart every 3 MCUs", 150, 64, 3, "-restart 3B -sample 2x2", nullptr},
    {"restart every MCU row", 150, 64, 3, "-restart 1 -sample 2x1", nullptr},
    {"grey", 75, 53, 1, "-grayscale", nullptr},
    {"grey progressive with restarts", 75, 53, 1, "-grayscale -progressive -restart 1B", nullptr},
    {"optimised Huffman tables", 80, 80, 3, "-optimize -sample 2x2", nullptr},
    {"RGB without colour transform", 50, 30, 3, "-rgb", nullptr},
    {"16-bit quantization tables", 64, 64, 3, "-quality 3", nullptr},
    {"quality 100", 64, 64, 3, "-quality 100 -sample 1x1", nullptr},
    {"one scan per component", 70, 50, 3, "-sample 2x2 -scans SCANFILE", nullptr},
    {"ImageMagick 4:2:0", 101, 67, 3, nullptr, "-quality 85 -sampling-factor 2x2"},
};

// djpeg's options for a decode at 1/scale ("-dct int" at full size), as grey when asked.
std::string djpegOptions(int scale, bool grey);
// Offset of the transform byte of the file's Adobe segment; 0 when it has none.
size_t adobeTransformAt(const std::vector<unsigned char>& bytes);
