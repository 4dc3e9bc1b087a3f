// The six lossless transforms of the two 24-megapixel 4:2:0 photographs (a camera's and a dense one)
// against jpegtran, measured in the same run: first the peak memory of each with 1 and 8 threads;
// then median wall-clock times with 1, 2, 4 and 8 threads (threads make CPU time the wrong
// measure), our output checked to be the serial output byte for byte at every thread count; last
// the timeline of one rotate-right and one mirror-x with 8 threads: how long each phase ran and on
// how many threads, and the share of the run spent on one thread. Ours is timed from the call to
// the complete output in its temporary file; the commit (flush to disk and rename) is left out, as
// jpegtran does neither. Uses the photographs bench_transform makes.
// Usage: bench_transform_threads [runs] [image.jpg] [--timeline: the timelines only]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "base/worker_pool.h"
#include "jpeg/jpeg_file.h"
#include "timing.h"
#include "transform/coefficient_store.h"
#include "transform/transform.h"
#include "transform/transform_timeline.h"

extern "C" char** environ;

namespace {

// Our transform into the temporary file of a safe write; the time, or -1. The output stays in
// `keep` (copied before the write is abandoned) when given.
double timeOurs(const TransformFlags& flags, const std::string& in, const std::string& out, std::vector<char>* keep,
                CoefficientStore* store = nullptr) {
  JpegFile* file = createJpegFile();
  SafeWrite write;
  double t0 = secondsNow();
  bool ok = beginSafeWrite(&write, out.c_str(), SafeWriteDefaultWaitMs) &&
            transformJpegInto(file, in.c_str(), &write, flags, store);
  ok = ok && std::fflush(write.stream) == 0;
  double t = secondsNow() - t0;
  if (ok && keep) {
    keep->clear();
    FILE* f = std::fopen(write.temporaryPath, "rb");
    if (f) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) keep->insert(keep->end(), buffer, buffer + n);
      std::fclose(f);
    }
  }
  abandonSafeWrite(&write);
  destroyJpegFile(file);
  return ok ? t : -1;
}

