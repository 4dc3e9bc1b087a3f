// Prints median and best wall-clock times of decodeJpegImage at 1/8, 1/2 and full size (or one of
// them) for a JPEG file: decode_timing FILE [RUNS [SCALE]]. It never judges a time. Run under Wine.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "milliseconds.h"
#include "display/jpeg_decoder.h"
#include "display/preview_bitmap.h"

namespace {

double now() { return millisecondsNow(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: decode_timing FILE.jpg [RUNS [SCALE]]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const int onlyScale = argc > 3 ? std::atoi(argv[3]) : 0;  // one scale alone, for a profiler
  JpegDecoder* decoder = openJpegDecoder(argv[1]);
  if (!decoder) {
    std::printf("cannot open %s as a JPEG file we decode\n", argv[1]);
    return 1;
  }
  const JpegImageInfo& info = jpegImageInfo(decoder);
  std::printf("%s: %d x %d, %d components%s, median and best of %d runs\n", argv[1], info.width, info.height,
              info.components, info.progressive ? ", progressive" : "", runs);
  for (int scale : {8, 2, 1}) {
    if (onlyScale && scale != onlyScale) continue;
    JpegPixelTarget target;
    target.width = jpegScaledSize(info.width, scale);
    target.height = jpegScaledSize(info.height, scale);
    target.channels = 3;
    const int stride = bitmapStride(target.width, 3);
    target.padBytes = stride - 3 * target.width;
    // A buffer touched once before timing, so that page faults stay out of the figures.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * target.height, 0);
    target.pixels = pixels.data();
    std::vector<double> times;
    JpegDecodeStatus status = JpegDecodeStatus::Complete;
    for (int i = 0; i < runs; ++i) {
      double start = now();
      status = decodeJpegImage(decoder, scale, target);
      times.push_back(now() - start);
    }
    std::sort(times.begin(), times.end());
    const char* note = status == JpegDecodeStatus::Complete ? ""
                       : status == JpegDecodeStatus::Damaged ? "  (damaged)"
                                                             : "  (failed)";
    std::printf("1/%d  %5d x %-5d  median %8.1f ms   best %8.1f ms%s\n", scale, target.width, target.height,
                times[times.size() / 2], times[0], note);
    std::fflush(stdout);
  }
  closeJpegDecoder(decoder);
  return 0;
}
