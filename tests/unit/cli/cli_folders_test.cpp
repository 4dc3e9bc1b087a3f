// quillmark-cli over folders and pipes (native build): a folder stands for its .jpg and .jpeg
// files in name order, -r descends without following links, numbering starts again in every
// folder and no folder is renamed or timed; "info -" reads standard input, "decode FILE -" writes
// standard output; the progress line is drawn on a pseudo-terminal by an injected clock, and
// nothing is drawn where standard error is no terminal.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <string>
#include <vector>

#include "test_paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/cli_progress.h"

namespace {

namespace fs = std::filesystem;

void makeFile(const std::string& path, const std::string& bytes = "no photo") {
  fs::create_directories(fs::path(path).parent_path());
  writeFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// The "path" values of info's JSON, in order.
std::vector<std::string> jsonPaths(const std::string& json) {
  std::vector<std::string> paths;
  const std::string key = "{\"path\": \"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const size_t start = at + key.size();
    paths.push_back(json.substr(start, json.find('"', start) - start));
  }
  return paths;
}

std::vector<std::string> prefixed(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(dir + "/" + n);
  return out;
}

TEST(CliFolders, AFolderStandsForItsJpegFilesAndRDescends) {
  const std::string dir = scratchDir() + "/photos";
  for (const char* name : {"b.jpg", "A.JPEG", "c.Jpg", "notes.txt", "x.jpgx", "jpg", "sub/e.jpg", "sub/deeper/f.jpeg",
                           "Sub2/g.jpg", "folder.jpg/h.jpg"})
    makeFile(dir + "/" + name);
  fs::create_directory_symlink(dir + "/sub", dir + "/link");  // not followed
  const std::vector<std::string> own = prefixed(dir, {"A.JPEG", "b.jpg", "c.Jpg"});
  CliRun flat = runCli("info --format json '" + dir + "'", true);
  EXPECT_EQ(flat.status, 1) << flat.err;  // the files are no photographs
  EXPECT_EQ(jsonPaths(flat.out), own);
  std::vector<std::string> deep = own;
  for (const std::string& p : prefixed(dir, {"folder.jpg/h.jpg", "sub/e.jpg", "sub/deeper/f.jpeg", "Sub2/g.jpg"}))
    deep.push_back(p);
  EXPECT_EQ(jsonPaths(runCli("info -r --format json '" + dir + "/'", true).out).size(), deep.size());
  EXPECT_EQ(jsonPaths(runCli("info --recursive --format json '" + dir + "'", true).out), deep);
  // A file named beside a folder keeps its place among the arguments.
  EXPECT_EQ(jsonPaths(runCli("info --format json '" + dir + "/notes.txt' '" + dir + "/sub'", true).out),
            (std::vector<std::string>{dir + "/notes.txt", dir + "/sub/e.jpg"}));
  // A folder that cannot be read is a failure named on stderr; the other arguments go on.
  if (geteuid() == 0) {
    std::printf("[ note ] root reads every folder: the unreadable folder is not tried\n");
    return;
  }
  makeFile(dir + "/closed/i.jpg");
  chmod((dir + "/closed").c_str(), 0);
  CliRun closed = runCli("info --format json '" + dir + "/closed' '" + dir + "/sub'", true);
  chmod((dir + "/closed").c_str(), 0755);
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find(dir + "/closed: The folder cannot be read"), std::string::npos) << closed.err;
  EXPECT_EQ(jsonPaths(closed.out), std::vector<std::string>{dir + "/sub/e.jpg"});
}

