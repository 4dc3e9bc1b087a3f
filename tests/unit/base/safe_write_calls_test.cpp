// The order of the system calls of a safe write on POSIX systems, recorded through the table of
// safe_write_calls.h: the lock taken and re-checked before anything else, the temporary file made
// exclusively and forced to disk before the rename, the lock held across it and closed only after
// its file is gone. Acting between two calls shows what each step protects against.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_paths.h"
#include "base/posix/safe_write_calls.h"
#include "base/safe_write.h"
#include "base/safe_write_platform.h"

namespace fs = std::filesystem;

namespace {

// What a recorded call touched, named by its role in the write of `target`.
struct Recording {
  std::string target;                     // the file written
  std::vector<std::string> calls;         // "flock lock", "rename temporary target", ...
  std::map<int, std::string> openFiles;   // descriptor -> role, while open
  std::function<void(const std::string& call, const char* path)> before;  // acts before a call
};
Recording* recording = nullptr;

std::string roleOf(const char* path) {
  const fs::path p(path), t(recording->target);
  if (p == t) return "target";
  if (p == t.parent_path()) return "folder";
  if (p.string() == t.string() + ".~qmlock") return "lock";
  if (isSafeWriteTemporaryName(p.filename().c_str(), t.filename().c_str())) return "temporary";
  return "other";
}

std::string roleOf(int fd) {
  auto found = recording->openFiles.find(fd);
  return found == recording->openFiles.end() ? "other" : found->second;
}

void note(const std::string& call, const char* path = nullptr) {
  if (recording->before) recording->before(call, path);
  recording->calls.push_back(call);
}

const SafeWriteSystemCalls System = systemSafeWriteCalls();

const SafeWriteSystemCalls Recorded{
    [](const char* path, int flags, mode_t mode) {
      note(std::string("open ") + roleOf(path) + ((flags & O_EXCL) ? " exclusive" : ""), path);
      int fd = System.openFile(path, flags, mode);
      if (fd >= 0) recording->openFiles[fd] = roleOf(path);
      return fd;
    },
    [](int fd) {
      note("close " + roleOf(fd));
      recording->openFiles.erase(fd);
      return System.closeFile(fd);
    },
    [](int fd, int operation) {
      note("flock " + roleOf(fd));
      return System.lockFile(fd, operation);
    },
    [](int fd) {
      note("fsync " + roleOf(fd));
      return System.syncFile(fd);
    },
    [](const char* from, const char* to) {
      note("rename " + roleOf(from) + " " + roleOf(to), from);
      return System.renameFile(from, to);
    },
    [](const char* path) {
      note("unlink " + roleOf(path), path);
      return System.unlinkFile(path);
    },
    [](int fd, struct stat* st) {
      note("fstat " + roleOf(fd));
      return System.statOpenFile(fd, st);
    },
    [](const char* path, struct stat* st) {
      note("lstat " + roleOf(path), path);
      return System.statLink(path, st);
    },
};

// Records the calls of the safe writes made in its scope (one thread at a time).
struct RecordedScope {
  Recording record;
  explicit RecordedScope(const std::string& target) {
    record.target = target;
    recording = &record;
    safeWriteCalls = Recorded;
  }
  ~RecordedScope() {
    safeWriteCalls = System;
    recording = nullptr;
  }
  // Where `call` was first made; the number of calls when it never was.
  size_t first(const std::string& call) const {
    for (size_t i = 0; i < record.calls.size(); ++i)
      if (record.calls[i] == call) return i;
    return record.calls.size();
  }
  size_t last(const std::string& call) const {
    for (size_t i = record.calls.size(); i-- > 0;)
      if (record.calls[i] == call) return i;
    return record.calls.size();
  }
  std::string all() const {
    std::string text;
    for (const std::string& call : record.calls) text += call + "\n";
    return text;
  }
};

void put(const std::string& path, const std::string& content) {
  ASSERT_TRUE(writeFileBytes(path, std::vector<unsigned char>(content.begin(), content.end())));
}

std::string text(const std::string& path) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool writeAndCommit(SafeWrite* w, const std::string& content) {
  return std::fwrite(content.data(), 1, content.size(), w->stream) == content.size() && commitSafeWrite(w);
}

}  // namespace

