// The safe write path (both builds): the target changes only at commit and in one step, refusals
// come before anything is written, the lock keeps a second writer out, nothing is left behind, what
// killed writes left is removed and no user file is; natively also modes, times and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "test_paths.h"
#include "wait_until.h"
#include "base/safe_write.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string text(const std::string& path) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void put(const std::string& path, const std::string& content) {
  ASSERT_TRUE(writeFileBytes(path, std::vector<unsigned char>(content.begin(), content.end())));
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool writeText(SafeWrite* w, const std::string& content) {
  return std::fwrite(content.data(), 1, content.size(), w->stream) == content.size();
}

}  // namespace

TEST(SafeWrite, TheTargetChangesOnlyAtCommitAndNothingIsLeftBehind) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeText(&w, "half"));
  EXPECT_EQ(text(target), "original");
  EXPECT_EQ(fs::path(w.temporaryPath).parent_path(), fs::path(target).parent_path());  // same folder
  EXPECT_EQ(fs::path(w.temporaryPath).extension(), ".tmp");  // never looks like a photograph
  abandonSafeWrite(&w);
  EXPECT_EQ(text(target), "original");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"});

  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeText(&w, "first attempt, longer than the second"));
  ASSERT_TRUE(restartSafeWrite(&w));
  ASSERT_TRUE(writeText(&w, "result"));
  ASSERT_TRUE(commitSafeWrite(&w));
  EXPECT_EQ(text(target), "result");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"});
  EXPECT_EQ(w.outcome.failure, SafeWriteOk);

  // A new file is made the same way.
  const std::string fresh = dir + "/new.xif";
  ASSERT_TRUE(beginSafeWrite(&w, fresh.c_str(), 0));
  EXPECT_FALSE(fs::exists(fresh));
  ASSERT_TRUE(writeText(&w, "block"));
  ASSERT_TRUE(commitSafeWrite(&w));
  EXPECT_EQ(text(fresh), "block");
  abandonSafeWrite(&w);  // harmless after the end
}

TEST(SafeWrite, RefusalsComeBeforeAnythingIsWritten) {
  const std::string dir = scratchDir();
  fs::create_directory(dir + "/folder");
  const std::string readOnly = dir + "/read-only.jpg";
  put(readOnly, "keep");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    std::string path;
    SafeWriteFailure failure;
  } cases[] = {
      {dir + "/folder", SafeWriteIsFolder},
      {readOnly, SafeWriteReadOnly},
      {dir + "/no/such/folder/x.jpg", SafeWriteFailed},
      {"", SafeWriteFailed},
  };
  const std::set<std::string> before = namesIn(dir);
  for (const auto& c : cases) {
    SafeWrite w;
    EXPECT_FALSE(beginSafeWrite(&w, c.path.c_str(), 0)) << c.path;
    EXPECT_EQ(w.outcome.failure, c.failure) << c.path;
    EXPECT_EQ(w.stream, nullptr);
    EXPECT_EQ(namesIn(dir), before) << c.path;
  }
  EXPECT_EQ(text(readOnly), "keep");
  SafeWrite w;
  ASSERT_FALSE(beginSafeWrite(&w, (dir + "/no/such/folder/x.jpg").c_str(), 0));
  EXPECT_NE(w.outcome.systemError, 0);  // the system's reason comes with it
  EXPECT_STRNE(systemErrorText(w.outcome.systemError), "");
  fs::permissions(readOnly, fs::perms::owner_all);
#ifndef _WIN32
  const std::string pipe = dir + "/pipe";  // a rename would replace the pipe or device itself
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(beginSafeWrite(&w, pipe.c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteNotRegular);
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"folder", "read-only.jpg", "pipe"}));
#endif
}