TEST(CliFolders, RenameNumbersEachFolderApartAndNoFolderIsRenamedOrTimed) {
  const std::string dir = scratchDir() + "/card";
  for (const char* name : {"x.jpg", "y.jpg", "sub/z.jpg", "sub/w.jpg", "sub.jpg/v.jpg"}) makeFile(dir + "/" + name);
  CliRun run = runCli("rename -r number 7 '" + dir + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* name : {"007.jpg", "008.jpg", "sub/007.jpg", "sub/008.jpg", "sub.jpg/007.jpg"})
    EXPECT_TRUE(fs::is_regular_file(dir + "/" + name)) << name << "\n" << run.out;
  EXPECT_TRUE(fs::is_directory(dir + "/sub.jpg"));
  // time: the files get the time, the folders keep theirs.
  struct stat before;
  ASSERT_EQ(stat((dir + "/sub").c_str(), &before), 0);
  run = runCli("time -r set \"2001-01-01 00:00:00\" '" + dir + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  struct stat file, folder;
  ASSERT_EQ(stat((dir + "/sub/007.jpg").c_str(), &file), 0);
  ASSERT_EQ(stat((dir + "/sub").c_str(), &folder), 0);
  EXPECT_LT(file.st_mtime, 1000000000);
  EXPECT_EQ(folder.st_mtime, before.st_mtime);
}

TEST(CliFolders, TransformInPlaceAndExportTakeFolders) {
  QM_REQUIRE_CORPUS();
  const std::string scratch = scratchDir();  // emptied at every call
  const std::string dir = scratch + "/album";
  const std::vector<unsigned char> photo = readFileBytes(corpusFile("Canon_40D.jpg"));
  for (const char* name : {"a.jpg", "deep/b.jpg"}) {
    makeFile(dir + "/" + name);
    writeFileBytes(dir + "/" + name, photo);
  }
  CliRun run = runCli("transform rotate-180 --in-place -r '" + dir + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(readFileBytes(dir + "/a.jpg"), photo);
  EXPECT_NE(readFileBytes(dir + "/deep/b.jpg"), photo);
  run = runCli("export -r '" + scratch + "/list.txt' '" + dir + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<unsigned char> text = readFileBytes(scratch + "/list.txt");
  const std::string table(text.begin(), text.end());
  EXPECT_NE(table.find("\r\n" + dir + "/a.jpg\t"), std::string::npos);
  EXPECT_NE(table.find("\r\n" + dir + "/deep/b.jpg\t"), std::string::npos);
}

TEST(CliPipes, InfoReadsStandardInputAndDecodeWritesStandardOutput) {
  QM_REQUIRE_CORPUS();
  const std::string photo = corpusFile("gps/DSCN0010.jpg");
  CliRun named = runCli("info --xmp '" + photo + "'");
  CliRun piped = runCli("info --xmp - < '" + photo + "'");
  EXPECT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(piped.out, named.out);
  EXPECT_EQ(jsonPaths(runCli("info --format json - < '" + photo + "'").out), std::vector<std::string>{"-"});
  CliRun notPhoto = runCli("info - < /dev/null", true);
  EXPECT_EQ(notPhoto.status, 1);
  EXPECT_EQ(notPhoto.err, "quillmark-cli: -: Invalid JPEG file header\n");
  EXPECT_EQ(runCli("info - - < '" + photo + "'").status, 2);

  const std::string scratch = scratchDir();
  const std::string out = scratch + "/photo.ppm";
  ASSERT_EQ(runCli("decode --scale 8 '" + photo + "' '" + out + "'").status, 0);
  CliRun toStdout = runCli("decode --scale 8 '" + photo + "' - > '" + out + ".piped'", true);
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(readFileBytes(out + ".piped"), readFileBytes(out));
  EXPECT_FALSE(fs::exists(scratch + "/-"));
}

int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

// Everything readable on `fd` until `expected` bytes came (the bound only a hang reaches).
std::string readBytes(int fd, size_t expected) {
  std::string got;
  char buffer[512];
  pollfd p{fd, POLLIN, 0};
  while (got.size() < expected && poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(CliProgressLine, DrawnOnATerminalAfterASecondAndErasedAtTheEnd) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  std::FILE* terminal = fdopen(slave, "w");
  ASSERT_TRUE(terminal);
  fakeNow = 5000;
  CliProgress progress;
  beginCliProgress(&progress, terminal, 3, fakeClock);
  EXPECT_TRUE(progress.terminal);
  stepCliProgress(&progress, 0, "a.jpg");  // the run has not lasted a second: nothing
  fakeNow = 5999;
  stepCliProgress(&progress, 1, "a.jpg");
  fakeNow = 6000;
  stepCliProgress(&progress, 1, "photos/b.jpg");
  fakeNow = 6050;
  stepCliProgress(&progress, 2, "x.jpg");  // drawn 50 ms ago: not again yet
  fakeNow = 6100;
  stepCliProgress(&progress, 2, "c.jpg");
  const std::string longName = "/" + std::string(100, 'd') + "/last.jpg";
  fakeNow = 6200;
  stepCliProgress(&progress, 2, longName);
  endCliProgress(&progress);
  const std::string tail = "..." + longName.substr(longName.size() - (CliProgressWidth - 6 - 3));
  const std::string expected = "\r[1/3] photos/b.jpg" "\r[2/3] c.jpg       " "\r[2/3] " + tail +
                               "\r" + std::string(CliProgressWidth, ' ') + "\r";
  EXPECT_EQ(readBytes(master, expected.size()), expected);
  EXPECT_EQ(ActiveCliProgress, nullptr);
  std::fclose(terminal);
  close(master);

  // A pipe is no terminal: nothing at all, however long the run.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* pipeOut = fdopen(ends[1], "w");
  beginCliProgress(&progress, pipeOut, 2, fakeClock);
  EXPECT_FALSE(progress.terminal);
  fakeNow += 60000;
  stepCliProgress(&progress, 1, "a.jpg");
  endCliProgress(&progress);
  std::fclose(pipeOut);
  EXPECT_EQ(readBytes(ends[0], 1), "");
  close(ends[0]);
}

}  // namespace
#endif
