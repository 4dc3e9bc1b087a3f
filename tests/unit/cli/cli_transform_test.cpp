// quillmark-cli transform end to end (native build): a transform into a new file equals the same
// transform in place, which keeps the file's modification time; refused files stay untouched.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <string>

#include "test_paths.h"
#include "transform/transform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>

namespace {

CliRun cli(const std::string& arguments) { return runCli(arguments); }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Whole seconds; 0 when the file cannot be examined, which never equals the stamp the test sets.
time_t modificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void setModificationTime(const std::string& path, time_t when) {
  // The first field is the access time and the second the modification time; both get the same
  // value.
  struct utimbuf times = {when, when};
  utime(path.c_str(), &times);
}

// Width and height from the SOF0 segment of a JPEG file's bytes; 0 x 0 without one.
std::pair<int, int> frameSize(const std::vector<unsigned char>& b) {
  // Starts after the two-byte start marker and hops from segment to segment. A segment is 0xFF, a
  // marker byte and a big-endian length that counts its own two bytes, hence the step of 2 plus
  // the length: a length of 16 at offset 2 leads to offset 20. In the frame segment the height is
  // at i + 5 and the width at i + 7. The bound keeps i + 8 inside the data, and a byte other than
  // 0xFF ends the walk.
  for (size_t i = 2; i + 8 < b.size() && b[i] == 0xFF; i += 2 + (b[i + 2] << 8 | b[i + 3]))
    if (b[i + 1] == 0xC0) return {b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
  return {0, 0};
}

}  // namespace

// Runs eight operations both ways from the same bytes and compares the files whole, so metadata
// has to agree as well as the picture.
TEST(CliTransform, InPlaceEqualsTheTransformIntoANewFileAndKeepsTheTime) {
  QM_REQUIRE_CORPUS();
  const std::string source = corpusFile("Canon_40D.jpg");
  const std::vector<unsigned char> original = readFileBytes(source);
  ASSERT_FALSE(original.empty());
  const std::string dir = scratchDir();
  for (const char* op : {"mirror-x", "mirror-y", "rotate-right", "rotate-180", "rotate-left", "negative",
                         "transpose", "transverse"}) {
    const std::string expected = dir + "/expected-" + op + ".jpg";
    CliRun into = cli(std::string("transform ") + op + " " + quoted(source) + " " + quoted(expected));
    ASSERT_EQ(into.status, 0) << op << ": " << into.out;
    const std::string file = dir + "/in-place-" + op + ".jpg";
    ASSERT_TRUE(writeFileBytes(file, original));
    const time_t stamp = 1300000000;  // 2011-03-13
    // Must come after the file is written and before the command, because the write itself sets
    // the time to now.
    setModificationTime(file, stamp);
    CliRun inPlace = cli(std::string("transform ") + op + " --in-place " + quoted(file));
    ASSERT_EQ(inPlace.status, 0) << op << ": " << inPlace.out;
    EXPECT_EQ(readFileBytes(file), readFileBytes(expected)) << op;
    // Guards against both ways agreeing only because neither changed anything.
    EXPECT_NE(readFileBytes(file), original) << op;
    EXPECT_EQ(modificationTime(file), stamp) << op;
  }
  EXPECT_EQ(readFileBytes(source), original) << "the source of a transform into a new file is read only";
}

// Partial blocks sit only at the right and bottom edges, and one that would move to the left or
// top is dropped. 100 is 12 blocks and 4 pixels, 68 is 8 blocks and 4, so a trimmed side becomes
// 96 or 64. Rotate-right brings the bottom edge to the left: 68 is cut to 64 and the sides swap,
// giving 64 x 100. Rotate-left cuts the width instead and gives 68 x 96. Negative moves no block
// and keeps 100 x 68.
TEST(CliTransform, TrimDropsThePartialBlocksTheOperationMoves) {
  QM_REQUIRE_CORPUS();
  const std::string source = corpusFile("Canon_40D.jpg");  // 100 x 68 in 4:4:4: 4 pixels over on each side
  const std::string dir = scratchDir();
  struct Case {
    const char* op;
    int width, height;
  } cases[] = {{"mirror-x", 96, 68},     {"mirror-y", 100, 64},  {"rotate-right", 64, 100},
               {"rotate-180", 96, 64},   {"rotate-left", 68, 96}, {"negative", 100, 68}};
  for (const Case& c : cases) {
    const std::string out = dir + "/trimmed-" + c.op + ".jpg";
    CliRun r = cli(std::string("transform ") + c.op + " --trim " + quoted(source) + " " + quoted(out));
    ASSERT_EQ(r.status, 0) << c.op << ": " << r.out;
    EXPECT_EQ(frameSize(readFileBytes(out)), std::make_pair(c.width, c.height)) << c.op;
  }
  // In place over several files, the option after the files.
  const std::string file = dir + "/in-place.jpg";
  ASSERT_TRUE(writeFileBytes(file, readFileBytes(source)));
  CliRun r = cli("transform rotate-right --in-place " + quoted(file) + " --trim");
  ASSERT_EQ(r.status, 0) << r.out;
  // The reference was written by the loop above, so the loop has to keep its rotate-right case and
  // its file naming.
  EXPECT_EQ(readFileBytes(file), readFileBytes(dir + "/trimmed-rotate-right.jpg"));
}

TEST(CliTransform, PerfectRefusesPartialBlocksThatWouldMoveAndWritesNothing) {
  QM_REQUIRE_CORPUS();
  const std::string source = corpusFile("Canon_40D.jpg");  // 100 x 68 in 4:4:4
  const std::vector<unsigned char> original = readFileBytes(source);
  const std::string dir = scratchDir();
  // Trimmed on both sides, the same photograph is whole blocks: every operation goes through.
  const std::string whole = dir + "/whole.jpg";
  // Trimming 100 x 68 on both sides leaves 96 x 64, which is 12 x 8 whole blocks.
  ASSERT_EQ(cli("transform rotate-180 --trim " + quoted(source) + " " + quoted(whole)).status, 0);
  for (const char* op : {"mirror-x", "mirror-y", "rotate-right", "rotate-180", "rotate-left", "negative"}) {
    const std::string refused = dir + "/refused-" + op + ".jpg";
    CliRun r = cli(std::string("transform ") + op + " --perfect " + quoted(source) + " " + quoted(refused));
    // Negative leaves the blocks where they are, so partial ones do not matter to it and --perfect
    // lets it through.
    const bool moves = std::string(op) != "negative";
    EXPECT_EQ(r.status, moves ? 1 : 0) << op << ": " << r.out;
    // A file that does not exist is expected to read as empty, so this one line checks both that
    // refused operations write nothing and that negative writes something.
    EXPECT_EQ(readFileBytes(refused).empty(), moves) << op << ": nothing is written for a refused file";
    if (moves) {
      EXPECT_NE(r.out.find("100 x 68 pixels are not whole 8 x 8 blocks"), std::string::npos) << op << ": " << r.out;
    }
    const std::string perfect = dir + "/perfect-" + op + ".jpg", plain = dir + "/plain-" + op + ".jpg";
    ASSERT_EQ(cli(std::string("transform ") + op + " --perfect " + quoted(whole) + " " + quoted(perfect)).status, 0) << op;
    ASSERT_EQ(cli(std::string("transform ") + op + " " + quoted(whole) + " " + quoted(plain)).status, 0) << op;
    // On whole blocks the option only checks: the output must be the same bytes as without it.
    EXPECT_EQ(readFileBytes(perfect), readFileBytes(plain)) << op;
  }
  // In place: the refused file is left as it was, the others of the command are transformed.
  const std::string a = dir + "/a.jpg", b = dir + "/b.jpg";
  ASSERT_TRUE(writeFileBytes(a, original));
  ASSERT_TRUE(writeFileBytes(b, readFileBytes(whole)));
  CliRun r = cli("transform mirror-y --perfect --in-place " + quoted(a) + " " + quoted(b));
  // One refused file is enough to make the exit status 1, although the other file is transformed.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(readFileBytes(a), original);
  // The reference is the mirror-y output made from the same whole-block photograph in the loop
  // above.
  EXPECT_EQ(readFileBytes(b), readFileBytes(dir + "/perfect-mirror-y.jpg"));
}

TEST(CliTransform, HelpDescribesEveryOperationAndOption) {
  CliRun r = cli("transform --help");
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> words = {"--trim", "--perfect", "--in-place", "--force"};
  // The names come from the program's own table, so an operation added there fails this test until
  // the help describes it.
  for (const TransformCommand& c : TransformCommands) words.push_back(c.name);
  // The pattern is a line break, two spaces, the word and a space. A mention inside a sentence
  // does not match, nor does a longer word that merely begins the same way.
  for (const std::string& word : words)
    EXPECT_NE(r.out.find("\n  " + word + " "), std::string::npos) << word << " has no line of its own:\n" << r.out;
}

TEST(CliThreads, AnyThreadCountGivesTheSameFilesAndABadOneIsRefused) {
  QM_REQUIRE_CORPUS();
  const std::string source = corpusFile("Canon_40D.jpg");
  const std::string dir = scratchDir();
  // Holds the decoded picture and the rotated file of the one-thread round; the eight-thread round
  // is compared with them.
  std::vector<unsigned char> first[2];
  for (const char* threads : {"1", "8"}) {
    const std::string decoded = dir + "/decoded-" + threads + ".ppm";
    const std::string rotated = dir + "/rotated-" + threads + ".jpg";
    CliRun decode = cli(std::string("--threads ") + threads + " decode " + quoted(source) + " " + quoted(decoded));
    ASSERT_EQ(decode.status, 0) << decode.out;
    CliRun rotate = cli(std::string("--threads ") + threads + " transform rotate-right " + quoted(source) + " " +
                        quoted(rotated));
    ASSERT_EQ(rotate.status, 0) << rotate.out;
    if (first[0].empty()) {
      first[0] = readFileBytes(decoded);
      first[1] = readFileBytes(rotated);
      // An empty first result would send the second round into this branch too, and nothing would
      // ever be compared.
      ASSERT_FALSE(first[0].empty());
    } else {
      EXPECT_EQ(readFileBytes(decoded), first[0]) << threads << " threads";
      EXPECT_EQ(readFileBytes(rotated), first[1]) << threads << " threads";
    }
  }
  // Zero, a word and a missing value: each is a mistake in the command line and exits with 2,
  // where a file that cannot be processed gives 1.
  for (const char* bad : {"--threads 0 info", "--threads many info", "--threads"}) {
    CliRun refused = cli(bad);
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.out.find("--threads needs a number"), std::string::npos) << bad << ": " << refused.out;
  }
}

