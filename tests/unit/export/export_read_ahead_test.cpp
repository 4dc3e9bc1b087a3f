// The export with its targets read on worker threads: byte for byte the serial export in every
// format, also when stopped early, when the caller adds files in another order than read ahead,
// and with null entries (the pipeline itself: tests/unit/base/work_ahead_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../jpeg/jpeg_fixture.h"
#include "export_fixture.h"

namespace {

std::string fileText(const std::string& path) {
  Bytes b = readFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Reads `ahead` on worker threads, then adds `added` (all of them when empty) in that order.
bool exportReadingAhead(const std::string& output, const std::vector<const char*>& ahead,
                        const std::vector<std::string>& added) {
  MetadataExport run;
  if (!BeginMetadataExport(&run, output.c_str(), CodePageWestern)) return false;
  ReadMetadataExportAhead(&run, ahead.data(), int(ahead.size()));
  for (const std::string& p : added) AddMetadataExportFile(&run, p.c_str());
  return FinishMetadataExport(&run, true);
}

std::vector<std::string> mixedTargets(const std::string& folder) {
  std::vector<std::string> paths = corpusTargets(60);
  std::vector<std::string> hostile = writeHostileFiles(folder);
  paths.insert(paths.begin() + paths.size() / 2, hostile.begin(), hostile.end());
  paths.push_back(folder + "/absent.jpg");  // unreadable files keep their rows
  paths.push_back(folder);
  paths.push_back(paths.front());  // the same file twice
  return paths;
}

TEST(ExportReadAhead, SameBytesAsTheSerialExportInEveryFormat) {
  std::string dir = testScratchDir();
  std::vector<std::string> paths = mixedTargets(dir);
  std::vector<const char*> ahead;
  for (const std::string& p : paths) ahead.push_back(p.c_str());
  for (const char* name : {"list.txt", "list.htm", "list.sql"}) {
    std::string serial = dir + "/serial-" + name, parallel = dir + "/parallel-" + name;
    ASSERT_TRUE(exportFiles(serial, paths, CodePageWestern));
    ASSERT_TRUE(exportReadingAhead(parallel, ahead, paths));
    EXPECT_EQ(fileText(serial), fileText(parallel)) << name;
  }
}

TEST(ExportReadAhead, StoppedEarlyOtherOrderAndNullEntries) {
  std::string dir = testScratchDir();
  std::vector<std::string> paths = mixedTargets(dir);
  std::vector<const char*> ahead;
  for (const std::string& p : paths) ahead.push_back(p.c_str());
  // A Cancel after five files: the files read ahead beyond them are discarded.
  std::vector<std::string> firstFive(paths.begin(), paths.begin() + 5);
  ASSERT_TRUE(exportFiles(dir + "/five.txt", firstFive, CodePageWestern));
  ASSERT_TRUE(exportReadingAhead(dir + "/five-ahead.txt", ahead, firstFive));
  EXPECT_EQ(fileText(dir + "/five.txt"), fileText(dir + "/five-ahead.txt"));
  // Added in the reverse order of the read-ahead: each file is read where it is added.
  std::vector<std::string> reversed(paths.rbegin(), paths.rend());
  ASSERT_TRUE(exportFiles(dir + "/reversed.txt", reversed, CodePageWestern));
  ASSERT_TRUE(exportReadingAhead(dir + "/reversed-ahead.txt", ahead, reversed));
  EXPECT_EQ(fileText(dir + "/reversed.txt"), fileText(dir + "/reversed-ahead.txt"));
  // Null entries (targets the list could not name) are passed over, as the batch frame does.
  std::vector<const char*> withGaps;
  std::vector<std::string> named;
  for (size_t i = 0; i < paths.size(); ++i) {
    withGaps.push_back(i % 3 == 1 ? nullptr : paths[i].c_str());
    if (i % 3 != 1) named.push_back(paths[i]);
  }
  ASSERT_TRUE(exportFiles(dir + "/gaps.txt", named, CodePageWestern));
  ASSERT_TRUE(exportReadingAhead(dir + "/gaps-ahead.txt", withGaps, named));
  EXPECT_EQ(fileText(dir + "/gaps.txt"), fileText(dir + "/gaps-ahead.txt"));
}

}  // namespace
