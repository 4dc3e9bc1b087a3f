// Preview decoder against djpeg on a 24-megapixel 4:2:0 photograph, baseline (with and without
// restart markers) and progressive, on a dense one (noise over a smooth picture at quality 92,
// some 13 MB), on a 5640 x 3172 4:2:2 one at quality 100 (some 18 MB, as cameras write them) and
// on the corpus's camera photograph, at 1/8, 1/2 and full size: the median of
// several runs of each, with the SSE2 and the AVX2 kernels, and our time over djpeg's. Serially,
// times are CPU time (user + system) of each side, so that a busy machine does not skew the
// ratio; ours is measured decoding into a ready buffer, the ratio's basis, and into a freshly
// allocated one (with its ratio, automatic kernels). Then our wall-clock time with 1, 2, 4 and 8
// threads over djpeg's wall-clock time, each output checked to be the serial one byte for byte.
// The test images are made here from a corpus photograph (ImageMagick and cjpeg).
// bench_decoder RUNS threads: the thread table alone; bench_decoder RUNS only NAME: the serial
// table for the files whose name holds NAME (iphone: the camera photograph), nothing else made.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "display/decoder_kernels.h"
#include "display/jpeg_decoder.h"
#include "display/preview_bitmap.h"
#include "timing.h"

namespace {

extern "C" char** environ;

double seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double ownCpu() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double childrenCpu() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double wallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// One decode of ours into `pixels`, or into a freshly allocated buffer when `pixels` is null.
// Returns the CPU time, or -1 when the decode did not complete.
double decodeOnce(const std::string& path, int scale, unsigned char* pixels, bool wall = false) {
  double t0 = wall ? wallNow() : ownCpu();
  JpegDecoder* d = openJpegDecoder(path.c_str());
  if (!d) return -1;
  const JpegImageInfo& info = jpegImageInfo(d);
  JpegPixelTarget target;
  target.width = jpegScaledSize(info.width, scale);
  target.height = jpegScaledSize(info.height, scale);
  target.channels = 3;
  int stride = bitmapStride(target.width, 3);
  target.padBytes = stride - 3 * target.width;
  unsigned char* fresh = pixels ? nullptr : (unsigned char*)std::malloc((size_t)stride * target.height);
  target.pixels = pixels ? pixels : fresh;
  JpegDecodeStatus status = target.pixels ? decodeJpegImage(d, scale, target) : JpegDecodeStatus::Failed;
  closeJpegDecoder(d);
  std::free(fresh);
  double t = (wall ? wallNow() : ownCpu()) - t0;
  return status == JpegDecodeStatus::Complete ? t : -1;
}

// Bytes of the BGR target of `path` at 1/scale (0 when it does not open).
size_t targetBytes(const std::string& path, int scale) {
  JpegDecoder* d = openJpegDecoder(path.c_str());
  if (!d) return 0;
  const JpegImageInfo& info = jpegImageInfo(d);
  size_t bytes = (size_t)bitmapStride(jpegScaledSize(info.width, scale), 3) * jpegScaledSize(info.height, scale);
  closeJpegDecoder(d);
  return bytes;
}

// Our side is timed into a ready buffer, the decoder's own cost: on a fresh one each first touch
// of a page is a page fault (some 18000 for a full-size 24-megapixel bitmap), which djpeg,
// writing rows through one small buffer, never pays.

// djpeg's side: the whole program, output to /dev/null (its PPM writing is a plain copy).
double timeDjpeg(const std::string& path, int scale, bool wall = false) {
  std::vector<std::string> args = {"djpeg", "-dct", "int"};
  if (scale > 1) {
    args.push_back("-scale");
    args.push_back("1/" + std::to_string(scale));
  }
  args.insert(args.end(), {"-outfile", "/dev/null", path});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  double t0 = wall ? wallNow() : childrenCpu();
  pid_t pid;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (wall ? wallNow() : childrenCpu()) - t0;
}

// Wall-clock medians with 1, 2, 4 and 8 threads against djpeg's, each output compared with the
// serial one.
void threadTable(const std::string* files, int runs) {
  const int counts[4] = {1, 2, 4, 8};
  std::printf("\n%-28s %5s %8s %8s %8s %8s %8s   (median wall ms of %d runs; ratio to djpeg below)\n", "file",
              "scale", "djpeg", "1 thr", "2 thr", "4 thr", "8 thr", runs);
  for (int f = 0; f < 3; ++f) {
    const std::string& file = files[f];
    for (int scale : {8, 2, 1}) {
      std::vector<unsigned char> serial(targetBytes(file, scale), 0), ready(serial.size(), 0);
      setWorkerThreadLimit(1);
      decodeOnce(file, scale, serial.data(), true);
      double times[4];
      bool same = true;
      std::vector<double> theirs;
      for (int i = 0; i < runs; ++i) theirs.push_back(timeDjpeg(file, scale, true));
      for (int t = 0; t < 4; ++t) {
        setWorkerThreadLimit(counts[t]);
        std::vector<double> ours;
        for (int i = 0; i < runs; ++i) ours.push_back(decodeOnce(file, scale, ready.data(), true));
        times[t] = median(ours);
        if (ready != serial) same = false;
      }
      double d = median(theirs);
      std::string name = file.substr(file.rfind('/') + 1);
      std::printf("%-28s   1/%d %8.1f %8.1f %8.1f %8.1f %8.1f%s\n", name.c_str(), scale, d * 1000, times[0] * 1000,
                  times[1] * 1000, times[2] * 1000, times[3] * 1000, same ? "" : "   OUTPUTS DIFFER");
      std::printf("%-28s %5s %8s %8.2f %8.2f %8.2f %8.2f\n", "", "", "ratio", times[0] / d, times[1] / d,
                  times[2] / d, times[3] / d);
      std::fflush(stdout);
    }
  }
  setWorkerThreadLimit(0);
}

std::string findSource() {
  const char* env = std::getenv("QM_CORPUS_DIR");
  std::vector<std::string> dirs;
  if (env) dirs.push_back(env);
  dirs.push_back(QM_DEFAULT_CORPUS);
  for (const std::string& d : dirs) {
    std::string p = d + "/hdr/iphone_hdr_NO.jpg";
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return p;
  }
  return "";
}

// Photographs made from the source picture: turned by ImageMagick (convert's options), then
// compressed by cjpeg once per output (its options and file).
struct Making {
  const char* what;
  const char* convertOptions;
  std::vector<std::pair<std::string, std::string>> outputs;
};

// Makes the photographs of `m` unless they all exist; false when a tool fails.
bool makePhotographs(const Making& m, const std::string& source, const std::string& ppm) {
  struct stat st;
  bool all = true;
  for (const auto& out : m.outputs) all = all && stat(out.second.c_str(), &st) == 0;
  if (all) return true;
  std::printf("making %s...\n", m.what);
  bool ok = run("convert '" + source + "' " + m.convertOptions + " '" + ppm + "'");
  for (const auto& out : m.outputs) ok = ok && run("cjpeg " + out.first + " -outfile '" + out.second + "' '" + ppm + "'");
  std::remove(ppm.c_str());
  if (!ok) std::printf("bench_decoder: could not make %s\n", m.what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (!run("command -v djpeg >/dev/null && command -v cjpeg >/dev/null && command -v convert >/dev/null")) {
    std::printf("bench_decoder: djpeg, cjpeg and ImageMagick's convert are needed\n");
    return 0;
  }
  std::string source = findSource();
  if (source.empty()) {
    std::printf("bench_decoder: photo corpus not found (set QM_CORPUS_DIR)\n");
    return 0;
  }
  std::string dir = QM_BENCH_PHOTOS;
  run("mkdir -p '" + dir + "'");
  std::string files[6] = {dir + "/24mp_420.jpg", dir + "/24mp_420_restarts.jpg", dir + "/24mp_420_progressive.jpg",
                          dir + "/24mp_420_dense.jpg", dir + "/18mp_422_q100.jpg", source};
  struct stat st;
  const Making makings[3] = {
      {"the 6000 x 4000 test photographs", "-resize 6000x4000! -attenuate 0.3 +noise Gaussian",
       {{"-quality 90 -sample 2x2", files[0]},
        {"-quality 90 -sample 2x2 -restart 1", files[1]},
        {"-quality 90 -sample 2x2 -progressive", files[2]}}},
      {"the dense 6000 x 4000 test photograph", "-resize 6000x4000! -blur 0x2 -attenuate 1.0 +noise Gaussian",
       {{"-quality 92 -sample 2x2", files[3]}}},
      {"the 5640 x 3172 4:2:2 test photograph", "-resize 5640x3172! -attenuate 0.2 +noise Gaussian",
       {{"-quality 100 -sample 2x1", files[4]}}}};
  const bool threadsOnly = argc > 2 && std::string(argv[2]) == "threads";  // bench_decoder RUNS threads
  const std::string only = argc > 3 && std::string(argv[2]) == "only" ? argv[3] : "";
  auto wanted = [&](const std::string& file) { return file.find(only, file.rfind('/')) != std::string::npos; };
  for (const Making& m : makings) {
    bool needed = false;
    for (const auto& out : m.outputs) needed = needed || wanted(out.second);
    if (needed && !makePhotographs(m, source, dir + "/big.ppm")) return 1;
  }
  const bool avx2 = processorHasAvx2();
  std::printf("%-28s %5s %8s %8s %8s %7s %7s %14s   (median CPU ms of %d runs, serial%s)\n", "file", "scale", "SSE2",
              "AVX2", "djpeg", "SSE2/dj", "AVX2/dj", "fresh buffer", runs, avx2 ? "" : "; no AVX2 here");
  setWorkerThreadLimit(1);
  for (const std::string& file : files) {
    if (threadsOnly) break;
    if (!wanted(file)) continue;
    stat(file.c_str(), &st);
    std::string name = file.substr(file.rfind('/') + 1) + " (" + std::to_string((st.st_size + 500000) / 1000000) + " MB)";
    for (int scale : {8, 2, 1}) {
      // The target's rows, touched once before timing.
      std::vector<unsigned char> ready(targetBytes(file, scale), 0);
      std::vector<double> sse2, wide, fresh, theirs;
      for (int i = 0; i < runs; ++i) {
        setDecoderKernels(DecoderKernels::Sse2);
        sse2.push_back(decodeOnce(file, scale, ready.data()));
        setDecoderKernels(DecoderKernels::Automatic);
        if (avx2) wide.push_back(decodeOnce(file, scale, ready.data()));
        fresh.push_back(decodeOnce(file, scale, nullptr));
        theirs.push_back(timeDjpeg(file, scale));
      }
      double a = median(sse2), w = avx2 ? median(wide) : a, f = median(fresh), b = median(theirs);
      if (a < 0 || w < 0 || f < 0 || b < 0) {
        std::printf("%-28s   1/%d  decode failed\n", name.c_str(), scale);
        continue;
      }
      std::printf("%-28s   1/%d %8.1f %8.1f %8.1f %7.2f %7.2f %7.1f (%4.2f)\n", name.c_str(), scale, a * 1000,
                  w * 1000, b * 1000, a / b, w / b, f * 1000, f / b);
      std::fflush(stdout);
    }
  }
  if (only.empty()) threadTable(files, runs);
  return 0;
}
