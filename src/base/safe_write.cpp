// The safe write path in the order of its steps: resolve, lock, inspect, temporary file beside the
// target; then flush, seal, rename, unlock. The system calls are safe_write_posix / _win32's.
#include "base/safe_write.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/safe_write_platform.h"

namespace {

// The six digits are the 24 bits that createTemporary prints with %06x, and
// isSafeWriteTemporaryName expects the same count, so the two must change together.
enum : int { TemporaryNameAttempts = 16, TemporaryHexDigits = 6 };

// The lock suffix has 8 characters and a temporary's whole suffix has 14, so the length test in
// isSafeWriteTemporaryName keeps the clean-up from taking a target's own lock file for a leftover.
const char TemporaryInfix[] = ".~qm", TemporarySuffix[] = ".tmp", LockSuffix[] = ".~qmlock";

void (*cleanupReport)(const char*) = nullptr;

// Whether the first n bytes of a and b name the same file: Windows names ignore ASCII case.
bool sameTargetName(const char* a, const char* b, size_t n) {
#ifdef _WIN32
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
#else
  return std::memcmp(a, b, n) == 0;
#endif
}

// A new malloc'ed text: base followed by suffix; null when memory is short.
char* joinText(const char* base, const char* suffix) {
  size_t a = std::strlen(base), b = std::strlen(suffix);
  char* text = static_cast<char*>(std::malloc(a + b + 1));
  if (!text) return nullptr;
  std::memcpy(text, base, a);
  std::memcpy(text + a, suffix, b + 1);
  return text;
}

// The first failure wins, so later clean-up errors can't hide the cause. The constant false lets
// callers record and return in one statement.
bool fail(SafeWrite* write, SafeWriteFailure failure, int32_t systemError) {
  if (write->outcome.failure == SafeWriteOk) write->outcome = SafeWriteOutcome{failure, systemError};
  return false;
}

// Frees everything of the record but the outcome (the lock must already be released).
void releaseRecord(SafeWrite* write) {
  // This comes before lockPath is freed, because destroying the platform record hands that path to
  // the unlock step.
  destroySafeWritePlatform(write->platform, write->lockPath);
  std::free(write->targetPath);
  std::free(write->temporaryPath);
  std::free(write->lockPath);
  write->platform = nullptr;
  write->targetPath = write->temporaryPath = write->lockPath = nullptr;
}

// Creates the temporary file under a fresh random name; false with the outcome set.
bool createTemporary(SafeWrite* write) {
  // Xorshift maps zero to zero; the set low bit keeps the state nonzero, so that attempts don't
  // all repeat one name.
  uint32_t state = safeWriteSeed() | 1;
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    state ^= state << 13;  // xorshift32: names differ between attempts and processes
    state ^= state >> 17;
    state ^= state << 5;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%s%06x%s", TemporaryInfix, static_cast<unsigned>(state & 0xFFFFFF),
                  TemporarySuffix);
    std::free(write->temporaryPath);
    write->temporaryPath = joinText(write->targetPath, suffix);
    if (!write->temporaryPath) return fail(write, SafeWriteFailed, 0);
    int32_t error = 0;
    bool exists = false;
    write->stream = createSafeWriteTemporary(write->platform, write->temporaryPath, &error, &exists);
    if (write->stream) return true;
    // Only a name already in use is worth another attempt; any other error ends the loop with its
    // system code.
    if (!exists) return fail(write, SafeWriteFailed, error);
  }
  return fail(write, SafeWriteFailed, 0);
}

}  // namespace

bool beginSafeWrite(SafeWrite* write, const char* path, uint32_t waitMs) {
  *write = SafeWrite{};
  if (!path || !*path) return fail(write, SafeWriteFailed, 0);
  int32_t error = 0;
  write->platform = createSafeWritePlatform();
  if (!write->platform) return fail(write, SafeWriteFailed, 0);
  write->targetPath = resolveSafeWriteTarget(path, &error);
  if (write->targetPath) write->lockPath = joinText(write->targetPath, LockSuffix);
  if (!write->targetPath || !write->lockPath) {
    releaseRecord(write);
    // releaseRecord leaves the outcome alone, so recording the failure after it works. The code
    // stays 0 when joinText ran out of memory.
    return fail(write, SafeWriteFailed, error);
  }
  SafeWriteFailure failure = lockSafeWriteTarget(write->platform, write->lockPath, waitMs, &error);
  if (failure != SafeWriteOk) {
    releaseRecord(write);
    return fail(write, failure, error);
  }
  // Inspected under the lock: a second operation sees the file the first one left.
  failure = inspectSafeWriteTarget(write->platform, write->targetPath, &error);
  if (failure != SafeWriteOk) fail(write, failure, error);
  // The sweep must run before createTemporary: the new file's name matches the same pattern and
  // would be deleted too.
  if (failure == SafeWriteOk) removeStaleSafeWriteTemporaries(write->targetPath, cleanupReport);
  if (failure != SafeWriteOk || !createTemporary(write)) {
    unlockSafeWriteTarget(write->platform, write->lockPath);
    releaseRecord(write);
    return false;
  }
  return true;
}