TEST(SafeWrite, ASecondWriterOfTheSameFileWaitsForTheFirst) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  SafeWrite first, second;
  ASSERT_TRUE(beginSafeWrite(&first, target.c_str(), 0));
  EXPECT_FALSE(beginSafeWrite(&second, target.c_str(), 0));
  EXPECT_EQ(second.outcome.failure, SafeWriteBusy);
  EXPECT_FALSE(beginSafeWrite(&second, target.c_str(), 60));  // waited, still held
  EXPECT_EQ(second.outcome.failure, SafeWriteBusy);
  SafeWrite other;  // another file of the same folder is not held up
  ASSERT_TRUE(beginSafeWrite(&other, (dir + "/other.jpg").c_str(), 0));
  abandonSafeWrite(&other);
  ASSERT_TRUE(writeText(&first, "first"));
  ASSERT_TRUE(commitSafeWrite(&first));
  ASSERT_TRUE(beginSafeWrite(&second, target.c_str(), 0));  // released at commit
  ASSERT_TRUE(writeText(&second, text(target) + " then second"));
  ASSERT_TRUE(commitSafeWrite(&second));
  EXPECT_EQ(text(target), "first then second");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"});
}

TEST(SafeWrite, AFailedWriteIsNeverPutInPlace) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  writeText(&w, "partial");
  noteSafeWriteError(&w);  // a writer saw fwrite fail
  EXPECT_FALSE(commitSafeWrite(&w));
  EXPECT_EQ(w.outcome.failure, SafeWriteFailed);
  EXPECT_EQ(text(target), "original");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"});
}

namespace {
std::vector<std::string> reportedRemovals;
void noteRemoval(const char* path) { reportedRemovals.push_back(path); }
}  // namespace

TEST(SafeWrite, RemovesTheTemporaryFilesThatKilledWritesOfItsTargetLeftAndNothingElse) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  // What killed writes leave: their temporary files and the empty lock file.
  put(dir + "/photo.jpg.~qm0a1b2c.tmp", "half of a result");
  put(dir + "/photo.jpg.~qm999999.tmp", "");
  put(dir + "/photo.jpg.~qmlock", "");
  // Names that are not the temporaries of this target.
  const std::set<std::string> kept = {"photo.jpg",      "photo.jpg.~qm0a1b2.tmp", "photo.jpg.~qm0a1b2g.tmp",
                                      "photo.jp.~qm0a1b2c.tmp", "other.jpg.~qm0a1b2c.tmp", "photo.jpg.~qm0a1b2c.tmp.jpg"};
  for (const std::string& name : kept)
    if (name != "photo.jpg") put(dir + "/" + name, "a user's file");
  reportedRemovals.clear();
  setSafeWriteCleanupReport(noteRemoval);
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0)) << w.outcome.failure;
  setSafeWriteCleanupReport(nullptr);
  ASSERT_TRUE(writeText(&w, "result"));
  ASSERT_TRUE(commitSafeWrite(&w));
  EXPECT_EQ(text(target), "result");
  EXPECT_EQ(namesIn(dir), kept);
  std::set<std::string> reported;
  for (const std::string& path : reportedRemovals) reported.insert(fs::path(path).filename().string());
  EXPECT_EQ(reported, (std::set<std::string>{"photo.jpg.~qm0a1b2c.tmp", "photo.jpg.~qm999999.tmp"}));
  for (const std::string& path : reportedRemovals) EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir)) << path;
}

TEST(SafeWrite, TheLockFileNeverCostsAUserFile) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg", lock = target + ".~qmlock";
  put(target, "original");
  put(target + ".qmlock", "a user's own notes");  // a plain name a user may well have
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeText(&w, "result"));
  ASSERT_TRUE(commitSafeWrite(&w));
  EXPECT_EQ(text(target + ".qmlock"), "a user's own notes");

  // Whatever has the lock file's own name and is not an empty file is left alone and refused.
  put(lock, "x");
  EXPECT_FALSE(beginSafeWrite(&w, target.c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteLockTaken);
  EXPECT_EQ(text(lock), "x");
  fs::remove(lock);
  fs::create_directory(lock);
  EXPECT_FALSE(beginSafeWrite(&w, target.c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteLockTaken);
  EXPECT_TRUE(fs::is_directory(lock));
  fs::remove(lock);
#ifndef _WIN32
  put(dir + "/elsewhere", "a user's file");
  fs::create_symlink("elsewhere", lock);
  EXPECT_FALSE(beginSafeWrite(&w, target.c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteLockTaken);
  EXPECT_TRUE(fs::is_symlink(lock));
  EXPECT_EQ(text(dir + "/elsewhere"), "a user's file");
  fs::remove(lock);
  fs::remove(dir + "/elsewhere");
#endif
  EXPECT_EQ(text(target), "result");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "photo.jpg.qmlock"}));
}

