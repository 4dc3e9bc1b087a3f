// The hand-over to the cleanup program: its path in the temporary folder, the command line
// with "|" for blanks, the decoding back, and the deferred-path list that feeds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uninstall/cleanup_command.h"
#include "uninstall/deferred_paths.h"

TEST(CleanupCommand, ProgramPathInTheTemporaryFolder) {
  EXPECT_EQ(cleanupProgramPath("C:\\Temp\\"), "C:\\Temp\\_sweep.exe");
  EXPECT_EQ(cleanupProgramPath("C:\\Temp"), "C:\\Temp\\_sweep.exe");
}

TEST(CleanupCommand, QuotedProgramThenOneArgumentPerPathWithBarsForBlanks) {
  struct Case {
    std::vector<std::string> paths;
    const char* line;
  } cases[] = {
      {{}, "\"C:\\Temp dir\\_sweep.exe\""},
      {{"C:\\Program Files\\App\\qmclear.exe"}, "\"C:\\Temp dir\\_sweep.exe\" C:\\Program|Files\\App\\qmclear.exe"},
      {{"C:\\A\\x.dll", "C:\\A  B\\ y .txt", "C:\\A\\install.log"},
       "\"C:\\Temp dir\\_sweep.exe\" C:\\A\\x.dll C:\\A||B\\|y|.txt C:\\A\\install.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(buildCleanupCommandLine("C:\\Temp dir\\_sweep.exe", c.paths), c.line);
}

TEST(CleanupCommand, DecodingGivesThePathBack) {
  for (const char* path : {"C:\\Program Files\\App\\qmclear.exe", "C:\\A  B\\ y .txt", "plain", ""}) {
    std::string encoded = buildCleanupCommandLine("p", {path}).substr(4);  // after "\"p\" "
    EXPECT_EQ(encoded.find(' '), std::string::npos) << path;
    decodeCleanupArgument(&encoded[0]);
    EXPECT_EQ(encoded, path);
  }
}

TEST(DeferredPathList, AppendsCopiesInOrderAndClears) {
  ClearDeferredPaths();
  char path[] = "C:\\App\\qmclear.exe";
  ASSERT_TRUE(AppendDeferredPath(path));
  path[0] = 'D';  // the list keeps its own copy
  ASSERT_TRUE(AppendDeferredPath("C:\\App\\install.log"));
  ASSERT_TRUE(AppendDeferredPath("C:\\App\\qmclear.exe"));  // repeats are kept
  EXPECT_EQ(DeferredPaths(), (std::vector<std::string>{"C:\\App\\qmclear.exe", "C:\\App\\install.log",
                                                       "C:\\App\\qmclear.exe"}));
  ClearDeferredPaths();
  EXPECT_TRUE(DeferredPaths().empty());
}
