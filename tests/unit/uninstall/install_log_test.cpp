// Reading "install.log": line cutting and counting, directives in any case, the folder and mode
// each entry leaves, the COM-server test and the progress positions of the bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_paths.h"
#include "uninstall/install_log.h"

namespace {

// The lines readInstallLogLine finds in `bytes` (written to a file, read back in binary mode).
std::vector<std::string> linesOf(const std::string& bytes, unsigned* counted = nullptr) {
  // The bytes take the way of a real log, through a file on disk. Opened in text mode, Windows
  // would turn CR LF into LF before the reader sees it, and the cases about CR would test nothing.
  const std::string path = scratchDir() + "/install.log";
  EXPECT_TRUE(writeFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  std::vector<std::string> lines;
  // ASSERT_NE cannot be used in a function that returns a value, so a failed open is recorded by
  // the EXPECT above and leaves here with no lines.
  if (!f) return lines;
  if (counted) {
    *counted = countInstallLogLines(f);
    // Counting moves the file position, so the reading loop below needs the file back at its
    // start. Without this it would miss the lines already counted.
    std::rewind(f);
  }
  std::string line;
  while (readInstallLogLine(f, line)) lines.push_back(line);
  std::fclose(f);
  return lines;
}

}  // namespace

// Counting and reading must cut the file alike, so each case checks both. In "keep\rdrop\nnext\n"
// the first line ends at the CR, "drop" is skipped up to the LF, and both arrive at 2.
TEST(InstallLogLines, CutAtTheFirstCrOrLf) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"LF endings", "a\nbb\n", {"a", "bb"}},
      {"CR LF endings", "a\r\nbb\r\n", {"a", "bb"}},
      {"last line without an end", "a\nlast", {"a", "last"}},
      {"empty lines are lines", "\n\r\nx\n", {"", "", "x"}},
      {"text after a lone CR belongs to no line", "keep\rdrop\nnext\n", {"keep", "next"}},
      {"blanks are kept", " lead and trail \n", {" lead and trail "}},
  };
  for (const Case& c : cases) {
    unsigned counted = 0;
    // This call also fills `counted`, so it has to come before the check of the count.
    EXPECT_EQ(linesOf(c.bytes, &counted), c.lines) << c.name;
    EXPECT_EQ(counted, c.lines.size()) << c.name;
  }
}

TEST(InstallLogLines, AnOverlongLineKeeps1022CharactersAndItsRestIsNoEntry) {
  // 1022 characters are the line; the tail "evil.dll" must not come back as an item of its own.
  const std::string head(InstallLogLineMax, 'x');
  unsigned counted = 0;
  // The count must skip the tail as well: taking "evil.dll" for a line would make it 3 instead of
  // 2.
  const std::vector<std::string> lines = linesOf(head + "evil.dll\r\nnext\n", &counted);
  // Stops the test here on a wrong size, because lines[0] and lines[1] are read next.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], head);
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(counted, 2u);
  // Exactly 1022 characters fit whole.
  EXPECT_EQ(linesOf(head.substr(1) + "y\n"), std::vector<std::string>{head.substr(1) + "y"});
}

