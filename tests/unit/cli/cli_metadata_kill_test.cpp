// transform auto --in-place and exif shift killed at the moments of their own progress (native
// build): the child runs in steps of its processor time and is killed at the first stop where its
// folder shows the moment (the lock taken, the temporary file half written, the second pass of the
// upright transform begun, the result renamed into place). The photograph is then the complete
// original or the complete result, and nothing left beside it is a photograph.
#include <gtest/gtest.h>

#include "cli_child.h"
#include "cli_run.h"
#include "command_run.h"
#include "reference_tools.h"
#include "test_paths.h"

#ifndef _WIN32
#include <filesystem>
#include <functional>

namespace {
namespace fs = std::filesystem;

// What the photograph's folder shows at one stop, and what the stops before showed.
struct FolderState {
  bool lock = false;                 // "<name>.~qmlock" is there
  bool temporary = false;            // a "<name>.~qm*.tmp" is there
  uintmax_t size = 0;                // its size
  uintmax_t largest = 0;             // the largest size it had at an earlier stop
  bool temporarySeen = false;        // it was there at an earlier stop
};

void look(const std::string& dir, const std::string& name, FolderState* s) {
  s->largest = std::max(s->largest, s->size);
  s->temporarySeen = s->temporarySeen || s->temporary;
  s->lock = s->temporary = false;
  s->size = 0;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, error)) {
    const std::string n = e.path().filename().string();
    if (n == name + ".~qmlock") s->lock = true;
    if (n.rfind(name + ".~qm", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) {
      s->temporary = true;
      s->size = e.file_size(error);
    }
  }
}

struct Moment {
  const char* name;
  std::function<bool(int step, const FolderState&)> reached;
  int expected;         // 0: the original, 1: the result, -1: either
  bool brief = false;   // lasts less than a time slice: on a busy machine the child may pass it
                        // between two stops and end first (then only its result is checked)
};

// Runs `args` on a fresh copy of `original` at `file` once per moment, killed there, and checks what
// is left. `stepNs` is the child's processor time between two stops.
void killAtEachMoment(const std::vector<std::string>& args, const std::string& file, const std::vector<unsigned char>& original,
                      const std::vector<unsigned char>& result, long long stepNs, const std::vector<Moment>& moments) {
  const std::string dir = fs::path(file).parent_path().string(), name = fs::path(file).filename().string();
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    ASSERT_TRUE(writeFileBytes(file, original));
    FolderState state;
    bool ended = false;
    int status = 0;
    const pid_t pid = startCli(args);
    ASSERT_GT(pid, 0);
    runInSteps(pid, stepNs, [&](int step) {
      look(dir, name, &state);
      return moment.reached(step, state);
    }, &ended, &status);
    const std::vector<unsigned char> now = readFileBytes(file);
    const bool isOriginal = now == original, isResult = now == result;
    ASSERT_TRUE(isOriginal || isResult) << now.size() << " bytes";
    if (ended) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && isResult) << "ended before the moment";
      EXPECT_TRUE(moment.expected == 1 || moment.brief) << "the child must still be running at this moment";
    } else if (moment.expected >= 0) {
      EXPECT_EQ(moment.expected == 1, isResult);
    }
    std::printf("%s: %s, %s\n", moment.name, ended ? "ended first" : "killed", isResult ? "result" : "original");
    for (const std::string& n : [&] {
           std::vector<std::string> names;
           for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
           return names;
         }()) {
      if (n == name) continue;
      EXPECT_NE(".jpg", n.size() >= 4 ? n.substr(n.size() - 4) : n) << n << " is left beside it";
      fs::remove(dir + "/" + n);
    }
  }
}

// The 24-megapixel photograph made at build time with EXIF orientation 6 added, or "".
std::string orientedLargePhotograph(const std::string& dir) {
  if (!fs::exists(QM_PHOTO_24MP) || !toolAvailable("exiftool")) return "";
  const std::string path = dir + "/source.jpg";
  fs::copy_file(QM_PHOTO_24MP, path, fs::copy_options::overwrite_existing);
  const bool made = runCommand("exiftool -q -overwrite_original -Orientation#=6 -DateTimeOriginal='2011:03:04 05:06:07' " +
                               shellQuoted(path)).status == 0;
  return made ? path : "";
}

// The result of an uninterrupted run of `args` (the file named last) on a copy of the original.
std::vector<unsigned char> resultOf(std::vector<std::string> args, const std::string& file,
                                    const std::vector<unsigned char>& original) {
  EXPECT_TRUE(writeFileBytes(file, original));
  std::string line;
  for (const std::string& a : args) line += " " + shellQuoted(a);
  EXPECT_EQ(0, runCli(line.substr(1)).status);
  return readFileBytes(file);
}

// The photograph of a kill test in a folder of its own, with the result of the command's whole run.
class CliMetadataKill : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = scratchDir(), source = orientedLargePhotograph(dir);
    if (source.empty()) GTEST_SKIP() << "no 24-megapixel photograph (convert, cjpeg or exiftool missing)";
    fs::create_directory(dir + "/photos");
    file = dir + "/photos/photo.jpg";
    original = readFileBytes(source);
  }
  void runWhole(const std::vector<std::string>& commandArgs) {
    args = commandArgs;
    args.push_back(file);
    result = resultOf(args, file, original);
    ASSERT_NE(original, result);
  }
  std::string file;
  std::vector<std::string> args;
  std::vector<unsigned char> original, result;
};

TEST_F(CliMetadataKill, AKilledUprightTransformLeavesTheOriginalOrTheResult) {
  runWhole({"transform", "auto", "--in-place"});
  killAtEachMoment(args, file, original, result, 200000,
                   {{"before it begins", [](int step, const FolderState&) { return step == 0; }, 0},
                    {"the lock taken", [](int, const FolderState& s) { return s.lock; }, 0},
                    {"the turned image half written",
                     [&](int, const FolderState& s) { return s.temporary && s.size >= result.size() / 2; }, 0},
                    {"the metadata pass begun",
                     [](int, const FolderState& s) { return s.temporary && s.size < s.largest; }, 0, true},
                    {"the result renamed into place",
                     [](int, const FolderState& s) { return s.temporarySeen && !s.temporary; }, 1}});
}

TEST_F(CliMetadataKill, AKilledDateShiftLeavesTheOriginalOrTheResult) {
  runWhole({"exif", "shift", "+1:00"});
  ASSERT_EQ(original.size(), result.size());
  killAtEachMoment(args, file, original, result, 100000,
                   {{"the lock taken", [](int, const FolderState& s) { return s.lock; }, 0},
                    {"the copy half written",
                     [&](int, const FolderState& s) { return s.temporary && s.size >= result.size() / 2; }, 0},
                    {"the copy complete", [&](int, const FolderState& s) { return s.temporary && s.size == result.size(); }, 0,
                     true},
                    {"the result renamed into place",
                     [](int, const FolderState& s) { return s.temporarySeen && !s.temporary; }, 1}});
}

}  // namespace
#endif
