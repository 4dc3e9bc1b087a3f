// The cleanup program _sweep.exe run as the uninstaller starts it: paths with "|" for blanks,
// deletions retried while a file is held (the tries themselves are counted in
// sweep_paths_test.cpp), then the folder directly above each path removed when it holds only
// plain empty folders. It always ends with exit code 0.
#include <gtest/gtest.h>

#include <string>

#include "message_pump.h"
#include "program_driver.h"
#include "test_paths.h"
#include "uninstall/cleanup_command.h"
#include "uninstall_fixtures.h"

namespace {

const std::string sweepExe = hostPath(QM_SWEEP_EXE);

// Runs the cleanup program on `paths` (encoded as the uninstaller encodes them), from
// `directory`, and returns its exit code (-1 when it did not end before the hang bound).
long runSweep(const std::vector<std::string>& paths, const std::string& directory) {
  const std::string line = buildCleanupCommandLine(sweepExe, paths);
  ProgramRun run;
  if (!run.startWithLine(sweepExe, line, directory)) return -1;
  DWORD code = 0;
  if (!run.waitForExit(HangBoundMs, &code)) return -1;
  return static_cast<long>(code);
}

}  // namespace

TEST(CleanupProgram, DeletesThePathsThenRemovesTheFolderDirectlyAboveEach) {
  const std::string dir = scratchDir();
  const std::string app = dir + "\\Program Files\\My App";
  ASSERT_TRUE(makeFolders(app + "\\empty\\deeper"));
  ASSERT_TRUE(makeFile(app + "\\qm clear.exe"));
  ASSERT_TRUE(makeFile(app + "\\install.log"));
  ASSERT_TRUE(makeFolders(dir + "\\Program Files\\Other"));
  ASSERT_TRUE(makeFile(dir + "\\Program Files\\Other\\stays.txt"));
  // The folder is named by the first path and emptied only by the second: all deletions come first.
  EXPECT_EQ(runSweep({app + "\\qm clear.exe", app + "\\install.log"}, app), 0);
  EXPECT_FALSE(exists(app + "\\qm clear.exe"));
  EXPECT_FALSE(exists(app));
  EXPECT_TRUE(exists(dir + "\\Program Files")) << "only the folder directly above a path is tried";
  EXPECT_TRUE(exists(dir + "\\Program Files\\Other\\stays.txt"));
}

TEST(CleanupProgram, FoldersThatStillHoldSomethingStay) {
  const std::string dir = scratchDir();
  struct Case {
    const char* name;
    const char* leftover;  // made inside the folder besides the deferred file
    bool folder;           // the leftover is a folder (made hidden)
  } cases[] = {{"a file", "user.txt", false}, {"a hidden sub-folder", ".hidden", true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string app = dir + "\\case" + std::to_string(n++);
    ASSERT_TRUE(makeFolders(app));
    ASSERT_TRUE(makeFile(app + "\\qmclear.exe"));
    const std::string leftover = app + "\\" + c.leftover;
    if (c.folder) {
      ASSERT_TRUE(makeFolders(leftover));
      SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
      ASSERT_TRUE(GetFileAttributesA(leftover.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    } else {
      ASSERT_TRUE(makeFile(leftover));
    }
    EXPECT_EQ(runSweep({app + "\\qmclear.exe"}, app), 0) << c.name;
    EXPECT_FALSE(exists(app + "\\qmclear.exe")) << c.name;
    EXPECT_TRUE(exists(leftover)) << c.name;
  }
}

// The cleanup program the uninstaller starts may meet the uninstaller's own file still held. A
// test that names a go-ahead event makes every pause wait for it: whenever the file is let go,
// before the first try or between two, the tries do not run out before the go-ahead.
TEST(CleanupProgram, AFileLetGoBeforeTheGoAheadIsDeleted) {
  const std::string dir = scratchDir();
  const std::string file = makeUninstallerFile(dir);
  ASSERT_FALSE(file.empty());
  HeldFile held(file);
  ASSERT_FALSE(DeleteFileA(file.c_str())) << "the held file must resist deletion for this test";
  CleanupGoAhead goAhead;
  ProgramRun run;
  ASSERT_TRUE(run.startWithLine(sweepExe, buildCleanupCommandLine(sweepExe, {file}), dir));
  held.release();  // the uninstaller ending, at whatever moment of the cleanup program's tries
  goAhead.give();
  DWORD code = 99;
  ASSERT_TRUE(run.waitForExit(HangBoundMs, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(exists(file));
  EXPECT_FALSE(exists(dir + "\\app"));
}

TEST(CleanupProgram, GivesUpOnAFileThatStaysHeldAndStillEndsWithZero) {
  const std::string dir = scratchDir();
  const std::string file = makeUninstallerFile(dir);
  ASSERT_FALSE(file.empty());
  HeldFile held(file);
  // How many tries and how long each pause: SweepPaths in this process (sweep_paths_test.cpp).
  EXPECT_EQ(runSweep({file}, dir), 0);
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(exists(dir + "\\app"));
}

TEST(CleanupProgram, GonePathsAreNotRetriedButTheirFoldersAreTried) {
  const std::string dir = scratchDir();
  ASSERT_TRUE(makeFolders(dir + "\\left empty"));
  EXPECT_EQ(runSweep({dir + "\\left empty\\gone.dll", dir + "\\no such folder\\x.txt", "no-backslash"}, dir), 0);
  EXPECT_FALSE(exists(dir + "\\left empty"));
}

TEST(CleanupProgram, WithoutArgumentsOrWithEmptyOnesItOnlyEnds) {
  const std::string dir = scratchDir();
  ASSERT_TRUE(makeFile(dir + "\\untouched.txt"));
  for (const char* arguments : {"", "\"\" \"\""}) {
    ProgramRun r;
    ASSERT_TRUE(r.start(sweepExe, arguments, dir));
    DWORD code = 99;
    ASSERT_TRUE(r.waitForExit(HangBoundMs, &code)) << arguments;
    EXPECT_EQ(code, 0u) << arguments;
  }
  EXPECT_TRUE(exists(dir + "\\untouched.txt"));
}
