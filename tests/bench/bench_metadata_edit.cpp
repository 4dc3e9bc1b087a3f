// Benchmark: quillmark-cli's metadata changes beside the tools people use for them, in one run:
// exif shift against exiftool -AllDates+=, exif strip-gps against exiftool -gps:all=, and
// transform auto against jpegtran's rotation followed by exiftool's orientation fix (and against
// jpegtran alone, the floor), on a small camera file and a 24-megapixel photograph, each a fresh
// copy before every run. Prints the median wall time of each and the ratios.
// Usage: bench_metadata_edit [RUNS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_process.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A photograph with everything the three operations change: orientation 6, the three dates, a
// position in EXIF and XMP, and a thumbnail.
bool prepare(const fs::path& from, const fs::path& to, const fs::path& folder) {
  const std::string thumb = (folder / "bench_thumbnail.jpg").string();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return run("convert '" + from.string() + "' -resize 160x120! -quality 80 '" + thumb + "'") &&
         run("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' -Orientation#=6 "
             "-AllDates='2011:03:04 05:06:07' -GPSLatitude=46.05 -GPSLatitudeRef=N -GPSLongitude=14.5 "
             "-GPSLongitudeRef=E -XMP-exif:GPSLatitude=46.05N '" + to.string() + "'");
}

// The median time of `steps` (their times added) over `runs` runs, each on a fresh copy of source.
double measure(const fs::path& source, const fs::path& work, int runs,
               const std::vector<std::vector<std::string>>& steps) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    fs::copy_file(source, work, fs::copy_options::overwrite_existing);
    double total = 0;
    for (const std::vector<std::string>& step : steps) {
      const double t = timeProgram(step);
      if (t < 0) return -1;
      total += t;
    }
    times.push_back(total);
  }
  return median(times);
}

void report(const char* what, double ours, double theirs, const char* reference) {
  std::printf("  %-34s quillmark-cli %8.1f ms   %-28s %8.1f ms   ratio %.2f\n", what, ours * 1000, reference,
              theirs * 1000, ours > 0 ? theirs / ours : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path photos = QM_BENCH_PHOTOS;
  fs::create_directories(photos);
  const fs::path large = photos / "24mp_420.jpg";  // the photograph the other benchmarks make
  if (!fs::exists(large) && !run("convert -seed 5 -size 1500x1000 plasma: -resize 6000x4000! -sampling-factor 2x2 "
                                 "-quality 90 '" + large.string() + "'")) {
    std::printf("bench_metadata_edit: no 24-megapixel photograph (ImageMagick's convert is needed)\n");
    return 1;
  }
  const fs::path small = benchCorpusFolder() / "Canon_40D.jpg";
  const std::string cli = QM_CLI;
  std::printf("bench_metadata_edit: median of %d runs, each on a fresh copy (ratio: the reference's time over ours)\n", runs);
  for (const fs::path& original : {small, large}) {
    if (!fs::exists(original)) continue;
    const fs::path source = photos / ("edit_" + original.filename().string()), work = photos / "edit_work.jpg";
    const std::string w = work.string(), turned = (photos / "edit_turned.jpg").string();
    if (!prepare(original, source, photos)) {
      std::printf("bench_metadata_edit: could not prepare %s (convert and exiftool are needed)\n", original.c_str());
      return 1;
    }
    std::printf("%s (%ju bytes)\n", original.filename().c_str(), fs::file_size(source));
    report("capture dates shifted by an hour", measure(source, work, runs, {{cli, "exif", "shift", "+1:00", w}}),
           measure(source, work, runs, {{"exiftool", "-q", "-overwrite_original", "-AllDates+=1", w}}),
           "exiftool -AllDates+=1");
    report("location removed", measure(source, work, runs, {{cli, "exif", "strip-gps", w}}),
           measure(source, work, runs, {{"exiftool", "-q", "-overwrite_original", "-gps:all=", "-xmp-exif:gps*=", w}}),
           "exiftool -gps:all=");
    const double upright = measure(source, work, runs, {{cli, "transform", "auto", "--in-place", w}});
    const std::vector<std::string> rotate = {"jpegtran", "-rotate", "90", "-trim", "-copy", "all", "-outfile", turned, w};
    report("turned upright", upright,
           measure(source, work, runs, {rotate, {"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=1", turned}}),
           "jpegtran, then exiftool");
    report("turned upright", upright, measure(source, work, runs, {rotate}), "jpegtran alone");
    fs::remove(source), fs::remove(work), fs::remove(turned);
  }
  return 0;
}
