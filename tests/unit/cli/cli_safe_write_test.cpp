// quillmark-cli over the safe write path (native build): failures leave destinations as they were,
// a killed rotation leaves the original or the result, read-only files are refused and modes kept,
// two commands on one file both happen, what a killed one left is removed, write errors and pipes
// get messages a user can act on.
#include <gtest/gtest.h>

#include "cli_child.h"
#include "cli_run.h"
#include "command_run.h"

#include <set>
#include <string>
#include <vector>

#include "test_paths.h"
#include "wait_until.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Single quotes make the shell pass a path with spaces or dollar signs as one word. The path
// itself must not contain a single quote, which would end the quoting early.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// Bare names of the folder's direct entries, subfolders not entered. The tests compare whole sets,
// so a stray temporary or lock file shows up whatever it is called, and the order in which the
// folder is read does not matter.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// The mask drops the file type bits, so the result compares directly with the value given to
// chmod. A failed stat leaves the zeroed struct and gives 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Whole seconds only, which is enough for the round timestamps set here. A path that cannot be
// examined gives 0.
time_t modificationTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

// A writable copy of a corpus photograph.
std::string copyOf(const std::string& corpusName, const std::string& path) {
  writeFileBytes(path, readFileBytes(corpusFile(corpusName)));
  // Sets the mode explicitly, so that neither the umask nor a mode left on the same path by an
  // earlier round decides it.
  chmod(path.c_str(), 0644);
  return path;
}

// Blocks until the child ends and reaps it, so it may be called once for a given pid. A child
// ended by a signal gives -1, which no expected exit status matches.
int exitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The 24-megapixel photograph made at build time, or "" (the test then skips).
std::string largePhotograph() {
  std::string photo = QM_PHOTO_24MP;
  return fs::exists(photo) ? photo : std::string();
}

}  // namespace

TEST(CliSafeWrite, AFailedTransformLeavesAnExistingDestinationAsItWas) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir();
  const std::string photo = copyOf("Canon_40D.jpg", dir + "/photo.jpg");
  const std::string notJpeg = dir + "/notes.jpg";
  writeFileBytes(notJpeg, bytesOf("not a photograph"));
  // Each source is paired with the reason the command must print after that source's path.
  std::vector<std::pair<std::string, std::string>> sources = {{dir + "/absent.jpg", "Cannot open image file"},
                                                              {notJpeg, "Invalid JPEG file header"}};
  // The shell's command -v succeeds only when the tool is found, so without jpegtran the
  // progressive case is left out and the other two still run.
  if (std::system("command -v jpegtran >/dev/null 2>&1") == 0) {
    const std::string progressive = dir + "/progressive.jpg";
    ASSERT_EQ(std::system(("jpegtran -progressive -outfile " + shellQuoted(progressive) + " " + shellQuoted(photo)).c_str()), 0);
    sources.push_back({progressive, "Only baseline JPEGs are supported"});
  }
  const std::string destination = dir + "/destination.jpg";
  for (const auto& source : sources) {
    writeFileBytes(destination, bytesOf("the user's own file"));
    // Taken after the destination is written and before the command runs, so any difference
    // afterwards comes from the command.
    const std::set<std::string> before = namesIn(dir);
    // With --force the existing destination is no ground for refusal, so the failure has to come
    // from the source, at a point where overwriting had been allowed.
    CliRun r = runCli("transform rotate-right --force " + shellQuoted(source.first) + " " + shellQuoted(destination), true);
    EXPECT_EQ(r.status, 1) << source.first;
    EXPECT_NE(r.err.find(source.first + ": " + source.second), std::string::npos) << r.err;
    EXPECT_EQ(readFileBytes(destination), bytesOf("the user's own file")) << source.first;
    EXPECT_EQ(namesIn(dir), before) << "no temporary file left behind";
  }
  // A folder is never a destination, an empty one included.
  fs::create_directory(dir + "/folder");
  CliRun r = runCli("transform rotate-right " + shellQuoted(photo) + " " + shellQuoted(dir + "/folder"), true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir + "/folder: The path names a folder, not a file"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(dir + "/folder"));
  EXPECT_TRUE(fs::is_empty(dir + "/folder"));
}

