// The system side of the safe write path on POSIX systems (the native build): flock on a lock file made
// with O_EXCL (or an empty one taken over), re-checked; O_EXCL temporaries given the original's
// owner, mode, times and user.* extended attributes; fsync, rename(2). The calls that change files
// go through the table of safe_write_calls.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/posix/safe_write_calls.h"
#include "base/safe_write_platform.h"

struct SafeWritePlatform {
  int lockFd;           // open lock file holding the flock; -1 when not locked
  bool exists;          // the target existed when it was inspected
  struct stat original; // its metadata then (mode, owner, times)
  char* originalPath;   // the target inspected (its extended attributes are copied); malloc'ed
};

namespace {

constexpr SafeWriteSystemCalls SystemCalls{
    [](const char* path, int flags, mode_t mode) { return open(path, flags, mode); },
    [](int fd) { return close(fd); },
    [](int fd, int operation) { return flock(fd, operation); },
    [](int fd) { return fsync(fd); },
    [](const char* from, const char* to) { return rename(from, to); },
    [](const char* path) { return unlink(path); },
    [](int fd, struct stat* st) { return fstat(fd, st); },
    [](const char* path, struct stat* st) { return lstat(path, st); },
};

enum : int { SymlinkHops = 40, LockPollMs = 10 };

int64_t monotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The mode a new file gets from open(2) with 0666 under the process's umask.
mode_t newFileMode() {
  mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

SafeWriteSystemCalls safeWriteCalls = SystemCalls;

SafeWriteSystemCalls systemSafeWriteCalls() { return SystemCalls; }

SafeWritePlatform* createSafeWritePlatform() {
  SafeWritePlatform* p = static_cast<SafeWritePlatform*>(std::calloc(1, sizeof(SafeWritePlatform)));
  if (p) p->lockFd = -1;
  return p;
}

void destroySafeWritePlatform(SafeWritePlatform* platform, const char* lockPath) {
  if (!platform) return;
  unlockSafeWriteTarget(platform, lockPath);
  std::free(platform->originalPath);
  std::free(platform);
}

char* resolveSafeWriteTarget(const char* path, int32_t* systemError) {
  std::string current = path;
  for (int hop = 0; hop < SymlinkHops; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return strdup(current.c_str());
    char link[4096];
    ssize_t n = readlink(current.c_str(), link, sizeof link - 1);
    if (n < 0) {
      *systemError = errno;
      return nullptr;
    }
    link[n] = 0;
    current = link[0] == '/' ? std::string(link) : folderOf(current) + "/" + link;
  }
  *systemError = ELOOP;
  return nullptr;
}

SafeWriteFailure lockSafeWriteTarget(SafeWritePlatform* platform, const char* lockPath, uint32_t waitMs,
                                     int32_t* systemError) {
  const int64_t deadline = monotonicMs() + waitMs;
  for (;;) {
    int fd = safeWriteCalls.openFile(lockPath, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
      // Another holder's lock file, or one that a killed operation left: both are empty regular
      // files. Anything else of that name is not ours and is neither opened for long nor removed.
      fd = safeWriteCalls.openFile(lockPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
      if (fd < 0 && errno == ENOENT) continue;  // removed by its holder meanwhile
      if (fd < 0 && errno == ELOOP) return SafeWriteLockTaken;
      struct stat found;
      if (fd >= 0 &&
          (safeWriteCalls.statOpenFile(fd, &found) != 0 || !S_ISREG(found.st_mode) || found.st_size != 0)) {
        safeWriteCalls.closeFile(fd);
        return SafeWriteLockTaken;
      }
    }
    if (fd < 0) {
      *systemError = errno;
      return SafeWriteFailed;
    }
    while (safeWriteCalls.lockFile(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        *systemError = errno;
        safeWriteCalls.closeFile(fd);
        return SafeWriteFailed;
      }
      if (monotonicMs() >= deadline) {
        safeWriteCalls.closeFile(fd);
        return SafeWriteBusy;
      }
      usleep(LockPollMs * 1000);
    }
    // The holder before us removes the lock file as it unlocks: ours is valid only while the
    // name still leads to the file we locked.
    struct stat held, named;
    if (safeWriteCalls.statOpenFile(fd, &held) == 0 && safeWriteCalls.statLink(lockPath, &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      platform->lockFd = fd;
      return SafeWriteOk;
    }
    safeWriteCalls.closeFile(fd);
  }
}

void unlockSafeWriteTarget(SafeWritePlatform* platform, const char* lockPath) {
  if (platform->lockFd < 0) return;
  // While still locked, so that a waiter re-checks and starts over; only the file we locked.
  struct stat held, named;
  if (lockPath && safeWriteCalls.statOpenFile(platform->lockFd, &held) == 0 &&
      safeWriteCalls.statLink(lockPath, &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    safeWriteCalls.unlinkFile(lockPath);
  safeWriteCalls.closeFile(platform->lockFd);
  platform->lockFd = -1;
}

int removeStaleSafeWriteTemporaries(const char* targetPath, void (*report)(const char* path)) {
  const std::string target = targetPath, folder = folderOf(target);
  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* listing = opendir(folder.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const struct dirent* entry = readdir(listing)) {
    if (!isSafeWriteTemporaryName(entry->d_name, name.c_str())) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;  // only a regular file: never a link, a folder or anything else of that name
    if (safeWriteCalls.statLink(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        safeWriteCalls.unlinkFile(path.c_str()) != 0)
      continue;
    ++removed;
    if (report) report(path.c_str());
  }
  closedir(listing);
  return removed;
}

SafeWriteFailure inspectSafeWriteTarget(SafeWritePlatform* platform, const char* targetPath, int32_t* systemError) {
  platform->exists = false;
  if (stat(targetPath, &platform->original) != 0) {
    if (errno == ENOENT) return SafeWriteOk;
    *systemError = errno;
    return SafeWriteFailed;
  }
  const mode_t mode = platform->original.st_mode;
  if (S_ISDIR(mode)) return SafeWriteIsFolder;
  if (!S_ISREG(mode)) return SafeWriteNotRegular;
  // A rename replaces a file without any write right to it: the refusal must be explicit. No
  // write bit at all counts as read-only also for a user (root) whom access() lets write.
  if ((mode & 0222) == 0) return SafeWriteReadOnly;
  if (access(targetPath, W_OK) != 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return SafeWriteReadOnly;
    *systemError = errno;
    return SafeWriteFailed;
  }
  std::free(platform->originalPath);
  platform->originalPath = strdup(targetPath);
  if (!platform->originalPath) {
    *systemError = ENOMEM;
    return SafeWriteFailed;
  }
  platform->exists = true;
  return SafeWriteOk;
}

FILE* createSafeWriteTemporary(SafeWritePlatform*, const char* path, int32_t* systemError, bool* exists) {
  int fd = safeWriteCalls.openFile(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *exists = errno == EEXIST;
    *systemError = errno;
    return nullptr;
  }
  FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    *systemError = errno;
    safeWriteCalls.closeFile(fd);
    safeWriteCalls.unlinkFile(path);
  }
  return stream;
}

// Copies the original's extended attributes of the user namespace ("user.*", where programs and
// users keep their own notes) to the open temporary file. POSIX access lists (system.*) are not
// copied. False with *systemError when one cannot be copied; a file system without extended
// attributes has none to copy.
bool copyUserAttributes(const char* original, int fd, int32_t* systemError) {
  ssize_t size = listxattr(original, nullptr, 0);
  if (size <= 0) return true;  // none, or none possible here (ENOTSUP)
  std::string names(static_cast<size_t>(size), '\0');
  size = listxattr(original, &names[0], names.size());
  if (size < 0) return true;  // changed meanwhile: the next write keeps them
  std::string value;
  for (size_t at = 0; at < static_cast<size_t>(size); at += std::strlen(&names[at]) + 1) {
    const char* name = &names[at];
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t length = getxattr(original, name, nullptr, 0);
    if (length < 0) continue;  // removed meanwhile
    value.resize(static_cast<size_t>(length) + 1);
    length = getxattr(original, name, &value[0], value.size());
    if (length < 0) continue;
    if (fsetxattr(fd, name, value.data(), static_cast<size_t>(length), 0) != 0) {
      *systemError = errno;
      return false;
    }
  }
  return true;
}

bool sealSafeWriteTemporary(SafeWritePlatform* platform, FILE* stream, int32_t* systemError) {
  const int fd = fileno(stream);
  if (platform->exists) {
    const struct stat& o = platform->original;
    // The owner where the process may give it (root; the group for a member of it); then the
    // mode, because changing the owner clears the set-id bits.
    if (fchown(fd, o.st_uid, o.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), o.st_gid) != 0) {
      // not permitted: the file stays the writer's, as any new file of this user would be
    }
    const struct timespec times[2] = {o.st_atim, o.st_mtim};
    if (fchmod(fd, o.st_mode & 07777) != 0 || futimens(fd, times) != 0) {
      *systemError = errno;
      return false;
    }
    if (!copyUserAttributes(platform->originalPath, fd, systemError)) return false;
  } else if (fchmod(fd, newFileMode()) != 0) {
    *systemError = errno;
    return false;
  }
  if (safeWriteCalls.syncFile(fd) != 0) {
    *systemError = errno;
    return false;
  }
  return true;
}

bool replaceSafeWriteTarget(SafeWritePlatform*, const char* temporaryPath, const char* targetPath,
                            int32_t* systemError) {
  if (safeWriteCalls.renameFile(temporaryPath, targetPath) != 0) {
    *systemError = errno;
    return false;
  }
  int folder = safeWriteCalls.openFile(folderOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder >= 0) {  // the new name on disk too; a file system that cannot sync a folder is fine
    safeWriteCalls.syncFile(folder);
    safeWriteCalls.closeFile(folder);
  }
  return true;
}

void removeSafeWriteFile(const char* path) {
  if (path) safeWriteCalls.unlinkFile(path);
}

int32_t lastSystemError() { return errno; }

uint32_t safeWriteSeed() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  static uint32_t calls = 0;
  return static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(now.tv_nsec) ^ (++calls << 20);
}

const char* systemErrorText(int32_t systemError) {
  static char text[256];
  text[0] = 0;
  if (systemError != 0) {
    const char* s = std::strerror(systemError);
    std::snprintf(text, sizeof text, "%s", s ? s : "");
  }
  return text;
}
