// The pictures the decoder tests give the reference tools, PPM/PGM reading and writing, and the
// option lines they give djpeg (standard C++ only: make_reference_outputs.cpp uses them too).
#include "test_pictures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>

#include "file_bytes.h"

// This code makes the source pictures for the decoder tests, moves them in and out of binary PGM
// and PPM files, and supplies small helpers for djpeg options and the Adobe segment. A picture is
// computed from its size (and a seed for noise), written with writePnm and given to a tool; a
// tool's PNM output comes back through readPnm. All pictures are deterministic, so a rerun
// produces the same samples.
bool readPnm(const std::string& path, RasterImage* image) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  size_t pos = 0;
  // Skips blanks and # comments, then collects characters up to the next blank and leaves pos on
  // that blank. At the end of the data it returns an empty string, which the magic and 255 checks
  // refuse.
  auto token = [&]() {
    std::string t;
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
    while (pos < bytes.size() && !std::isspace(bytes[pos])) t += (char)bytes[pos++];
    return t;
  };
  std::string magic = token();
  if (magic != "P5" && magic != "P6") return false;
  image->width = std::atoi(token().c_str());
  image->height = std::atoi(token().c_str());
  if (token() != "255") return false;
  // Exactly one blank separates 255 from the samples. Skipping more would swallow samples whose
  // value happens to be that of a blank, such as 10 or 32.
  ++pos;
  image->channels = magic == "P6" ? 3 : 1;
  size_t size = (size_t)image->width * image->height * image->channels;
  // On a short file the size fields of image are already overwritten, but its samples are not.
  if (bytes.size() < pos + size) return false;
  image->samples.assign(bytes.begin() + pos, bytes.begin() + pos + size);
  return true;
}

bool writePnm(const std::string& path, const RasterImage& image) {
  std::string head = std::string(image.channels == 3 ? "P6" : "P5") + "\n" + std::to_string(image.width) + " " +
                     std::to_string(image.height) + "\n255\n";
  std::vector<unsigned char> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), image.samples.begin(), image.samples.end());
  return writeFileBytes(path, bytes);
}

RasterImage makeTestPicture(int width, int height, int channels) {
  RasterImage image{width, height, channels, std::vector<unsigned char>((size_t)width * height * channels)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &image.samples[((size_t)y * width + x) * channels];
      // The divisor is at least 1, so a picture one pixel wide or high does not divide by zero.
      int r = 255 * x / std::max(1, width - 1);
      int g = 255 * y / std::max(1, height - 1);
      int b = (x / 16 + y / 16) % 2 ? 200 : 40;           // hard-edged squares
      if (y > height / 2 && (x / 2) % 2) g = 255 - g;      // fine vertical stripes
      if (channels == 3) {
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
      } else {
        p[0] = (unsigned char)((r + g + b) / 3);
      }
    }
  }
  return image;
}


RasterImage makeNoisePicture(int width, int height, unsigned seed) {
  RasterImage image{width, height, 1, {}};
  std::mt19937 rng(seed);
  // The C++ standard fixes the output of mt19937 but not that of its distributions, so the low
  // byte is taken directly.
  for (int i = 0; i < width * height; ++i) image.samples.push_back((unsigned char)(rng() & 255));
  return image;
}

RasterImage makeTexturedPicture(int width, int height) {
  RasterImage picture = makeTestPicture(width, height, 3);
  RasterImage noise = makeNoisePicture(width, height, 7);
  // Index i / 3 gives the three samples of a pixel the same noise value. The weighted sum is at
  // most 255 * 3 + 255 = 1020, and a quarter of that is 255, so no clamping is needed.
  for (size_t i = 0; i < picture.samples.size(); ++i)
    picture.samples[i] = (unsigned char)((picture.samples[i] * 3 + noise.samples[i / 3]) / 4);
  return picture;
}

std::string djpegOptions(int scale, bool grey) {
  std::string options = scale == 1 ? "-dct int" : "-scale 1/" + std::to_string(scale);
  return grey ? options + " -grayscale" : options;
}

// The name starts after two marker and two length bytes. The transform byte follows 11 bytes
// later: 5 of name, 2 of version and twice 2 of flags. A match therefore returns at least 15,
// which leaves 0 free to mean none.
size_t adobeTransformAt(const std::vector<unsigned char>& bytes) {
  for (size_t i = 0; i + 16 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xEE && std::memcmp(&bytes[i + 4], "Adobe", 5) == 0) return i + 4 + 11;
  return 0;
}