// First runs one rotation to its end to count its steps, then repeats it with a kill at 24
// different steps. After each kill the file must equal, byte for byte, either the original or a
// result made beforehand in a separate file.
TEST(CliSafeWrite, AKilledRotationLeavesTheCompleteOriginalOrTheCompleteResult) {
  const std::string photo = largePhotograph();
  if (photo.empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert or cjpeg missing at build time)";
  const std::string dir = scratchDir(), file = dir + "/photo.jpg", expected = dir + "/expected.jpg";
  const std::vector<unsigned char> original = readFileBytes(photo);
  ASSERT_EQ(runCli("transform rotate-right " + shellQuoted(photo) + " " + shellQuoted(expected)).status, 0);
  const std::vector<unsigned char> result = readFileBytes(expected);
  // If both were the same bytes, the checks after a kill could not tell a kept original from a
  // finished result.
  ASSERT_NE(result, original);

  // One run in steps of 2 ms of its processor time, to learn how many steps a rotation takes.
  enum : long long { StepNs = 2000000 };
  ASSERT_TRUE(writeFileBytes(file, original));
  bool ended = false;
  int status = 0;
  // The callback never asks for a stop, so this run goes to its end and the return value is the
  // length of a whole rotation in steps.
  const int steps = runInSteps(startCli({"transform", "rotate-right", "--in-place", file}), StepNs,
                               [](int) { return false; }, &ended, &status);
  ASSERT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(readFileBytes(file), result);
  // With very few steps the kill moments below would fall together on the same one or two.
  ASSERT_GE(steps, 4) << "a rotation lasts several steps";

  // Kill moments spread evenly over those steps: reading, decoding, encoding, flushing, renaming.
  const int moments = 24;
  int killedWhileRunning = 0, originals = 0, results = 0;
  for (int k = 0; k < moments; ++k) {
    ASSERT_TRUE(writeFileBytes(file, original));
    // Integer division spreads the moments from step 0 to just short of the measured end. With 100
    // steps, k = 1 gives step 4 and k = 23 gives step 95. Below 24 steps, neighbouring moments
    // share a step.
    const int killStep = steps * k / moments;
    pid_t pid = startCli({"transform", "rotate-right", "--in-place", file});
    ASSERT_GT(pid, 0);
    runInSteps(pid, StepNs, [&](int step) { return step >= killStep; }, &ended, &status);
    // A run can be quicker than the measured one and finish before its kill step. It still has to
    // leave a valid file, but does not count as a kill.
    if (!ended) ++killedWhileRunning;
    const std::vector<unsigned char> now = readFileBytes(file);
    const bool isOriginal = now == original, isResult = now == result;
    ASSERT_TRUE(isOriginal || isResult) << "killed at step " << killStep << " of " << steps << ": " << now.size() << " bytes";
    // The bools add as 0 or 1. Original and result differ, so exactly one counter grows in a round
    // and the two add up to the number of moments.
    originals += isOriginal;
    results += isResult;
    if (k == 0) EXPECT_TRUE(isOriginal) << "killed before it began";
    for (const std::string& name : namesIn(dir)) {  // what a killed run leaves is never a photograph
      if (name == "photo.jpg" || name == "expected.jpg") continue;
      // Searching from the last four characters makes this an "ends with .jpg" test. In
      // photo.jpg.~qm5e1f2a.tmp, 23 characters long, the search starts at 19 and misses the inner
      // .jpg. For a name shorter than four characters the start wraps to a huge value and nothing
      // is found.
      EXPECT_EQ(name.find(".jpg", name.size() - 4), std::string::npos) << name;
      // Clears the folder for the next round, so that a leftover is checked in the round that made
      // it.
      fs::remove(dir + "/" + name);
    }
  }
  // A run's processor time varies a little from run to run, never by half.
  EXPECT_GE(killedWhileRunning, moments / 2) << "most kills must hit a running rotation (" << steps << " steps a run)";
  std::printf("kill moments: %d (%d while running), original kept %d times, result %d times, a run %d steps of 2 ms\n",
              moments, killedWhileRunning, originals, results, steps);
}

// Two files made one after the other serve as references. If both commands had read the original,
// the file would equal once.jpg; only a second command that starts from the first one's output
// gives twice.jpg.
TEST(CliSafeWrite, TwoInPlaceTransformsOfOneFileBothHappen) {
  const std::string photo = largePhotograph();
  if (photo.empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert or cjpeg missing at build time)";
  const std::string dir = scratchDir(), file = dir + "/photo.jpg";
  ASSERT_EQ(runCli("transform rotate-right " + shellQuoted(photo) + " " + shellQuoted(dir + "/once.jpg")).status, 0);
  ASSERT_EQ(runCli("transform rotate-right " + shellQuoted(dir + "/once.jpg") + " " + shellQuoted(dir + "/twice.jpg")).status, 0);
  ASSERT_TRUE(writeFileBytes(file, readFileBytes(photo)));
  pid_t first = startCli({"transform", "rotate-right", "--in-place", file});
  // The second starts once the first has made its lock (or has ended already, on a fast machine).
  int firstStatus = -1;
  ASSERT_TRUE(waitUntil([&] {
    if (fs::exists(file + ".~qmlock")) return true;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs and its pid once it has ended. That
    // second case also reaps the child, so its status must be stored here.
    if (waitpid(first, &status, WNOHANG) != first) return false;
    firstStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Marks the first child as already reaped. The check below then uses the stored status, since
    // a second waitpid on that pid would fail.
    first = 0;
    return true;
  }));
  pid_t second = startCli({"transform", "rotate-right", "--in-place", file});
  EXPECT_EQ(first ? exitStatusOf(first) : firstStatus, 0);
  EXPECT_EQ(exitStatusOf(second), 0);
  EXPECT_TRUE(readFileBytes(file) == readFileBytes(dir + "/twice.jpg")) << "the second waited and rotated the result";
  // Neither the lock file nor a temporary one may outlive the two commands.
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "once.jpg", "twice.jpg"}));
}