// jpegtran's wall-clock time, or -1; its peak resident KiB in *peakKiB when given.
double timeJpegtran(std::vector<std::string> args, long* peakKiB = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  double t0 = secondsNow();
  pid_t pid;
  if (posix_spawnp(&pid, "jpegtran", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  if (peakKiB) *peakKiB = usage.ru_maxrss;
  return secondsNow() - t0;
}

// Our peak resident KiB for one transform with `threads` threads, in a child process of its own
// (made while this process is still small, so that little of it is counted); -1 when it failed.
long peakOurs(const TransformFlags& flags, const std::string& in, const std::string& out, int threads) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    setWorkerThreadLimit(threads);
    _exit(timeOurs(flags, in, out, nullptr) < 0 ? 1 : 0);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

struct Row {
  const char* command;
  std::vector<std::string> jpegtranOptions;
};
const Row Rows[] = {
    {"mirror-x", {"-flip", "horizontal"}}, {"mirror-y", {"-flip", "vertical"}},
    {"rotate-right", {"-rotate", "90"}},   {"rotate-180", {"-rotate", "180"}},
    {"rotate-left", {"-rotate", "270"}},   {"negative", {}},
};

// The six commands on one photograph at 1, 2, 4 and 8 threads beside jpegtran; false when a run
// failed or an output differs from the serial one.
bool measurePhotograph(const std::string& folder, const std::string& image, int runs) {
  std::string ours = folder + "/bench_threads_ours.jpg", theirs = folder + "/bench_threads_jpegtran.jpg";
  const int counts[4] = {1, 2, 4, 8};
  std::printf("\nimage %s, %d runs each, median wall-clock ms; ratio = ours / jpegtran (processors: %d)\n",
              image.c_str(), runs, workerThreadCount());
  std::printf("%-13s %9s %9s %9s %9s %9s   %6s %6s %6s %6s\n", "command", "jpegtran", "1 thr", "2 thr", "4 thr",
              "8 thr", "1", "2", "4", "8");
  bool failed = false;
  for (const Row& row : Rows) {
    const TransformCommand* command = findTransformCommand(row.command);
    std::vector<std::string> tool = {"jpegtran", "-copy", "all"};
    tool.insert(tool.end(), row.jpegtranOptions.begin(), row.jpegtranOptions.end());
    tool.insert(tool.end(), {"-outfile", theirs, image});
    std::vector<double> toolTimes;
    for (int i = 0; i < runs; ++i) toolTimes.push_back(timeJpegtran(tool));
    double reference = median(toolTimes);
    double times[4];
    std::vector<char> serial, output;
    bool same = true;
    for (int t = 0; t < 4; ++t) {
      setWorkerThreadLimit(counts[t]);
      std::vector<double> ourTimes;
      for (int i = 0; i < runs; ++i) ourTimes.push_back(timeOurs(command->flags, image, ours, i == 0 ? &output : nullptr));
      times[t] = median(ourTimes);
      if (t == 0) serial = output;
      else if (output != serial) same = false;
      if (times[t] < 0) failed = true;
    }
    std::printf("%-13s %9.1f %9.1f %9.1f %9.1f %9.1f   %6.2f %6.2f %6.2f %6.2f%s%s\n", row.command, 1000 * reference,
                1000 * times[0], 1000 * times[1], 1000 * times[2], 1000 * times[3], times[0] / reference,
                times[1] / reference, times[2] / reference, times[3] / reference,
                row.jpegtranOptions.empty() ? "  (jpegtran: plain copy)" : "", same ? "" : "  OUTPUTS DIFFER");
    std::fflush(stdout);
    if (!same) failed = true;
  }
  setWorkerThreadLimit(0);
  std::remove(theirs.c_str());
  return !failed;
}

// The peak memory of every command with 1 and 8 threads beside jpegtran's; false when a run failed.
bool printMemory(const std::string& folder, const std::string& image) {
  std::string ours = folder + "/bench_threads_ours.jpg", theirs = folder + "/bench_threads_jpegtran.jpg";
  std::printf("\nimage %s: peak memory, MiB; ratio = ours / jpegtran\n", image.c_str());
  std::printf("%-13s %9s %9s %9s   %6s %6s\n", "command", "jpegtran", "1 thr", "8 thr", "1", "8");
  bool ok = true;
  for (const Row& row : Rows) {
    std::vector<std::string> tool = {"jpegtran", "-copy", "all"};
    tool.insert(tool.end(), row.jpegtranOptions.begin(), row.jpegtranOptions.end());
    tool.insert(tool.end(), {"-outfile", theirs, image});
    long reference = 0;
    const TransformFlags flags = findTransformCommand(row.command)->flags;
    ok = timeJpegtran(tool, &reference) >= 0 && ok;
    long one = peakOurs(flags, image, ours, 1), eight = peakOurs(flags, image, ours, 8);
    ok = ok && one > 0 && eight > 0 && reference > 0;
    const double base = reference > 0 ? double(reference) : 1;
    std::printf("%-13s %9.1f %9.1f %9.1f   %6.2f %6.2f\n", row.command, reference / 1024.0, one / 1024.0,
                eight / 1024.0, one / base, eight / base);
  }
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  return ok;
}

const char* const PhaseNames[TimelinePhaseCount] = {"read", "decode", "index", "rows", "encode", "join", "finish"};

// One run of the command with `threads` threads, its spans recorded: each phase's first start and
// last end (ms from the call), its busy thread-ms over that stretch (the threads it averaged) and
// the most spans of it at once; then how long 0-1, 2-3, 4-7 and 8 or more threads were busy (the
// calling thread's untracked stretches count as one), the first of them the serial share.
void printTimeline(const char* name, const std::string& image, const std::string& out, int threads) {
  const TransformCommand* command = findTransformCommand(name);
  setWorkerThreadLimit(threads);
  // One store for both runs, kept as the window and the command line keep theirs (a file's
  // transform then ends without giving the store's memory back).
  static CoefficientStore* const store = createCoefficientStore();
  timeOurs(command->flags, image, out, nullptr, store);  // the pool's threads made, the file in the cache
  TransformTimeline timeline;
  recordTransformTimeline(&timeline);
  const double begin = timelineNow();
  const double seconds = timeOurs(command->flags, image, out, nullptr, store);
  const double end = timelineNow();
  recordTransformTimeline(nullptr);
  setWorkerThreadLimit(0);
  std::vector<TimelineSpan> spans = timeline.spans;
  std::printf("\ntimeline of one %s with %d threads: %.1f ms (ms from the call)\n", name, threads, 1000 * seconds);
  std::printf("  %-8s %8s %8s %8s %8s %6s\n", "phase", "start", "end", "busy", "threads", "most");
  for (int phase = 0; phase < TimelinePhaseCount; ++phase) {
    double first = 1e30, last = -1e30, busy = 0;
    std::vector<std::pair<double, int>> edges;
    for (const TimelineSpan& s : spans) {
      if (s.phase != phase) continue;
      first = std::min(first, s.start);
      last = std::max(last, s.end);
      busy += s.end - s.start;
      edges.push_back({s.start, 1});
      edges.push_back({s.end, -1});
    }
    if (edges.empty()) continue;
    std::sort(edges.begin(), edges.end());
    int now = 0, most = 0;
    for (const auto& e : edges) most = std::max(most, now += e.second);
    std::printf("  %-8s %8.1f %8.1f %8.1f %8.2f %6d\n", PhaseNames[phase], 1000 * (first - begin),
                1000 * (last - begin), 1000 * busy, last > first ? busy / (last - first) : 1.0, most);
  }
  std::vector<std::pair<double, int>> edges;
  for (const TimelineSpan& s : spans) {
    edges.push_back({std::max(s.start, begin), 1});
    edges.push_back({std::min(s.end, end), -1});
  }
  std::sort(edges.begin(), edges.end());
  double atLevel[4] = {0, 0, 0, 0};  // 0-1, 2-3, 4-7, 8 or more busy threads
  int busyNow = 0;
  double at = begin;
  for (const auto& e : edges) {
    int level = busyNow <= 1 ? 0 : busyNow <= 3 ? 1 : busyNow <= 7 ? 2 : 3;
    atLevel[level] += std::max(0.0, e.first - at);
    at = std::max(at, e.first);
    busyNow += e.second;
  }
  atLevel[0] += std::max(0.0, end - at);
  const double total = end - begin;
  std::printf("  busy threads: 0-1 %.1f ms (serial share %.0f%%), 2-3 %.1f ms, 4-7 %.1f ms, 8+ %.1f ms\n",
              1000 * atLevel[0], total > 0 ? 100 * atLevel[0] / total : 0, 1000 * atLevel[1], 1000 * atLevel[2],
              1000 * atLevel[3]);
}

}  // namespace

int main(int argc, char** argv) {
  bool timelineOnly = false;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--timeline") timelineOnly = true;
    else arguments.push_back(argv[i]);
  }
  int runs = arguments.size() > 0 ? std::max(1, std::atoi(arguments[0].c_str())) : 5;
  std::string folder = QM_BENCH_PHOTOS;
  std::vector<std::string> images;
  if (arguments.size() > 1) images.push_back(arguments[1]);
  else images = {folder + "/bench_transform_24mp.jpg", folder + "/bench_transform_24mp_dense.jpg"};
  bool failed = false;
  for (const std::string& image : images) {  // the memory first, while this process is small
    if (!timelineOnly && access(image.c_str(), R_OK) == 0) failed = !printMemory(folder, image) || failed;
  }
  for (const std::string& image : images) {
    if (access(image.c_str(), R_OK) != 0 || std::system("command -v jpegtran >/dev/null 2>&1") != 0) {
      std::printf("bench_transform_threads: needs jpegtran and %s (run bench_transform first)\n", image.c_str());
      continue;
    }
    if (!timelineOnly) failed = !measurePhotograph(folder, image, runs) || failed;
    std::printf("\nimage %s\n", image.c_str());
    for (const char* command : {"rotate-right", "mirror-x"})
      printTimeline(command, image, folder + "/bench_threads_ours.jpg", 8);
  }
  std::printf("goals with 8 threads: rotations 0.074 against this jpegtran (0.1 against the fastest, which "
              "turns in 0.74 of its time), flips and 180 0.1; serial share of a rotation 10%%\n");
  return failed ? 1 : 0;
}
