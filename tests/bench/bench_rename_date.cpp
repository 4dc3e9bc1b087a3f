// Benchmark: the plan of a rename by capture date over 1,000 photographs (each one's EXIF date read
// from its header segments, the names numbered), in this process and as `quillmark-cli rename
// --dry-run date`, beside `exiftool -DateTimeOriginal` over the same files, all in one run. Prints
// the median wall time of each and the ratios. Usage: bench_rename_date [RUNS] [FILES]
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/capture_date.h"
#include "batch/date_names.h"
#include "bench_corpus.h"
#include "bench_process.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

const char Format[] = "%4y-%2m-%2d_%2h%2i%2s";

// timeProgram, -1 also when the program fails (exit status above 1: 1 is a file that failed).
double timeRun(const std::vector<std::string>& args) {
  int status = 0;
  const double elapsed = timeProgram(args, &status);
  return status >= 0 && status <= 1 ? elapsed : -1;
}

bool localFileTime(void*, const char* path, CalendarTime* local) {
  struct stat st;
  struct tm t = {};
  if (stat(path, &st) != 0 || !localtime_r(&st.st_mtime, &t)) return false;
  *local = CalendarTime{uint16_t(t.tm_year + 1900), uint16_t(t.tm_mon + 1), uint16_t(t.tm_wday), uint16_t(t.tm_mday),
                        uint16_t(t.tm_hour),        uint16_t(t.tm_min),     uint16_t(t.tm_sec),  0};
  return true;
}
bool exists(void*, const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// The plan in this process: every date, then every name. The number of names made.
int planInProcess(const std::vector<std::string>& files) {
  std::vector<DateNameTarget> targets;
  targets.reserve(files.size());
  for (const std::string& f : files) {
    CalendarTime time;
    if (CaptureDateOf(f.c_str(), localFileTime, nullptr, &time) != CaptureDateNone)
      targets.push_back(DateNameTarget{f, time, "", DateNameMade});
  }
  PlanDateNames(Format, targets.data(), static_cast<int>(targets.size()), exists, nullptr);
  int made = 0;
  for (const DateNameTarget& t : targets) made += t.result == DateNameMade;
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const size_t count = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 1000;
  const std::vector<fs::path> corpus = benchCorpusPhotos(benchCorpusFolder());
  if (corpus.empty()) {
    std::printf("bench_rename_date: no JPEG files in %s (set QM_CORPUS_DIR)\n", benchCorpusFolder().string().c_str());
    return 1;
  }
  // A card of `count` photographs: the corpus's camera files over and over, as IMG_nnnn.JPG.
  const fs::path card = fs::path(QM_BENCH_PHOTOS) / "rename-date";
  fs::remove_all(card);
  fs::create_directories(card);
  std::vector<std::string> files;
  double bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i);
    const fs::path to = card / name;
    fs::copy_file(corpus[i % corpus.size()], to);
    files.push_back(to.string());
    bytes += static_cast<double>(fs::file_size(to));
  }
  std::vector<std::string> cli = {QM_CLI, "rename", "--dry-run", "date", Format};
  cli.insert(cli.end(), files.begin(), files.end());
  std::vector<std::string> exiftool = {"exiftool", "-DateTimeOriginal"};
  exiftool.insert(exiftool.end(), files.begin(), files.end());
  // Once each before measuring, so that every one reads from the page cache.
  const int made = planInProcess(files);
  const bool haveExiftool = timeRun(exiftool) >= 0;
  if (timeRun(cli) < 0) {
    std::printf("bench_rename_date: %s failed\n", QM_CLI);
    return 1;
  }
  std::vector<double> ours, ourCli, theirs;
  for (int r = 0; r < runs; ++r) {
    double started = secondsNow();
    planInProcess(files);
    ours.push_back(secondsNow() - started);
    ourCli.push_back(timeRun(cli));
    if (haveExiftool && r < 3) theirs.push_back(timeRun(exiftool));
  }
  std::printf("rename by capture date: %zu photographs (%.1f MB, %zu corpus files repeated), %d names made;\n"
              "median wall time of %d runs (3 for exiftool)\n",
              files.size(), bytes / 1e6, corpus.size(), made, runs);
  const double plan = median(ours), line = median(ourCli);
  std::printf("  %-46s %9.1f ms\n", "plan in process (dates read, names numbered)", plan * 1000);
  std::printf("  %-46s %9.1f ms\n", "quillmark-cli rename --dry-run date FORMAT", line * 1000);
  if (!haveExiftool) {
    std::printf("  exiftool not installed: no comparison\n");
    return 0;
  }
  const double reference = median(theirs);
  std::printf("  %-46s %9.1f ms\n", "exiftool -DateTimeOriginal FILES", reference * 1000);
  std::printf("  the plan is %.0fx faster than exiftool, quillmark-cli %.0fx (goal at least 30x)\n", reference / plan,
              reference / line);
  return 0;
}