TEST(CliSafeWrite, AWriteRemovesWhatAKilledWriteOfTheFileLeftAndSaysSo) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir(), file = copyOf("Canon_40D.jpg", dir + "/photo.jpg");
  const std::string leftover = file + ".~qm5e1f2a.tmp";  // what a kill before the rename leaves
  writeFileBytes(leftover, bytesOf("the first half of a rotation"));
  // An empty lock file with no process behind it, as a killed command leaves. The command must
  // still succeed, so the file's mere presence cannot count as a held lock.
  writeFileBytes(file + ".~qmlock", {});
  CliRun r = runCli("transform rotate-right --in-place " + shellQuoted(file), true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(leftover + ": temporary file left behind by an interrupted write; removed"), std::string::npos)
      << r.err;
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"});
}

TEST(CliSafeWrite, ReadOnlyFilesAreRefusedAndModesAndTimesKept) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir(), xif = dir + "/block.xif";
  const std::string file = copyOf("Canon_40D.jpg", dir + "/photo.jpg");
  // The EXIF block is saved while the photograph is still in its first state; the exif-replace
  // command in both loops reads it.
  ASSERT_EQ(runCli("exif-save " + shellQuoted(file) + " " + shellQuoted(xif)).status, 0);
  // Two ways of writing a file over itself: exif-replace with the same path as source and
  // destination, and a transform in place.
  const std::vector<std::string> commands = {"exif-replace " + shellQuoted(file) + " " + shellQuoted(file) + " " + shellQuoted(xif),
                                             "transform mirror-x --in-place " + shellQuoted(file)};
  // None of these modes has the owner's write bit. The refusal must leave both the bytes and the
  // mode as they were.
  for (mode_t mode : {0444, 0400, 0440}) {
    for (const std::string& command : commands) {
      copyOf("Canon_40D.jpg", file);
      chmod(file.c_str(), mode);
      const std::vector<unsigned char> before = readFileBytes(file);
      CliRun r = runCli(command, true);
      EXPECT_EQ(r.status, 1) << command << " on mode " << std::oct << mode;
      EXPECT_NE(r.err.find(file + ": The file is read-only and was left unchanged"), std::string::npos) << r.err;
      EXPECT_EQ(readFileBytes(file), before);
      EXPECT_EQ(modeOf(file), mode);
    }
  }
  for (mode_t mode : {0600, 0640, 0604, 0664}) {
    for (const std::string& command : commands) {
      copyOf("Canon_40D.jpg", file);
      chmod(file.c_str(), mode);
      // The first entry is the access time and the second the modification time. They differ so
      // that a command restoring the wrong one would show 1200000000 below.
      struct timespec times[2] = {{1200000000, 0}, {1300000000, 0}};
      // Has to follow the copy, because writing the file sets its modification time to now.
      utimensat(AT_FDCWD, file.c_str(), times, 0);
      CliRun r = runCli(command);
      EXPECT_EQ(r.status, 0) << command << ": " << r.out;
      EXPECT_EQ(modeOf(file), mode) << command;
      EXPECT_EQ(modificationTime(file), 1300000000) << command;
    }
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "block.xif"}));
}

