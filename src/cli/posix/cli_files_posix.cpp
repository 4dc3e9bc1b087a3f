// The platform part of quillmark-cli on Linux: lstat's device and inode, renameat2 with RENAME_NOREPLACE (or a hard link
// and an unlink where the file system lacks it), stat and utimensat, mktime; no ANSI code page.
#include "cli/cli_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#ifndef RENAME_NOREPLACE
// For C library headers that lack the name; 1 is the value of this flag in the Linux kernel
// interface.
#define RENAME_NOREPLACE 1
#endif

namespace {
// Reads errno, so it has to be called before anything else can change it. The constant false lets
// a caller write return failed(why).
bool failed(std::string* why) {
  *why = std::strerror(errno);
  return false;
}
}  // namespace

bool cliFileIdentity(const std::string& path, CliFileIdentity* identity, std::string* why) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link has an identity of its own, apart from its
  // target's.
  if (lstat(path.c_str(), &st) != 0) return failed(why);
  *identity = CliFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

bool cliRenameWithoutReplacing(const std::string& from, const std::string& to, std::string* why) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL means that the file system does not support the flag, ENOSYS that the kernel lacks the
  // call; only these two go on to the hard link. Another error, such as EEXIST for a taken name,
  // is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return failed(why);
#endif
  // A link fails when the new name exists, so nothing is ever replaced.
  if (link(from.c_str(), to.c_str()) != 0) return failed(why);
  // Here the file has both names. If the old one cannot be removed, the new one is taken away
  // again, so a failed rename leaves the file under `from`. errno is saved because the second
  // unlink may overwrite the reason.
  if (unlink(from.c_str()) != 0) {
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return failed(why);
  }
  return true;
}

bool cliReadModificationTime(const std::string& path, CliFileTime* time, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return failed(why);
  time->seconds = st.st_mtim.tv_sec;
  // Nanoseconds are cut, not rounded, to milliseconds: 123999999 gives 123.
  time->milliseconds = static_cast<int>(st.st_mtim.tv_nsec / 1000000);
  return true;
}

bool cliWriteModificationTime(const std::string& path, const CliFileTime& time, std::string* why) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; the seconds beside it are then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  times[1].tv_nsec = static_cast<long>(time.milliseconds) * 1000000;
  // Flags of 0 follow a symbolic link, as stat does in cliReadModificationTime, so both work on
  // the target's time.
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return failed(why);
  return true;
}

CliFileTime cliCurrentTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return CliFileTime{now.tv_sec, static_cast<int>(now.tv_nsec / 1000000)};
}

bool cliLocalToUniversal(const CalendarTime& local, int64_t* seconds) {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  t.tm_isdst = -1;  // the zone's rule for that date decides
  errno = 0;
  const time_t result = mktime(&t);
  // -1 is also a real result, the second before 1970 began in UTC. Only an errno set since it was
  // cleared above tells a failure from that time.
  if (result == static_cast<time_t>(-1) && errno != 0) return false;
  *seconds = result;
  return true;
}

bool cliUniversalToLocal(int64_t seconds, CalendarTime* local) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm t = {};
  if (!localtime_r(&when, &t)) return false;
  *local = CalendarTime{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                        static_cast<uint16_t>(t.tm_wday), static_cast<uint16_t>(t.tm_mday),
                        static_cast<uint16_t>(t.tm_hour), static_cast<uint16_t>(t.tm_min),
                        static_cast<uint16_t>(t.tm_sec), 0};
  return true;
}

int cliAnsiCodePage() { return 0; }
