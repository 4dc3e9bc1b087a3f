// Reference-tool helpers and image comparison for the decoder tests.
#include "decoder_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/preview_bitmap.h"
#include "test_paths.h"

bool toolAvailable(const std::string& tool) {
#ifdef _WIN32
  (void)tool;
  return false;
#else
  return runTool("command -v " + tool);
#endif
}

bool runTool(const std::string& commandLine) {
  return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

bool readPnm(const std::string& path, RasterImage* image) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  size_t pos = 0;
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
  ++pos;
  image->channels = magic == "P6" ? 3 : 1;
  size_t size = (size_t)image->width * image->height * image->channels;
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

namespace {
JpegDecodeStatus decodeWith(JpegDecoder* d, int scale, int channels, RasterImage* image) {
  if (!d) return JpegDecodeStatus::Failed;
  const JpegImageInfo& info = jpegImageInfo(d);
  JpegPixelTarget target;
  target.width = jpegScaledSize(info.width, scale);
  target.height = jpegScaledSize(info.height, scale);
  target.channels = channels;
  int stride = bitmapStride(target.width, channels);
  target.padBytes = stride - target.width * channels;
  std::vector<unsigned char> buffer((size_t)stride * target.height, 0xA5);
  target.pixels = buffer.data();
  JpegDecodeStatus status = decodeJpegImage(d, scale, target);
  closeJpegDecoder(d);
  image->width = target.width;
  image->height = target.height;
  image->channels = channels;
  image->samples.assign((size_t)target.width * target.height * channels, 0);
  for (int y = 0; y < target.height; ++y) {
    const unsigned char* row = buffer.data() + (size_t)y * stride;
    unsigned char* out = &image->samples[(size_t)y * target.width * channels];
    for (int x = 0; x < target.width; ++x) {
      if (channels == 1) {
        out[x] = row[x];
      } else {  // BGR -> RGB
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return status;
}
}  // namespace

JpegDecodeStatus decodeToRaster(const std::string& path, int scale, int channels, RasterImage* image) {
  return decodeWith(openJpegDecoder(path.c_str()), scale, channels, image);
}

JpegDecodeStatus decodeBytesToRaster(const std::vector<unsigned char>& bytes, int scale, int channels,
                                     RasterImage* image) {
  return decodeWith(openJpegDecoderMemory(bytes.data(), bytes.size()), scale, channels, image);
}

double psnr(const RasterImage& a, const RasterImage& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.samples.empty()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    double d = (double)a.samples[i] - b.samples[i];
    sum += d * d;
  }
  if (sum == 0) return 999;
  double mse = sum / a.samples.size();
  return 10 * std::log10(255.0 * 255.0 / mse);
}
