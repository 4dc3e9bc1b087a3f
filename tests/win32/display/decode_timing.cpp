// Prints median and best wall-clock times of decodeJpegImage at 1/8, 1/2 and full size (or one of
// them) for a JPEG file: decode_timing FILE [RUNS [SCALE [THREADS]]] (scale 0: all three; threads 0:
// one per processor). It never judges a time. Run under Wine.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/worker_pool.h"
#include "display/jpeg_decoder.h"
#include "display/jpeg_decoder_internal.h"
#include "display/preview_bitmap.h"
#include "timing.h"

namespace {


}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: decode_timing FILE.jpg [RUNS [SCALE [THREADS]]]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const int onlyScale = argc > 3 ? std::atoi(argv[3]) : 0;  // one scale alone, for a profiler
  setWorkerThreadLimit(argc > 4 ? std::max(0, std::atoi(argv[4])) : 0);
  std::vector<double> opens;  // reading the file and its headers, as each selection does
  for (int i = 0; i < runs; ++i) {
    double start = millisecondsNow();
    JpegDecoder* opened = openJpegDecoder(argv[1]);
    opens.push_back(millisecondsNow() - start);
    closeJpegDecoder(opened);
  }
  std::sort(opens.begin(), opens.end());
  JpegDecoder* decoder = openJpegDecoder(argv[1]);
  if (!decoder) {
    std::printf("cannot open %s as a JPEG file we decode\n", argv[1]);
    return 1;
  }
  const JpegImageInfo& info = jpegImageInfo(decoder);
  std::printf("%s: %d x %d, %d components%s, %d threads, median and best of %d runs\n", argv[1], info.width,
              info.height, info.components, info.progressive ? ", progressive" : "", workerThreadCount(), runs);
  std::printf("open   (read, headers)  median %8.1f ms   best %8.1f ms\n", opens[opens.size() / 2], opens[0]);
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
      double start = millisecondsNow();
      status = decodeJpegImage(decoder, scale, target);
      times.push_back(millisecondsNow() - start);
    }
    std::sort(times.begin(), times.end());
    const char* note = status == JpegDecodeStatus::Complete ? ""
                       : status == JpegDecodeStatus::Damaged ? "  (damaged)"
                                                             : "  (failed)";
    jpegdec::ParallelCounts& counts = jpegdec::parallelCounts();
    std::printf("1/%d  %5d x %-5d  median %8.1f ms   best %8.1f ms%s  (scans in pieces %d, left to the serial decoder %d)\n",
                scale, target.width, target.height, times[times.size() / 2], times[0], note, counts.scansSplit.exchange(0),
                counts.scansLeft.exchange(0));
    std::fflush(stdout);
  }
  closeJpegDecoder(decoder);
  return 0;
}