bool restartSafeWrite(SafeWrite* write) {
  if (!write->stream) return fail(write, SafeWriteFailed, 0);
  // freopen closes the old stream even when it fails. Storing its null result keeps
  // commitSafeWrite and abandonSafeWrite from closing that stream again.
  write->stream = std::freopen(write->temporaryPath, "wb", write->stream);
  return write->stream || fail(write, SafeWriteFailed, lastSystemError());
}

void noteSafeWriteError(SafeWrite* write) {
  if (write) fail(write, SafeWriteFailed, lastSystemError());
}

bool commitSafeWrite(SafeWrite* write) {
  if (!write->platform || !write->stream) {
    abandonSafeWrite(write);
    return fail(write, SafeWriteFailed, 0);
  }
  int32_t error = 0;
  bool ok = write->outcome.failure == SafeWriteOk;  // a write that already failed is never put in place
  // Flushing moves stdio's buffer to the system before the seal step syncs the file. ferror also
  // catches an earlier failed write that a now successful flush would not show.
  if (ok && (std::fflush(write->stream) != 0 || std::ferror(write->stream))) {
    error = lastSystemError();
    ok = false;
  }
  // Sealing needs the descriptor still open, and follows the flush because later writes would
  // change the modification time it restores.
  if (ok) ok = sealSafeWriteTemporary(write->platform, write->stream, &error);
  // The stream is closed even after a failure, but a close error counts only if nothing failed
  // before it.
  if (std::fclose(write->stream) != 0 && ok) {
    error = lastSystemError();
    ok = false;
  }
  write->stream = nullptr;
  if (ok) ok = replaceSafeWriteTarget(write->platform, write->temporaryPath, write->targetPath, &error);
  if (!ok) {
    // When the writer had already noted an error, the code here is still 0 and fail keeps the
    // noted reason.
    fail(write, SafeWriteFailed, error);
    removeSafeWriteFile(write->temporaryPath);
  }
  // Unlocking comes after the rename, so the next holder inspects the finished file.
  unlockSafeWriteTarget(write->platform, write->lockPath);
  releaseRecord(write);
  return ok;
}

void abandonSafeWrite(SafeWrite* write) {
  // releaseRecord nulls the platform, which makes a second abandon, or one after commit, return
  // here.
  if (!write || !write->platform) return;
  if (write->stream) std::fclose(write->stream);
  write->stream = nullptr;
  if (write->temporaryPath) removeSafeWriteFile(write->temporaryPath);
  unlockSafeWriteTarget(write->platform, write->lockPath);
  releaseRecord(write);
}

void setSafeWriteCleanupReport(void (*report)(const char* removedPath)) { cleanupReport = report; }

// For target "a.txt" the length must be 5 + 4 + 6 + 4 = 19, as in "a.txt.~qm01af3c.tmp". Checking
// the length first keeps the comparisons after it inside the name.
bool isSafeWriteTemporaryName(const char* name, const char* targetName) {
  const size_t n = std::strlen(name), t = std::strlen(targetName), infix = sizeof TemporaryInfix - 1,
               suffix = sizeof TemporarySuffix - 1;
  if (n != t + infix + TemporaryHexDigits + suffix || !sameTargetName(name, targetName, t) ||
      std::memcmp(name + t, TemporaryInfix, infix) != 0 ||
      std::memcmp(name + n - suffix, TemporarySuffix, suffix) != 0)
    return false;
  for (size_t i = t + infix; i < t + infix + TemporaryHexDigits; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f')) return false;
  return true;
}

void reportSafeWriteOutcome(const SafeWrite* write, SafeWriteOutcome* out) {
  if (out) *out = write->outcome;
}

bool checkReadableFile(const char* path, SafeWriteOutcome* outcome) {
  SafeWriteOutcome result{SafeWriteOk, 0};
  std::error_code ec;
  // The error_code overload reports failures without throwing. Links are followed, so a link to a
  // regular file passes.
  std::filesystem::file_status status = std::filesystem::status(path ? path : "", ec);
  if (ec) result = SafeWriteOutcome{SafeWriteFailed, ec.value()};
  else if (std::filesystem::is_directory(status)) result.failure = SafeWriteIsFolder;
  else if (!std::filesystem::is_regular_file(status)) result.failure = SafeWriteNotRegular;
  if (outcome) *outcome = result;
  return result.failure == SafeWriteOk;
}