namespace {
// Rounds of a locked read-modify-commit of a counter kept as text in `target`; false as soon as
// one fails.
bool countUp(const std::string& target, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    SafeWrite w;
    if (!beginSafeWrite(&w, target.c_str(), SafeWriteDefaultWaitMs)) return false;
    const std::string count = std::to_string(std::stoll("0" + text(target)) + 1);  // read under the lock
    if (std::fwrite(count.data(), 1, count.size(), w.stream) != count.size()) noteSafeWriteError(&w);
    if (!commitSafeWrite(&w)) return false;
  }
  return true;
}

// Threads counting up together; false when a round of one of them failed.
bool countUpOnThreads(const std::string& target, int threads, int rounds) {
  std::vector<std::thread> running;
  std::vector<char> ok(static_cast<size_t>(threads), 0);
  for (int t = 0; t < threads; ++t) running.emplace_back([&, t] { ok[size_t(t)] = countUp(target, rounds); });
  for (std::thread& thread : running) thread.join();
  return std::find(ok.begin(), ok.end(), 0) == ok.end();
}
}  // namespace

#ifdef _WIN32
namespace {
const char CountUpTarget[] = "QM_COUNT_UP_TARGET";  // set for a writing process of the test below

// Starts this program again as a process of writers of `target` (running only the test below);
// null when it cannot be started.
HANDLE startWritingProcess(const std::string& target) {
  char program[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, program, sizeof program)) return nullptr;
  std::string line = std::string("\"") + program + "\" --gtest_filter=" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  SetEnvironmentVariableA(CountUpTarget, target.c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessA(program, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableA(CountUpTarget, nullptr);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}
}  // namespace
#endif

// Writers of one file in several processes, each with several threads, add one to a count in it,
// round after round: the lock must make every round see the one before, so none is lost.
TEST(SafeWrite, LockedRoundsOfManyWritersLoseNoUpdate) {
  const int processes = 4, threads = 4, rounds = 25;
#ifdef _WIN32
  if (const char* target = std::getenv(CountUpTarget)) {  // one of the writing processes
    EXPECT_TRUE(countUpOnThreads(target, threads, rounds));
    return;
  }
#endif
  const std::string dir = scratchDir(), target = dir + "/count.txt";
  put(target, "0");
#ifdef _WIN32
  std::vector<HANDLE> children;
  for (int p = 1; p < processes; ++p) {
    HANDLE child = startWritingProcess(target);
    ASSERT_NE(child, nullptr) << "cannot start a writing process: " << GetLastError();
    children.push_back(child);
  }
#else
  std::vector<pid_t> children;
  for (int p = 1; p < processes; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(countUpOnThreads(target, threads, rounds) ? 0 : 1);
    children.push_back(child);
  }
#endif
  EXPECT_TRUE(countUpOnThreads(target, threads, rounds));
  for (auto child : children) {
#ifdef _WIN32
    DWORD status = STILL_ACTIVE;
    EXPECT_TRUE(waitUntil([&] { return GetExitCodeProcess(child, &status) && status != STILL_ACTIVE; }));
    CloseHandle(child);
    EXPECT_EQ(status, 0u) << "a writing process failed";
#else
    int status = -1;
    ASSERT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writing process failed: " << status;
#endif
  }
  const long long expected = static_cast<long long>(processes) * threads * rounds;
  EXPECT_EQ(expected - std::stoll(text(target)), 0) << "updates lost of " << expected;
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"count.txt"});
}

