// Lossless transforms against jpegtran, measured in the same run: for two 24-megapixel 4:2:0
// photographs (a camera's density and a dense one) the median CPU time (user + system) of each of the six commands and the peak memory of both; for a
// 400-megapixel one (made from coefficients by coefficient_photo) one run of each, with our output's
// coefficients checked against jpegtran's. Each run is its own process (ours forked, jpegtran
// started), so a busy machine moves the figures little.
// Usage: bench_transform [runs] [image.jpg]
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "jpeg/jpeg_file.h"
#include "timing.h"
#include "transform/transform.h"

namespace {

struct Measure {
  double seconds;
  long peakKiB;
  bool ok;
};

double toSeconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs body in a child process; its CPU time (user + system) and peak resident size.
template <typename Body>
Measure inChild(Body body) {
  std::fflush(stdout);  // the child must not write the parent's buffered output again
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {0, 0, false};
  double seconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  return {seconds, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

Measure runTool(const std::vector<std::string>& argv) {
  return inChild([&] {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) return false;
    execvp(args[0], args.data());
    return false;
  });
}

Measure runOurs(const TransformFlags& f, const std::string& in, const std::string& out) {
  return inChild([&] {
    JpegFile* file = createJpegFile();
    bool ok = transformJpegFile(file, in.c_str(), out.c_str(), f);
    destroyJpegFile(file);
    return ok;
  });
}

// The lowest and highest of the per-run ratios ours / jpegtran (runs paired in order).
void ratioSpread(const std::vector<double>& a, const std::vector<double>& b, double* low, double* high) {
  *low = 1e9;
  *high = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    double r = b[i] > 0 ? a[i] / b[i] : 0;
    *low = std::min(*low, r);
    *high = std::max(*high, r);
  }
}

bool haveTool(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The 24-megapixel photographs, made once in the build folder's bench-photos: a fractal plasma at
// 6000 x 4000 with fine noise coded by cjpeg at 4:2:0, at quality 90 (a camera's fill of entropy data,
// 6.9 MB) and, dense, with strong noise at quality 92 (13 MB, nearly every coefficient coded).
struct Photograph {
  const char* name;
  const char* noise;  // ImageMagick's -attenuate
  const char* quality;
};
const Photograph Photographs[] = {
    {"bench_transform_24mp.jpg", "0.4", "90"},
    {"bench_transform_24mp_dense.jpg", "1.0", "92"},
};

std::string makeImage(const std::string& folder, const Photograph& photo) {
  std::string jpeg = folder + "/" + photo.name;
  if (access(jpeg.c_str(), R_OK) == 0) return jpeg;
  std::string ppm = jpeg + ".ppm";
  std::string make = std::string("convert -seed 7 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate ") +
                     photo.noise + " +noise Gaussian '" + ppm + "' && cjpeg -quality " + photo.quality +
                     " -sample 2x2 -outfile '" + jpeg + "' '" + ppm + "'";
  std::printf("making the test image (once): %s\n", make.c_str());
  std::fflush(stdout);
  int status = std::system(make.c_str());
  std::remove(ppm.c_str());
  return status == 0 ? jpeg : std::string();
}

struct Row {
  const char* command;
  std::vector<std::string> jpegtranOptions;  // the equivalent; negative has none, plain copy instead
  double goal;  // of the time ratio against this jpegtran (libjpeg-turbo 2.1.5): the quarter turns'
                // goal of 0.35 against the fastest jpegtran, which turns in 0.74 of 2.1.5's time
};
const Row Rows[] = {
    {"mirror-x", {"-flip", "horizontal"}, 0.25},   {"mirror-y", {"-flip", "vertical"}, 0.25},
    {"rotate-right", {"-rotate", "90"}, 0.26},     {"rotate-180", {"-rotate", "180"}, 0.25},
    {"rotate-left", {"-rotate", "270"}, 0.26},     {"negative", {}, 0.25},
};

std::vector<std::string> jpegtranCommand(const Row& row, const std::string& image, const std::string& out) {
  std::vector<std::string> argv = {"jpegtran", "-copy", "all"};
  argv.insert(argv.end(), row.jpegtranOptions.begin(), row.jpegtranOptions.end());
  argv.insert(argv.end(), {"-outfile", out, image});
  return argv;
}

// The six commands on one photograph, runs times each: the medians of CPU time and the peak
// memory beside jpegtran's. False when a run failed.
bool measurePhotograph(const std::string& folder, const std::string& image, int runs) {
  std::string ours = folder + "/bench_transform_ours.jpg";
  std::string theirs = folder + "/bench_transform_jpegtran.jpg";
  std::printf("\nimage %s, %d runs each, medians of CPU time (user + system)\n", image.c_str(), runs);
  std::printf("%-13s %10s %10s %7s %13s %6s %10s %10s %7s\n", "command", "ours ms", "jpegtran", "time",
              "time spread", "goal", "ours MiB", "jpegtran", "memory");
  bool failed = false;
  for (const Row& row : Rows) {
    const TransformCommand* command = findTransformCommand(row.command);
    std::vector<std::string> argvTool = jpegtranCommand(row, image, theirs);
    std::vector<double> ourTimes, toolTimes;
    long ourPeak = 0, toolPeak = 0;
    for (int i = 0; i < runs; ++i) {
      Measure a = runOurs(command->flags, image, ours);
      Measure b = runTool(argvTool);
      if (!a.ok || !b.ok) failed = true;
      ourTimes.push_back(a.seconds);
      toolTimes.push_back(b.seconds);
      ourPeak = std::max(ourPeak, a.peakKiB);
      toolPeak = std::max(toolPeak, b.peakKiB);
    }
    double ourMs = 1000 * median(ourTimes), toolMs = 1000 * median(toolTimes);
    double low, high;
    ratioSpread(ourTimes, toolTimes, &low, &high);
    std::printf("%-13s %10.1f %10.1f %6.2fx %6.2f-%5.2fx %5.2fx %10.1f %10.1f %6.2fx%s\n", row.command, ourMs, toolMs,
                toolMs > 0 ? ourMs / toolMs : 0, low, high, row.goal, ourPeak / 1024.0, toolPeak / 1024.0,
                toolPeak > 0 ? double(ourPeak) / toolPeak : 0,
                row.jpegtranOptions.empty() ? "  (jpegtran: plain copy)" : "");
  }
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  return !failed;
}

#ifdef QM_COEFFICIENT_PHOTO
// The coefficient digest of a file (optionally of its coefficients negated), or "" when it fails.
std::string digest(const std::string& path, bool negated) {
  std::string command = std::string("'") + QM_COEFFICIENT_PHOTO + "' digest '" + path + "'" + (negated ? " --negated" : "");
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[256] = "";
  if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
  return pclose(pipe) == 0 ? line : "";
}

// The 400-megapixel photograph: one run of each command, memory and time beside jpegtran's, and
// the coefficients of our output against those of jpegtran's (negative: the source's negated).
bool measureLargePhotograph(const std::string& folder) {
  std::string image = folder + "/bench_transform_400mp.jpg";
  if (access(image.c_str(), R_OK) != 0) {
    std::string make = std::string("'") + QM_COEFFICIENT_PHOTO + "' make '" + image + "' 20000 20000";
    std::printf("making the 400-megapixel photograph from coefficients (once): %s\n", make.c_str());
    std::fflush(stdout);
    if (std::system(make.c_str()) != 0) return false;
  }
  std::string ours = folder + "/bench_transform_ours.jpg", theirs = folder + "/bench_transform_jpegtran.jpg";
  std::printf("\nimage %s (20000 x 20000, 4:2:0), one run each, CPU time (user + system)\n", image.c_str());
  std::printf("%-13s %10s %10s %7s %10s %10s %7s  %s\n", "command", "ours s", "jpegtran", "time", "ours MiB",
              "jpegtran", "memory", "coefficients");
  bool ok = true;
  for (const Row& row : Rows) {
    Measure a = runOurs(findTransformCommand(row.command)->flags, image, ours);
    Measure b = runTool(jpegtranCommand(row, image, theirs));
    bool negative = row.jpegtranOptions.empty();
    std::string mine = a.ok ? digest(ours, false) : "", reference = digest(negative ? image : theirs, negative);
    bool equal = a.ok && b.ok && !mine.empty() && mine == reference;
    ok = ok && equal;
    std::printf("%-13s %10.2f %10.2f %6.2fx %10.1f %10.1f %6.2fx  %s%s\n", row.command, a.seconds, b.seconds,
                b.seconds > 0 ? a.seconds / b.seconds : 0, a.peakKiB / 1024.0, b.peakKiB / 1024.0,
                b.peakKiB > 0 ? double(a.peakKiB) / b.peakKiB : 0,
                equal ? "equal" : "DIFFER", negative ? " (source negated; jpegtran: plain copy)" : "");
  }
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  setWorkerThreadLimit(1);  // one thread: CPU time compares like with like (bench_transform_threads: wall clock)
  for (const char* tool : {"jpegtran", "convert", "cjpeg"}) {
    if (!haveTool(tool)) {
      std::printf("bench_transform: %s not found; nothing measured\n", tool);
      return 0;
    }
  }
  std::string folder = QM_BENCH_PHOTOS;
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) {
    std::printf("bench_transform: cannot make %s\n", folder.c_str());
    return 1;
  }
  std::vector<std::string> images;
  if (argc > 2) images.push_back(argv[2]);
  for (size_t i = 0; argc <= 2 && i < sizeof Photographs / sizeof Photographs[0]; ++i) {
    const Photograph& photo = Photographs[i];
    images.push_back(makeImage(folder, photo));
    if (images.back().empty()) {
      std::printf("bench_transform: could not make the test image %s\n", photo.name);
      return 1;
    }
  }
  bool failed = false;
  for (const std::string& image : images) failed = !measurePhotograph(folder, image, runs) || failed;
#ifdef QM_COEFFICIENT_PHOTO
  if (argc <= 2 && !measureLargePhotograph(folder)) {
    std::printf("bench_transform: the 400-megapixel photograph was not transformed as jpegtran does it\n");
    failed = true;
  }
#else
  std::printf("(no 400-megapixel photograph: coefficient_photo needs libjpeg's headers)\n");
#endif
  std::printf("ratios are ours / jpegtran; goals: memory 0.25x for every command, time as in the goal column\n");
  if (failed) std::printf("bench_transform: a run failed\n");
  return failed ? 1 : 0;
}
