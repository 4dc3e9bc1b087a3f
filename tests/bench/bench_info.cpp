// Benchmark: `quillmark-cli info` and `quillmark-cli export` over a folder of small camera files
// (the corpus repeated) and a folder of 24-megapixel photographs, beside `cat` of the same files
// (the floor: reading them once) and exiftool, all in one run. Prints the median wall time of
// several runs of each and the ratios. Usage: bench_info [RUNS] [SMALL_COPIES] [LARGE_COPIES]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "bench_process.h"
#include "jpeg/jpeg_file.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

// One process for all files (prefix + files), or one per file with `each`.
double timeOverFiles(const std::vector<std::string>& prefix, const std::vector<std::string>& files, bool each) {
  // The whole list goes on one command line, so program start-up is paid once however many files
  // there are. A list too long for the system's argument limit makes the spawn fail, and the
  // result is then -1.
  if (!each) {
    std::vector<std::string> args = prefix;
    args.insert(args.end(), files.begin(), files.end());
    return timeProgram(args);
  }
  double total = 0;
  for (const std::string& f : files) {
    std::vector<std::string> args = prefix;
    args.push_back(f);
    double t = timeProgram(args);
    // One start that fails makes the whole result -1; adding that -1 to the sum would give a
    // plausible but wrong time.
    if (t < 0) return -1;
    total += t;
  }
  return total;
}

// The export in this process: every target read where its row is added, or read ahead.
double timeExport(const std::string& output, const std::vector<std::string>& files, bool ahead) {
  // The clock covers opening and finishing the output as well as the rows, as the timing of the
  // command line's export does.
  double started = secondsNow();
  MetadataExport run;
  if (!BeginMetadataExport(&run, output.c_str(), CodePageWestern)) return -1;
  // These pointers borrow the strings in files, which must stay unchanged until the export is
  // finished.
  std::vector<const char*> paths;
  for (const std::string& f : files) paths.push_back(f.c_str());
  // Reading ahead is given the same paths in the same order as the loop that adds the rows, so the
  // two modes differ in this call alone.
  if (ahead) ReadMetadataExportAhead(&run, paths.data(), static_cast<int>(paths.size()));
  for (const char* p : paths) AddMetadataExportFile(&run, p);
  FinishMetadataExport(&run, true);
  return secondsNow() - started;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Fills folder with `copies` real copies of each source (not links: each file has its own pages).
std::vector<std::string> makeFolder(const fs::path& folder, const std::vector<fs::path>& sources, int copies) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  std::vector<std::string> files;
  for (int c = 0; c < copies; ++c) {
    for (size_t i = 0; i < sources.size(); ++i) {
      // Copy number and source index keep targets apart even when two sources share a file name:
      // the third source, a.jpg, becomes 1_2_a.jpg in the second copy.
      fs::path target = folder / (std::to_string(c) + "_" + std::to_string(i) + "_" + sources[i].filename().string());
      fs::copy_file(sources[i], target, fs::copy_options::overwrite_existing, ec);
      // A copy that failed is left out, so no contender is handed a path that was not written.
      if (!ec) files.push_back(target.string());
    }
  }
  // The order is that of text, so 10_0_ comes before 2_0_; all contenders get this same list.
  std::sort(files.begin(), files.end());
  return files;
}

uintmax_t totalBytes(const std::vector<std::string>& files) {
  uintmax_t total = 0;
  std::error_code ec;
  for (const std::string& f : files) total += fs::file_size(f, ec);
  return total;
}