TEST(CliTransform, RefusedFilesStayAsTheyWere) {
  const std::string dir = scratchDir();
  // Not a JPEG file at all, and a progressive one (made by jpegtran when it is at hand).
  const std::string text = dir + "/notes.jpg";
  const std::vector<unsigned char> notes = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'};
  ASSERT_TRUE(writeFileBytes(text, notes));
  CliRun r = cli("transform rotate-right --in-place " + quoted(text));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(readFileBytes(text), notes);
  // Tested here rather than required at the top, so the plain text case and the two command line
  // cases below run without the corpus.
  if (!corpusDir().empty() && std::system("command -v jpegtran >/dev/null 2>&1") == 0) {
    const std::string progressive = dir + "/progressive.jpg";
    ASSERT_EQ(std::system(("jpegtran -progressive -outfile " + quoted(progressive) + " " +
                           quoted(corpusFile("Canon_40D.jpg"))).c_str()), 0);
    const std::vector<unsigned char> before = readFileBytes(progressive);
    r = cli("transform mirror-x --in-place " + quoted(progressive));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Only baseline JPEGs are supported"), std::string::npos) << r.out;
    EXPECT_EQ(readFileBytes(progressive), before);
  }
  // An unknown operation is a usage error, hence exactly 2. The next command names one file as
  // both source and destination, and that file is no JPEG either, so only failure is asked for.
  EXPECT_EQ(cli("transform spin " + quoted(text) + " " + quoted(dir + "/x.jpg")).status, 2);
  EXPECT_NE(cli("transform rotate-right " + quoted(text) + " " + quoted(text)).status, 0);
}
#endif
