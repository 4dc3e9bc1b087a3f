// The copies made ahead of the download's walk: a walk that stops early keeps only the copies
// it took (a read-only one made ahead goes too); a copy that failed ahead is made by the walk;
// a name met twice is left to the walk, so the first of two equal names wins as in a copy one
// file after the other. The tests look at the copies made ahead once the workers are idle
// (WaitCopyAheadIdle), never after a guessed time.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "batch/win32/copy_ahead.h"
#include "file_bytes.h"
#include "test_paths.h"

namespace {

std::string windowsForm(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Long enough that only a hang reaches it.
const DWORD HangBoundMs = 60000;

struct Lists {
  std::vector<std::string> sources, destinations;
  std::vector<const char*> sourcePointers, destinationPointers;
  void add(const std::string& source, const std::string& destination) {
    sources.push_back(source);
    destinations.push_back(destination);
  }
  void seal() {
    for (const std::string& s : sources) sourcePointers.push_back(s.c_str());
    for (const std::string& d : destinations) destinationPointers.push_back(d.c_str());
  }
};

TEST(CopyAhead, AStoppedWalkKeepsOnlyTheCopiesItTook) {
  const std::string dir = windowsForm(scratchDir());
  CreateDirectoryA((dir + "\\card").c_str(), nullptr);
  CreateDirectoryA((dir + "\\out").c_str(), nullptr);
  Lists lists;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "IMG_000" + std::to_string(i) + ".JPG";
    const std::vector<unsigned char> bytes(5000 + i, static_cast<unsigned char>(i));
    for (const char* folder : {"\\card\\", "\\out\\"}) {  // what a failed run left read-only
      SetFileAttributesA((dir + folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((dir + folder + name).c_str());
    }
    ASSERT_TRUE(writeFileBytes(dir + "\\card\\" + name, bytes));
    lists.add(dir + "\\card\\" + name, dir + "\\out\\" + name);
  }
  SetFileAttributesA(lists.sources[3].c_str(), FILE_ATTRIBUTE_READONLY);
  lists.seal();
  CopyAhead* ahead = StartCopyAhead(lists.sourcePointers.data(), lists.destinationPointers.data(), 6);
  ASSERT_NE(ahead, nullptr);
  if (!TakeCopyAhead(ahead, 0, nullptr, nullptr)) {
    ASSERT_TRUE(CopyToNewFile(lists.sourcePointers[0], lists.destinationPointers[0], nullptr, nullptr));
  }
  ASSERT_TRUE(WaitCopyAheadIdle(ahead, HangBoundMs));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(readFileBytes(lists.destinations[i]), readFileBytes(lists.sources[i])) << i;
  EXPECT_NE(GetFileAttributesA(lists.destinations[3].c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  StopCopyAhead(ahead);  // the walk stopped after the first file (Cancel or Abort)
  EXPECT_EQ(readFileBytes(lists.destinations[0]), readFileBytes(lists.sources[0]));
  for (int i = 1; i < 6; ++i) EXPECT_FALSE(exists(lists.destinations[i])) << i;
  SetFileAttributesA(lists.sources[3].c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyAhead, ANameMetTwiceIsLeftToTheWalk) {
  const std::string dir = windowsForm(scratchDir());
  for (const char* folder : {"\\a", "\\b", "\\out"}) CreateDirectoryA((dir + folder).c_str(), nullptr);
  Lists lists;
  const std::vector<unsigned char> first(3000, 'a'), second(4000, 'b');
  ASSERT_TRUE(writeFileBytes(dir + "\\b\\IMG_0001.JPG", second));
  ASSERT_TRUE(writeFileBytes(dir + "\\b\\IMG_0002.JPG", second));
  // The first file cannot be read yet (it fails ahead, as a card read error does) and is there
  // when the walk comes to it: the walk's copy of it must still find its name free.
  lists.add(dir + "\\a\\IMG_0001.JPG", dir + "\\out\\IMG_0001.JPG");
  lists.add(dir + "\\b\\IMG_0002.JPG", dir + "\\out\\IMG_0002.JPG");
  lists.add(dir + "\\b\\IMG_0001.JPG", dir + "\\out\\img_0001.jpg");  // the same name for the system
  lists.seal();
  CopyAhead* ahead = StartCopyAhead(lists.sourcePointers.data(), lists.destinationPointers.data(), 3);
  ASSERT_NE(ahead, nullptr);
  // Every copy the workers may make is settled: the first failed, the second is made, and the
  // third, whose name the first holds, is not made ahead.
  ASSERT_TRUE(WaitCopyAheadIdle(ahead, HangBoundMs));
  EXPECT_EQ(readFileBytes(lists.destinations[1]), second);
  EXPECT_FALSE(exists(lists.destinations[2]));
  ASSERT_TRUE(writeFileBytes(dir + "\\a\\IMG_0001.JPG", first));
  EXPECT_FALSE(TakeCopyAhead(ahead, 0, nullptr, nullptr));  // failed ahead: the walk makes it
  EXPECT_TRUE(CopyToNewFile(lists.sourcePointers[0], lists.destinationPointers[0], nullptr, nullptr));
  EXPECT_TRUE(TakeCopyAhead(ahead, 1, nullptr, nullptr));
  EXPECT_FALSE(TakeCopyAhead(ahead, 2, nullptr, nullptr));  // never made ahead
  EXPECT_FALSE(CopyToNewFile(lists.sourcePointers[2], lists.destinationPointers[2], nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  StopCopyAhead(ahead);
  EXPECT_EQ(readFileBytes(lists.destinations[0]), first);  // the first of the two names won
  EXPECT_EQ(readFileBytes(lists.destinations[1]), second);  // taken by the walk: kept
}

}  // namespace