TEST(SafeWriteCalls, AWriteLocksFirstSyncsBeforeTheRenameAndUnlocksLast) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  put(target + ".~qm0abcde.tmp", "left by a killed write");
  RecordedScope scope(target);
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeAndCommit(&w, "result"));
  EXPECT_EQ(text(target), "result");
  EXPECT_FALSE(fs::exists(target + ".~qm0abcde.tmp"));
  const std::string calls = scope.all();
  const size_t flock = scope.first("flock lock"), recheck = scope.first("lstat lock"),
               stale = scope.first("unlink temporary"), create = scope.first("open temporary exclusive"),
               sync = scope.last("fsync temporary"), rename = scope.first("rename temporary target"),
               unlink = scope.last("unlink lock"), close = scope.first("close lock");
  // The lock file is made exclusively and locked before anything beside the target is touched.
  EXPECT_EQ(scope.first("open lock exclusive"), 0u) << calls;
  // The locked file is checked to be still the one named before the write goes on, and only its
  // holder removes what killed writes left and then makes its own temporary file, exclusively.
  EXPECT_LT(flock, scope.first("fstat lock")) << calls;
  EXPECT_LT(flock, recheck) << calls;
  EXPECT_LT(recheck, stale) << calls;
  EXPECT_LT(stale, create) << calls;
  EXPECT_EQ(scope.first("open temporary"), scope.record.calls.size()) << "made without O_EXCL\n" << calls;
  // Its content is on disk before its name replaces the target's.
  EXPECT_LT(create, sync) << calls;
  EXPECT_LT(sync, rename) << calls;
  // The lock is held across the rename, and its file removed while it is still held.
  EXPECT_LT(rename, unlink) << calls;
  EXPECT_LT(unlink, close) << calls;
  EXPECT_EQ(scope.last("close lock"), close) << calls;
}

// The holder before us removes the lock file as it unlocks: a waiter that then gets the lock of
// that file holds nothing another writer respects, so it must start over on the name.
TEST(SafeWriteCalls, ALockWhoseFileWasRemovedMeanwhileIsTakenAgain) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg", lock = target + ".~qmlock";
  put(target, "original");
  RecordedScope scope(target);
  int flocks = 0;
  scope.record.before = [&](const std::string& call, const char*) {
    if (call == "flock lock" && flocks++ == 0) {
      EXPECT_EQ(System.unlinkFile(lock.c_str()), 0);  // as its holder does as it unlocks
    }
  };
  SafeWrite first;
  ASSERT_TRUE(beginSafeWrite(&first, target.c_str(), 0));
  scope.record.before = nullptr;
  EXPECT_TRUE(fs::exists(lock));
  SafeWrite second;  // the lock is really held: a second writer waits for it
  EXPECT_FALSE(beginSafeWrite(&second, target.c_str(), 0));
  EXPECT_EQ(second.outcome.failure, SafeWriteBusy);
  abandonSafeWrite(&second);
  ASSERT_TRUE(writeAndCommit(&first, "result"));
  EXPECT_FALSE(fs::exists(lock));
}

// A file that appears under the chosen temporary name (another program's, or a link planted
// there) is never opened: the write picks another name and the file stays as it was.
TEST(SafeWriteCalls, TheTemporaryFileIsNeverOneThatWasAlreadyThere) {
  const std::string dir = scratchDir(), target = dir + "/photo.jpg";
  put(target, "original");
  put(dir + "/elsewhere", "a user's file");
  RecordedScope scope(target);
  std::vector<std::string> planted;
  scope.record.before = [&](const std::string& call, const char* path) {
    if (call.rfind("open temporary", 0) != 0 || planted.size() == 2) return;
    planted.push_back(path);
    if (planted.size() == 1) put(path, "another program's file");
    else fs::create_symlink(dir + "/elsewhere", path);
  };
  SafeWrite w;
  ASSERT_TRUE(beginSafeWrite(&w, target.c_str(), 0));
  ASSERT_TRUE(writeAndCommit(&w, "result"));
  EXPECT_EQ(text(target), "result");
  ASSERT_EQ(planted.size(), 2u);
  EXPECT_EQ(text(planted[0]), "another program's file");
  EXPECT_TRUE(fs::is_symlink(planted[1]));
  EXPECT_EQ(text(dir + "/elsewhere"), "a user's file");
}
