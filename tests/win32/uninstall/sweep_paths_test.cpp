// The cleanup program's SweepPaths in this process, with the pause between two tries set by the
// test: how many tries a held file gets and how long each pause asks for, and a file let go
// before the second try, without a verdict on the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"
#include "uninstall/win32/sweep.h"
#include "uninstall_fixtures.h"

namespace {

std::vector<DWORD> pauses;       // what each pause asked for
HeldFile* releaseAtPause = nullptr;  // let go at the first pause, when set

void recordPause(DWORD ms) {
  pauses.push_back(ms);
  if (releaseAtPause) releaseAtPause->release();
}

// Runs SweepPaths with the recording pause on `paths`, encoded as the uninstaller encodes them.
void sweep(std::vector<std::string> paths) {
  std::vector<char*> arguments;
  for (std::string& p : paths) {
    for (char& c : p)
      if (c == ' ') c = '|';
    arguments.push_back(&p[0]);
  }
  pauses.clear();
  SweepPauseFunction saved = SweepPause;
  SweepPause = recordPause;
  SweepPaths(static_cast<int>(arguments.size()), arguments.data());
  SweepPause = saved;
  releaseAtPause = nullptr;
}

}  // namespace

TEST(SweepPaths, AHeldFileGetsTenTriesWithNinePausesOfATenthOfASecond) {
  const std::string dir = scratchDir();
  const std::string file = makeUninstallerFile(dir);
  ASSERT_FALSE(file.empty());
  HeldFile held(file);
  ASSERT_FALSE(DeleteFileA(file.c_str())) << "the held file must resist deletion for this test";
  sweep({file});
  EXPECT_EQ(pauses, std::vector<DWORD>(9, 100)) << "ten tries, a pause of 100 ms between two";
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(exists(dir + "\\app"));
}

TEST(SweepPaths, AFileLetGoDuringThePauseGoesAtTheNextTryAndItsFolderAfterIt) {
  const std::string dir = scratchDir();
  const std::string app = dir + "\\my app";
  ASSERT_TRUE(makeFolders(app));
  ASSERT_TRUE(makeFile(app + "\\qmclear.exe"));
  ASSERT_TRUE(makeFile(app + "\\install.log"));
  HeldFile held(app + "\\qmclear.exe");  // the uninstaller still running
  releaseAtPause = &held;
  sweep({app + "\\qmclear.exe", app + "\\install.log"});
  EXPECT_EQ(pauses, std::vector<DWORD>{100}) << "one failed try, then the deletion";
  EXPECT_FALSE(exists(app + "\\qmclear.exe"));
  EXPECT_FALSE(exists(app + "\\install.log"));
  EXPECT_FALSE(exists(app));
}

TEST(SweepPaths, MissingFilesPathsAndInvalidNamesAreNotRetried) {
  const std::string dir = scratchDir();
  ASSERT_TRUE(makeFolders(dir + "\\left empty"));
  sweep({dir + "\\left empty\\gone.dll", dir + "\\no such folder\\x.txt", dir + "\\bad<name>.txt", ""});
  EXPECT_TRUE(pauses.empty());
  EXPECT_FALSE(exists(dir + "\\left empty")) << "the folder of a gone path is still tried";
}
