// quillmark-cli and the files it creates (native build): an existing output is replaced only with
// --force, and export, decode and exif-save never write over a photograph or their own source.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <string>
#include <vector>

#include "test_paths.h"

#ifndef _WIN32
namespace {

typedef std::vector<unsigned char> Bytes;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A command with SRC, OUT and XIF to fill in; the output is of another kind than a JPEG file.
struct OutputCase {
  const char* command;
  bool keepsJpegs;
};
const OutputCase OutputCases[] = {
    {"transform rotate-right SRC OUT", false},
    {"exif-replace SRC OUT XIF", false},
    {"decode SRC OUT", true},
    {"exif-save SRC OUT", true},
    {"export OUT SRC", true},
};

std::string filled(std::string command, const std::string& source, const std::string& output, const std::string& xif) {
  command.replace(command.find("SRC"), 3, quoted(source));
  command.replace(command.find("OUT"), 3, quoted(output));
  if (command.find("XIF") != std::string::npos) command.replace(command.find("XIF"), 3, quoted(xif));
  return command;
}

}  // namespace

TEST(CliOverwrite, AnExistingOutputIsReplacedOnlyWithForce) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir(), photo = dir + "/photo.jpg", xif = dir + "/block.xif", out = dir + "/out.dat";
  writeFileBytes(photo, readFileBytes(corpusFile("Canon_40D.jpg")));
  ASSERT_EQ(runCli("exif-save " + quoted(photo) + " " + quoted(xif)).status, 0);
  const Bytes own = bytesOf("the user's own file");
  for (const OutputCase& c : OutputCases) {
    writeFileBytes(out, own);
    CliRun refused = runCli(filled(c.command, photo, out, xif), true);
    EXPECT_EQ(refused.status, 1) << c.command;
    EXPECT_NE(refused.err.find(out + ": The file exists and was left unchanged (--force replaces it)"), std::string::npos)
        << c.command << ": " << refused.err;
    EXPECT_EQ(readFileBytes(out), own) << c.command;
    CliRun forced = runCli(filled(std::string(c.command) + " --force", photo, out, xif), true);
    EXPECT_EQ(forced.status, 0) << c.command << ": " << forced.err;
    EXPECT_NE(readFileBytes(out), own) << c.command;
  }
  EXPECT_EQ(readFileBytes(photo), readFileBytes(corpusFile("Canon_40D.jpg")));
  // The refusal in the language asked for, from the program's string table.
  writeFileBytes(out, own);
  for (const char* language : {"slo", "cro"}) {
    CliRun r = runCli(std::string("exif-save --lang ") + language + " " + quoted(photo) + " " + quoted(out), true);
    EXPECT_EQ(r.status, 1);
    const char* says = std::string(language) == "slo" ? "Datoteka obstaja in ostaja nespremenjena" : "Datoteka postoji i ostaje nepromijenjena";
    EXPECT_NE(r.err.find(out + ": " + says), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFileBytes(out), own);
}

TEST(CliOverwrite, APhotographOrTheSourceIsNeverTurnedIntoAnotherKindOfFile) {
  QM_REQUIRE_CORPUS();
  const std::string dir = scratchDir(), a = dir + "/a.jpg", b = dir + "/b.jpg", named = dir + "/renamed.txt";
  const Bytes photo = readFileBytes(corpusFile("Canon_40D.jpg"));
  for (const std::string& path : {a, b, named}) writeFileBytes(path, photo);
  const std::string xif = dir + "/block.xif";
  ASSERT_EQ(runCli("exif-save " + quoted(a) + " " + quoted(xif)).status, 0);
  const std::string jpeg = "The file is a JPEG photograph and was left unchanged";
  const std::string itself = "The output is the file being read and was left unchanged";
  const struct {
    std::string arguments;
    std::string refused;  // the output named in the message
    std::string why;
  } cases[] = {
      {"export " + quoted(a) + " " + quoted(b), a, jpeg},  // OUTPUT forgotten before the photographs
      {"export --force " + quoted(a) + " " + quoted(b), a, jpeg},
      {"export --force " + quoted(xif) + " " + quoted(xif), xif, itself},  // a FILE that is not a JPEG
      {"decode --force " + quoted(a) + " " + quoted(a), a, itself},
      {"decode --force " + quoted(a) + " " + quoted(named), named, jpeg},  // by its first bytes, not its name
      {"exif-save --force " + quoted(a) + " " + quoted(a), a, itself},
      {"exif-save --force " + quoted(a) + " " + quoted(b), b, jpeg},
  };
  const Bytes block = readFileBytes(xif);
  for (const auto& c : cases) {
    CliRun r = runCli(c.arguments, true);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_NE(r.err.find(c.refused + ": " + c.why), std::string::npos) << c.arguments << ": " << r.err;
    for (const std::string& path : {a, b, named}) EXPECT_EQ(readFileBytes(path), photo) << c.arguments;
    EXPECT_EQ(readFileBytes(xif), block) << c.arguments;
  }
  // The rewrites of the file itself keep their meaning, without --force.
  EXPECT_EQ(runCli("exif-replace " + quoted(a) + " " + quoted(a) + " " + quoted(xif)).status, 0);
  EXPECT_EQ(runCli("transform rotate-180 --in-place " + quoted(b)).status, 0);
  EXPECT_NE(readFileBytes(b), photo);
  EXPECT_NE(runCli("--help").out.find("No command writes over an existing file unless --force is given"), std::string::npos);
}
#endif