// All steps share one cursor, so their order matters: each row expects what the rows before it
// left behind. A DIR line keeps the key and a REG_ line keeps the folder, which is why
// "Software\\Maker\\App" outlives "DIR= spaced". Blanks count: " DIR=x" is an ordinary item, and
// "DIR= spaced" keeps its blank in the folder. An empty "DIR=" gives an empty folder without a
// backslash, so "loose.txt" stays bare.
TEST(InstallLogEntries, DirectivesInAnyCaseSetTheMode) {
  InstallLogCursor cursor;
  startInstallLog(cursor, "C:\\Own\\");
  struct Step {
    const char* line;
    InstallLogEntryKind kind;
    const char* path;  // file items: the path built
    // Mode, folder and key are the cursor's state after the line, not parts of the returned entry.
    InstallLogMode mode;
    const char* folder;
    const char* key;
  } steps[] = {
      // Before any directive: file mode in the uninstaller's folder.
      {"readme.txt", InstallLogEntryKind::FileItem, "C:\\Own\\readme.txt", InstallLogMode::File, "C:\\Own\\", ""},
      {"dir=C:\\App", InstallLogEntryKind::Directive, "", InstallLogMode::File, "C:\\App\\", ""},
      {"bin\\a.ocx", InstallLogEntryKind::FileItem, "C:\\App\\bin\\a.ocx", InstallLogMode::File, "C:\\App\\", ""},
      {"Dir=D:\\Data\\", InstallLogEntryKind::Directive, "", InstallLogMode::File, "D:\\Data\\", ""},
      {"", InstallLogEntryKind::FileItem, "D:\\Data\\", InstallLogMode::File, "D:\\Data\\", ""},
      {"reg_lm=Software\\Maker\\App", InstallLogEntryKind::Directive, "", InstallLogMode::LocalMachine, "D:\\Data\\",
       "Software\\Maker\\App"},
      {"Settings\\Window", InstallLogEntryKind::RegistryItem, "", InstallLogMode::LocalMachine, "D:\\Data\\",
       "Software\\Maker\\App"},
      {"DIR= spaced", InstallLogEntryKind::Directive, "", InstallLogMode::File, " spaced\\", "Software\\Maker\\App"},
      {"Reg_Cr=.qmx", InstallLogEntryKind::Directive, "", InstallLogMode::ClassesRoot, " spaced\\", ".qmx"},
      {" DIR=x", InstallLogEntryKind::RegistryItem, "", InstallLogMode::ClassesRoot, " spaced\\", ".qmx"},
      {"DIR=", InstallLogEntryKind::Directive, "", InstallLogMode::File, "", ".qmx"},
      {"loose.txt", InstallLogEntryKind::FileItem, "loose.txt", InstallLogMode::File, "", ".qmx"},
      {"REG_LM=", InstallLogEntryKind::Directive, "", InstallLogMode::LocalMachine, "", ""},
      {"DI=R", InstallLogEntryKind::RegistryItem, "", InstallLogMode::LocalMachine, "", ""},
  };
  for (const Step& s : steps) {
    const InstallLogEntry entry = readInstallLogEntry(cursor, s.line);
    EXPECT_EQ(entry.kind, s.kind) << s.line;
    // The item is compared only for file and registry lines, where it is the whole line unchanged.
    if (s.kind != InstallLogEntryKind::Directive) {
      EXPECT_EQ(entry.item, s.line);
    }
    // Checked for every kind: directives and registry items must leave the path empty.
    EXPECT_EQ(entry.path, s.path) << s.line;
    EXPECT_EQ(cursor.mode, s.mode) << s.line;
    EXPECT_EQ(cursor.folder, s.folder) << s.line;
    EXPECT_EQ(cursor.key, s.key) << s.line;
  }
}

TEST(InstallLogEntries, ItemPathsAreJoinedAsWrittenEvenWhenTheyLeaveTheFolder) {
  // The log is the installer's: an item with ".." names a file outside the folder, and the
  // uninstaller deletes what the log lists.
  InstallLogCursor cursor;
  startInstallLog(cursor, "C:\\Own\\");
  // Called for its effect on the cursor: the folder becomes "C:\\App\\", with the missing
  // backslash added.
  readInstallLogEntry(cursor, "DIR=C:\\App");
  EXPECT_EQ(readInstallLogEntry(cursor, "..\\Shared\\x.dll").path, "C:\\App\\..\\Shared\\x.dll");
}

// Only the end of the path counts, so "a.dll.txt" fails, and the dot is required, so "adll" fails.
// The bare ".dll" fails too, while "x.Dll", one character longer, passes.
TEST(InstallLogEntries, ComServersEndInDllOrOcxInAnyCase) {
  struct Case {
    const char* path;
    bool com;
  } cases[] = {
      {"C:\\App\\a.dll", true}, {"C:\\App\\B.OCX", true}, {"x.Dll", true},  {"C:\\App\\a.dl", false},
      {"C:\\App\\a.dll.txt", false}, {".dll", false},   {"a.exe", false}, {"", false},
      {"C:\\App\\adll", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isComServerFile(c.path), c.com) << c.path;
}

// The position is done * 65535 / total, with halves rounded up: 2 of 4 is 32767.5 and gives 32768,
// 3 of 4 is 49151.25 and gives 49151. 1 of 131070 is exactly one half and gives 1, and one more in
// the total gives 0. A total of 0 answers -1, as MulDiv does.
TEST(InstallLogProgress, RoundsToTheNearestLikeMulDiv) {
  struct Case {
    // Unsigned, as the last check passes 4000000000, which is beyond a signed 32-bit int; its
    // product with 65535 also needs more than 32 bits.
    unsigned done, total;
    int position;
  } cases[] = {
      {1, 4, 16384}, {2, 4, 32768}, {3, 4, 49151}, {4, 4, 65535}, {1, 1, 65535}, {1, 3, 21845},
      {2, 3, 43690}, {1, 2, 32768}, {1, 131070, 1}, {1, 131071, 0}, {0, 5, 0},   {3, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(progressPosition(c.done, c.total), c.position) << c.done << "/" << c.total;
  // Large logs do not overflow.
  EXPECT_EQ(progressPosition(4000000000u, 4000000000u), 65535);
}