TEST(CheckReadableFile, OnlyRegularFilesAreRead) {
  const std::string dir = scratchDir(), file = dir + "/a.jpg";
  put(file, "x");
  SafeWriteOutcome o;
  EXPECT_TRUE(checkReadableFile(file.c_str(), &o));
  EXPECT_FALSE(checkReadableFile(dir.c_str(), &o));
  EXPECT_EQ(o.failure, SafeWriteIsFolder);
  EXPECT_FALSE(checkReadableFile((dir + "/absent.jpg").c_str(), &o));
  EXPECT_EQ(o.failure, SafeWriteFailed);
  EXPECT_NE(o.systemError, 0);
#ifndef _WIN32
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(checkReadableFile((dir + "/pipe").c_str(), &o));
  EXPECT_EQ(o.failure, SafeWriteNotRegular);
#endif
}

#ifndef _WIN32
namespace {
struct stat statOf(const std::string& path, bool link = false) {
  struct stat st {};
  if (link) lstat(path.c_str(), &st);
  else stat(path.c_str(), &st);
  return st;
}
}  // namespace

TEST(SafeWrite, KeepsModeAndTimesFollowsSymbolicLinksAndLeavesHardLinksTheOriginal) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const struct timespec times[2] = {{1100000000, 123456789}, {1300000000, 987654321}};  // access, modification
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  ASSERT_EQ(symlink("photo.jpg", (dir + "/link.jpg").c_str()), 0);
  ASSERT_EQ(link(target.c_str(), (dir + "/hard.jpg").c_str()), 0);

  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, (dir + "/link.jpg").c_str(), 0));  // through the link
  EXPECT_EQ(std::string(w.targetPath), dir + "/photo.jpg");
  ASSERT_TRUE(writeText(&w, "result"));
  ASSERT_TRUE(commitSafeWrite(&w));
  struct stat st = statOf(target);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec);
  EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
  EXPECT_TRUE(S_ISLNK(statOf(dir + "/link.jpg", true).st_mode));  // the link stays a link
  EXPECT_EQ(text(dir + "/link.jpg"), "result");
  EXPECT_EQ(text(dir + "/hard.jpg"), "original");  // the other name keeps the original
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "link.jpg", "hard.jpg"}));

  // A new file gets the mode any new file of the process gets.
  mode_t mask = umask(027);
  ASSERT_TRUE(beginSafeWrite(&w, (dir + "/new.jpg").c_str(), 0));
  ASSERT_TRUE(commitSafeWrite(&w));
  umask(mask);
  EXPECT_EQ(statOf(dir + "/new.jpg").st_mode & 07777, 0640u);
}
#endif

#ifndef _WIN32
// An in-place write keeps the file's own extended attributes (tags and notes that programs keep in
// the user namespace), as it keeps its mode and times.
TEST(SafeWrite, KeepsTheUserExtendedAttributes) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  const std::string tag = "five stars", big(3000, 'x');
  if (setxattr(target.c_str(), "user.rating", tag.data(), tag.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes on the file system of " << dir;
  ASSERT_EQ(setxattr(target.c_str(), "user.notes", big.data(), big.size(), 0), 0);
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeText(&w, "result"));
  ASSERT_TRUE(commitSafeWrite(&w));
  EXPECT_EQ(text(target), "result");
  char value[4096];
  ssize_t n = getxattr(target.c_str(), "user.rating", value, sizeof value);
  EXPECT_EQ(std::string(value, n > 0 ? static_cast<size_t>(n) : 0), tag);
  n = getxattr(target.c_str(), "user.notes", value, sizeof value);
  EXPECT_EQ(std::string(value, n > 0 ? static_cast<size_t>(n) : 0), big);
}
#endif