// Every round runs the contenders one after another, so a slow spell of the machine touches them
// all rather than one. The exports write to fixed names in scratch, which must exist.
void measure(const char* title, const std::vector<std::string>& files, int runs, bool perFile, bool exiftool,
             const std::string& scratch) {
  std::printf("\n%s: %zu files, %.1f MB\n", title, files.size(), totalBytes(files) / 1e6);
  timeOverFiles({"cat"}, files, false);  // warm the page cache
  std::vector<double> cat, info, infoEach, catEach, serial, ahead, cli, exif;
  for (int r = 0; r < runs; ++r) {
    cat.push_back(timeOverFiles({"cat"}, files, false));
    info.push_back(timeOverFiles({QM_CLI, "info", "--xmp"}, files, false));
    // From the second round on cli.txt is left over from the round before, hence --force.
    cli.push_back(timeOverFiles({QM_CLI, "export", "--force", scratch + "/cli.txt"}, files, false));
    serial.push_back(timeExport(scratch + "/serial.txt", files, false));
    ahead.push_back(timeExport(scratch + "/ahead.txt", files, true));
    // These runs start two processes per file in a round, so they stop after three rounds, or
    // sooner when runs is smaller.
    if (perFile && r < 3) {
      infoEach.push_back(timeOverFiles({QM_CLI, "info", "--xmp"}, files, true));
      catEach.push_back(timeOverFiles({"cat"}, files, true));
    }
    if (exiftool && r < 3) exif.push_back(timeOverFiles({"exiftool", "-n", "-s", "-q"}, files, false));
  }
  // The initializers must follow the order of the fields: all are double, so a swap would compile
  // and mislabel the figures. The per-file medians are read only under perFile.
  struct {
    double cat, info, cliExport, exportSerial, exportAhead, infoEach, catEach, exiftool;
  } m = {median(cat), median(info), median(cli), median(serial), median(ahead), median(infoEach), median(catEach),
         median(exif)};
  std::printf("  %-44s %9.1f ms\n", "cat FILES (the floor)", m.cat * 1000);
  std::printf("  %-44s %9.1f ms   %.2fx the floor (goal at most 1.5x)\n", "quillmark-cli info --xmp FILES", m.info * 1000,
              m.info / m.cat);
  std::printf("  %-44s %9.1f ms   %.2fx the floor\n", "quillmark-cli export OUT.txt FILES", m.cliExport * 1000,
              m.cliExport / m.cat);
  std::printf("  %-44s %9.1f ms   %.2fx the floor\n", "export in process, each file read in turn", m.exportSerial * 1000,
              m.exportSerial / m.cat);
  // The last ratio is turned round, time in turn over time read ahead: 90 ms against 30 ms prints
  // 3.00x, and below 1 reading ahead lost.
  std::printf("  %-44s %9.1f ms   %.2fx the floor, %.2fx faster than in turn\n", "export in process, read ahead",
              m.exportAhead * 1000, m.exportAhead / m.cat, m.exportSerial / m.exportAhead);
  if (perFile) {
    std::printf("  %-44s %9.1f ms\n", "cat FILE, one process per file", m.catEach * 1000);
    std::printf("  %-44s %9.1f ms   %.2fx cat per file\n", "quillmark-cli info --xmp FILE, one per file",
                m.infoEach * 1000, m.infoEach / m.catEach);
  }
  if (exiftool) {
    // When exiftool cannot start, each sample is -1 and so is their median.
    if (m.exiftool < 0) std::printf("  exiftool not installed: no comparison\n");
    else
      std::printf("  %-44s %9.1f ms   info is %.0fx faster (goal at least 100x on the small files)\n",
                  "exiftool -n -s -q FILES", m.exiftool * 1000, m.exiftool / m.info);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1; the default of 7 applies only when
  // the argument is absent.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  int smallCopies = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
  int largeCopies = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
  fs::path corpus = benchCorpusFolder();
  std::vector<fs::path> originals = benchCorpusPhotos(corpus);
  std::error_code ec;
  if (originals.empty()) {
    std::printf("bench_info: no JPEG files in %s (set QM_CORPUS_DIR)\n", corpus.string().c_str());
    return 0;
  }
  fs::path photos = QM_BENCH_PHOTOS;
  fs::create_directories(photos);
  fs::path large = photos / "24mp_420.jpg";  // the same photograph the decoder benchmark makes
  fs::path source = corpus / "hdr" / "iphone_hdr_NO.jpg";
  // An existing photograph is reused. With neither it nor the source there, the large folder is
  // skipped further down.
  if (!fs::exists(large) && fs::exists(source)) {
    std::printf("making the 6000 x 4000 photograph...\n");
    std::string ppm = (photos / "info_big.ppm").string();
    // The exclamation mark forces exactly 6000 x 4000 whatever the source's proportions, and 2x2
    // sampling gives 4:2:0. cjpeg runs only if convert succeeded.
    if (!run("convert '" + source.string() + "' -resize 6000x4000! -attenuate 0.3 +noise Gaussian '" + ppm + "'") ||
        !run("cjpeg -quality 90 -sample 2x2 -outfile '" + large.string() + "' '" + ppm + "'"))
      std::printf("bench_info: could not make it (ImageMagick's convert and cjpeg are needed)\n");
    // The intermediate picture is large, 72 MB at three bytes a pixel, and goes whether or not the
    // coding worked.
    std::remove(ppm.c_str());
  }
  fs::path scratch = photos / "info-out";
  fs::create_directories(scratch);
  std::printf("median wall time of %d runs (3 for exiftool and the per-file runs); %u processors\n", runs,
              static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
  std::vector<std::string> small = makeFolder(photos / "info-small", originals, smallCopies);
  measure("small camera files (the corpus repeated)", small, runs, true, true, scratch.string());
  if (fs::exists(large)) {
    std::vector<std::string> big = makeFolder(photos / "info-large", {large}, largeCopies);
    measure("24-megapixel photographs", big, runs, false, true, scratch.string());
    fs::remove_all(photos / "info-large", ec);  // a few hundred megabytes
  }
  // Only the copies are removed; the large photograph stays for the next run.
  fs::remove_all(photos / "info-small", ec);
  return 0;
}