namespace {
// A 64 KiB tmpfs under the scratch folder, mounted while the record lives (needs root).
struct SmallDisk {
  std::string path;
  bool mounted;
  // Failing to mount is not an error here: the message is hidden, mounted stays false and the test
  // skips itself.
  explicit SmallDisk(const std::string& at) : path(at) {
    fs::create_directory(path);
    mounted = std::system(("mount -t tmpfs -o size=64k tmpfs " + shellQuoted(path) + " 2>/dev/null").c_str()) == 0;
  }
  ~SmallDisk() {
    // The lazy unmount detaches the folder at once even if something still has a file open on it.
    // Without a successful mount there is nothing to detach.
    if (mounted) std::system(("umount -l " + shellQuoted(path)).c_str());
  }
  void fill() {
    FILE* f = std::fopen((path + "/filler").c_str(), "wb");
    if (!f) return;
    // Without buffering each fwrite goes straight to the file system, so a short count appears at
    // the very chunk that no longer fits. A buffer would accept data for which there is no room.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> chunk(512, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
    }
    std::fclose(f);
  }
};
}  // namespace

TEST(CliSafeWrite, AFullDiskIsAWriteErrorThatLeavesNoPartialFile) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir();
  SmallDisk disk(dir + "/disk");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here (that needs root): the full-disk cases are not run";
  const std::string source = copyOf("Canon_40D.jpg", dir + "/photo.jpg"), xif = dir + "/block.xif";
  ASSERT_EQ(runCli("exif-save " + shellQuoted(source) + " " + shellQuoted(xif)).status, 0);
  const std::string existing = disk.path + "/existing.jpg";
  // Written before the disk is filled, since afterwards there would be no room for it.
  writeFileBytes(existing, bytesOf("the user's own file"));
  disk.fill();
  const struct {
    std::string arguments;
    std::string output;
  } cases[] = {
      {"transform rotate-right " + shellQuoted(source) + " OUT", disk.path + "/new.jpg"},
      {"transform rotate-right --force " + shellQuoted(source) + " OUT", existing},
      {"exif-save " + shellQuoted(source) + " OUT", disk.path + "/new.xif"},
      {"exif-replace " + shellQuoted(source) + " OUT " + shellQuoted(xif), disk.path + "/new.jpg"},
      {"exif-replace --force " + shellQuoted(source) + " OUT " + shellQuoted(xif), existing},
      {"decode " + shellQuoted(source) + " OUT", disk.path + "/new.ppm"},
      {"decode " + shellQuoted(source) + " OUT", disk.path + "/new.bmp"},
  };
  for (const auto& c : cases) {
    std::string arguments = c.arguments;
    // Only the first OUT is replaced, so the text before it, the scratch path included, must not
    // contain those letters.
    arguments.replace(arguments.find("OUT"), 3, shellQuoted(c.output));
    CliRun r = runCli(arguments, true);
    EXPECT_EQ(r.status, 1) << arguments;
    // The message must name the destination, not the source or a temporary file, and carry the
    // system's text for a full disk.
    EXPECT_NE(r.err.find(c.output + ": The file cannot be written (No space left on device)"), std::string::npos)
        << arguments << ": " << r.err;
    // Checked after each case, so a partial file is blamed on the command that left it and cannot
    // take room from the next.
    EXPECT_EQ(namesIn(disk.path), (std::set<std::string>{"existing.jpg", "filler"})) << arguments;
    EXPECT_EQ(readFileBytes(existing), bytesOf("the user's own file")) << arguments;
  }
}

TEST(CliSafeWrite, PipesAndDevicesAreRefusedNotWaitedOn) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir(), pipe = dir + "/pipe.jpg";
  const std::string photo = copyOf("Canon_40D.jpg", dir + "/photo.jpg");
  // Nothing ever opens the other end of this pipe, so an ordinary blocking open of it, for reading
  // or for writing, would not return.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::vector<std::string> commands = {
      "info " + shellQuoted(pipe),
      "transform rotate-right " + shellQuoted(pipe) + " " + shellQuoted(dir + "/out.jpg"),
      "transform rotate-right --in-place " + shellQuoted(pipe),
      "exif-save " + shellQuoted(pipe) + " " + shellQuoted(dir + "/out.xif"),
      "decode " + shellQuoted(pipe) + " " + shellQuoted(dir + "/out.ppm"),
      "transform rotate-right " + shellQuoted(photo) + " " + shellQuoted(pipe),  // nor written to, nor replaced
  };
  for (const std::string& command : commands) {
    // A command that waited on the pipe would wait for ever: the bound is a hang's.
    const CommandResult r = runCommand("timeout 60 " + cliProgram() + " " + command);
    EXPECT_EQ(r.status, 1) << command << " (124: it waited on the pipe)";
    EXPECT_NE(r.out.find("The path names a device or a pipe, not a file"), std::string::npos) << command << ": " << r.out;
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "pipe.jpg"}));
  struct stat st {};
  ASSERT_EQ(stat(pipe.c_str(), &st), 0);
  // A write by renaming would have put a regular file in the pipe's place while the name stayed
  // the same, which the set of names cannot show.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif
