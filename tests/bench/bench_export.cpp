// Benchmark: the metadata export of 5,000 files (the photo corpus repeated) in the three formats
// against `exiftool -csv` over the same files in the same run, and the export of 1,000 against
// 10,000 files to show that the time grows linearly. Usage: bench_export [CORPUS_DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/metadata_export.h"
#include "bench_corpus.h"
#include "jpeg/jpeg_file.h"

namespace fs = std::filesystem;

namespace {
// Builds temporary folders of hard-linked or copied photographs, times exports of them inside this
// process and prints times and ratios. main makes two folders: one of 10,000 files for the growth
// comparison and one of 5,000 that both the exports and exiftool read. timeExport begins an
// export, adds the files and finishes it, in that order, and keeps the fastest run. All output
// lies under one root folder, which is removed at the end.
double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The best of `runs` exports of the first `count` files to output.
double timeExport(const std::vector<std::string>& files, size_t count, const std::string& output, int runs) {
  // Larger than any real run, so the first finished run replaces it. The minimum is kept because
  // other load on the machine can only make a run slower.
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto started = std::chrono::steady_clock::now();
    MetadataExport run;
    if (!BeginMetadataExport(&run, output.c_str(), CodePageWestern)) return -1;
    for (size_t i = 0; i < count; ++i) AddMetadataExportFile(&run, files[i].c_str());
    if (!FinishMetadataExport(&run, true)) return -1;
    best = std::min(best, seconds(std::chrono::steady_clock::now() - started));
  }
  return best;
}

// Links (or copies) the originals into folder until it holds `count` files.
std::vector<std::string> makeFolder(const fs::path& folder, const std::vector<fs::path>& originals, size_t count) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::create_directories(folder);
  for (size_t i = 0; i < count; ++i) {
    fs::path target = folder / (std::to_string(i) + ".jpg");
    // The modulo walks the originals in turn: with 3 of them, file 4 links to original 1.
    // originals must not be empty here; main returns before this call when it is.
    fs::create_hard_link(originals[i % originals.size()], target, ec);
    // Hard links fail across file systems, and the temporary folder may be on another one than the
    // corpus.
    if (ec) fs::copy_file(originals[i % originals.size()], target, ec);
    files.push_back(target.string());
  }
  return files;
}
}  // namespace

int main(int argc, char** argv) {
  fs::path corpus = argc > 1 ? fs::path(argv[1]) : benchCorpusFolder();
  std::vector<fs::path> originals = benchCorpusPhotos(corpus);
  std::error_code ec;
  if (originals.empty()) {
    std::fprintf(stderr, "bench_export: no JPEG files in %s\n", corpus.string().c_str());
    return 1;
  }
  fs::path root = fs::temp_directory_path() / ("qm_bench_export_" + std::to_string(getpid()));
  std::vector<std::string> files = makeFolder(root / "photos", originals, 10000);
  std::vector<std::string> five(files.begin(), files.begin() + 5000);
  fs::path five000 = root / "five";
  // exiftool is given a folder, not a list, so these 5,000 files need a folder of their own.
  std::vector<std::string> fiveFiles = makeFolder(five000, originals, 5000);

  std::printf("bench_export: %zu corpus photographs repeated\n", originals.size());
  // The three calls differ only in the output name, so its extension selects the format.
  double text = timeExport(fiveFiles, 5000, (root / "list.txt").string(), 3);
  double page = timeExport(fiveFiles, 5000, (root / "list.htm").string(), 3);
  double script = timeExport(fiveFiles, 5000, (root / "list.sql").string(), 3);
  std::printf("  export of 5,000 files: text %.3f s, XHTML %.3f s, SQL %.3f s\n", text, page, script);
  if (std::system("command -v exiftool >/dev/null 2>&1") == 0) {
    std::string command = "exiftool -q -csv " + five000.string() + " > " + (root / "exiftool.csv").string() + " 2>/dev/null";
    auto started = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double reference = seconds(std::chrono::steady_clock::now() - started);
    if (status == -1) {
      std::printf("  exiftool -csv could not be run\n");
    } else {
      std::printf("  exiftool -csv over the same 5,000 files: %.3f s\n", reference);
      std::printf("  ratio exiftool / ours: text %.1fx, XHTML %.1fx, SQL %.1fx (goal: at least 30x)\n",
                  reference / text, reference / page, reference / script);
    }
  } else {
    std::printf("  exiftool not installed: no reference time\n");
  }
  // Linear growth gives a ratio near 10: 0.10 s and 1.05 s print 10.5x, within the goal.
  double small = timeExport(files, 1000, (root / "small.sql").string(), 5);
  double large = timeExport(files, 10000, (root / "large.sql").string(), 3);
  std::printf("  SQL export of 1,000 files %.3f s, of 10,000 files %.3f s: 10x the files take %.1fx the time "
              "(goal: at most 12x)\n", small, large, large / small);
  // Removing a hard link leaves the corpus file itself in place.
  fs::remove_all(root, ec);
  return 0;
}
