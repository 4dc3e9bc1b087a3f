// The Win32 implementation of the safe write path under Wine: a replace keeps the original's times
// and attributes, a read-only file is refused and left as it was, the lock keeps a second writer out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_paths.h"
#include "base/safe_write.h"

namespace {

std::string contentOf(const std::string& path) {
  std::vector<unsigned char> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void put(const std::string& path, const std::string& content) {
  // ASSERT_TRUE works only in a function returning void, and on failure it leaves just this
  // helper: the calling test is marked failed but runs on.
  ASSERT_TRUE(writeFileBytes(path, std::vector<unsigned char>(content.begin(), content.end())));
}

// One whole save: begin, write, commit. False can mean a refused begin or a failed commit; the
// outcome goes with w, so tests that check the reason call beginSafeWrite themselves.
bool writeAndCommit(const std::string& path, const std::string& content) {
  SafeWrite w;
  if (!beginSafeWrite(&w, path.c_str(), 0)) return false;
  std::fwrite(content.data(), 1, content.size(), w.stream);
  return commitSafeWrite(&w);
}

// Splits the 64-bit count into its two halves: 0x100000002 gives low 2 and high 1. ticksOf joins
// them again.
FILETIME fileTime(uint64_t ticks) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t ticksOf(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

TEST(SafeWriteWin32, AReplaceKeepsTheTimesAndAttributes) {
  const std::string target = scratchDir() + "\\photo.jpg";
  put(target, "original");
  // In units of 100 ns these end in .1234567 and .7654321 seconds, so a save that rounded the
  // times would fail the exact comparisons below.
  const FILETIME accessed = fileTime(127000000001234567ull), written = fileTime(128000000007654321ull);
  HANDLE h = CreateFileA(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The null creation time leaves that one as it is.
  ASSERT_TRUE(SetFileTime(h, nullptr, &accessed, &written));
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  ASSERT_TRUE(writeAndCommit(target, "result"));
  // For a missing file this is INVALID_FILE_ATTRIBUTES, all bits set, which would pass both
  // checks; the open after them is what proves the file exists.
  DWORD attributes = GetFileAttributesA(target.c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << std::hex << attributes;
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_ARCHIVE) << std::hex << attributes;
  h = CreateFileA(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME created, accessedNow, writtenNow;
  ASSERT_TRUE(GetFileTime(h, &created, &accessedNow, &writtenNow));
  CloseHandle(h);
  // Access and write times round-trip at 100 ns under Wine; it stores no creation time.
  EXPECT_EQ(ticksOf(accessedNow), ticksOf(accessed));
  EXPECT_EQ(ticksOf(writtenNow), ticksOf(written));
  EXPECT_EQ(contentOf(target), "result");  // read last: reading moves the access time
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SafeWriteWin32, AReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
  const std::string dir = scratchDir(), target = dir + "\\photo.jpg";
  put(target, "original");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  SafeWrite w;
  EXPECT_FALSE(beginSafeWrite(&w, target.c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteReadOnly);
  EXPECT_EQ(contentOf(target), "original");
  EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
  WIN32_FIND_DATAA found;
  // A search that matches nothing returns INVALID_HANDLE_VALUE, so here the failed call is the
  // wanted result.
  HANDLE search = FindFirstFileA((dir + "\\*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no temporary file was made";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  // Windows does not delete a read-only file, so the attribute must go before the folder can be
  // cleaned.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A folder is refused too, with its own message.
  EXPECT_FALSE(beginSafeWrite(&w, dir.c_str(), 0));
  // The same w still held SafeWriteReadOnly from the first refusal, so this also shows that each
  // begin sets the outcome anew.
  EXPECT_EQ(w.outcome.failure, SafeWriteIsFolder);
}

TEST(SafeWriteWin32, TheLockIsHeldUntilTheCommitAndGoesWithIt) {
  const std::string dir = scratchDir(), target = dir + "\\photo.jpg";
  put(target, "original");
  SafeWrite first, second;
  ASSERT_TRUE(beginSafeWrite(&first, target.c_str(), 0));
  EXPECT_NE(GetFileAttributesA(first.lockPath), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(beginSafeWrite(&second, target.c_str(), 0));
  EXPECT_EQ(second.outcome.failure, SafeWriteBusy);
  // The thread making this call also holds the first lock, so nothing can release it meanwhile and
  // busy is the only possible end.
  EXPECT_FALSE(beginSafeWrite(&second, target.c_str(), 50));
  EXPECT_EQ(second.outcome.failure, SafeWriteBusy);
  std::fputs("first", first.stream);
  // Copied before the commit, so that the check for the lock file does not depend on what the
  // commit leaves in first.
  const std::string lockPath = first.lockPath;
  ASSERT_TRUE(commitSafeWrite(&first));  // the original was closed: the replace itself succeeds
  EXPECT_EQ(GetFileAttributesA(lockPath.c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file is gone";
  EXPECT_EQ(contentOf(target), "first");
  // A new begin on the same path succeeds only if the commit released the lock.
  ASSERT_TRUE(writeAndCommit(target, "second"));
  EXPECT_EQ(contentOf(target), "second");
}

TEST(SafeWriteWin32, AFailureCarriesTheSystemsReason) {
  SafeWrite w;
  EXPECT_FALSE(beginSafeWrite(&w, (scratchDir() + "\\no\\such\\folder\\x.jpg").c_str(), 0));
  EXPECT_EQ(w.outcome.failure, SafeWriteFailed);
  // Windows gives this code when a folder on the way is missing; a missing file in an existing
  // folder would be ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(w.outcome.systemError, static_cast<int32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_STRNE(systemErrorText(w.outcome.systemError), "");
}
