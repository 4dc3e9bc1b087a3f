// Nothing lost whatever happens to a rewrite in place (a transform or an EXIF replacement): a
// read-only photograph, a full disk under the photograph, a temporary folder that takes no copy,
// and the process killed during the rewrite. Each file is afterwards untouched, completely
// rewritten, or its original bytes are in the temporary copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "commands/win32/exif_commands.h"
#include "commands/win32/transform_command.h"
#include "dialog_answer.h"
#include "message_pump.h"
#include "test_clock.h"
#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "test_paths.h"
#include "transform_test_support.h"

namespace {

const char ChildVariable[] = "QM_REWRITE_CHILD";
const int ChildStagePoints[] = {15, 60, 90};  // stage-bar positions the rotating child stops at

std::string environment(const char* name) {
  char value[1024] = "";
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? value : "";
}

bool canCreateIn(const std::string& folder) {
  const std::string probe = folder + "\\qm-probe.tmp";
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileA(probe.c_str());
  return true;
}

// Fills the file system of `folder` with one file until nothing more can be written.
void fillUp(const std::string& file) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<char> chunk(1 << 16, 'x');
  DWORD put = 0;
  for (size_t size = chunk.size(); size > 0; size /= 2)
    while (WriteFile(h, chunk.data(), DWORD(size), &put, nullptr) && put == size) {
    }
  CloseHandle(h);
}

class RewriteSafetyTest : public ShellTest {
 protected:
  std::string path(const char* name) { return folder + "\\" + name; }
  // The three rewrites of the selected file: rotate, replace from a ".xif" file, from memory.
  struct Rewrite {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Rewrite> rewrites() {
    xif = folder + "\\block.xif";
    JpegFile* file = createJpegFile();
    EXPECT_TRUE(saveExifBlock(file, windowsPath(corpusFile("Nikon_D70.jpg")).c_str(), xif.c_str()));
    destroyJpegFile(file);
    block = readFileBytes(xif);
    return {
        {"rotate", [] { RunTransformCommand(251); }},
        {"replace from file", [this] { ReplaceSelectedExifFromFile(xif.c_str()); }},
        {"replace from memory", [this] { ReplaceSelectedExifFromBlock(block.data(), block.size()); }},
    };
  }
  // Each rewrite of `photo` (already selected) shows a box titled with its path whose text starts
  // with `text`, and leaves the file byte for byte as it was.
  void expectEveryRewriteRefused(const std::string& photo, const std::string& text) {
    const Bytes before = readFileBytes(photo);
    ASSERT_FALSE(before.empty());
    for (const Rewrite& r : rewrites()) {
      SCOPED_TRACE(r.name);
      SeenBox box;
      answerNextMessageBox(&box);
      r.run();
      EXPECT_TRUE(box.shown);
      EXPECT_EQ(box.title, photo);
      EXPECT_EQ(box.text.compare(0, text.size(), text), 0) << box.text;
      EXPECT_EQ(readFileBytes(photo), before);
    }
  }
  std::string xif;
  Bytes block;
};

TEST_F(RewriteSafetyTest, AReadOnlyPhotographIsRefusedByEveryRewrite) {
  QM_REQUIRE_CORPUS();
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_PowerShot_S40.jpg"), path("a.jpg")));
  SetFileAttributesA(path("a.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
  HANDLE h = CreateFileA(path("a.jpg").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    SetFileAttributesA(path("a.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this process can write read-only files (root): run as an unprivileged user";
  }
  startOn(folder);
  selectOnlyRow(0);
  expectEveryRewriteRefused(path("a.jpg"), "Cannot open image file");
  EXPECT_TRUE(GetFileAttributesA(path("a.jpg").c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(path("a.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RewriteSafetyTest, AFullDiskUnderThePhotographFailsTheWriteAndKeepsTheFile) {
  QM_REQUIRE_CORPUS();
  const std::string small = environment("QM_SMALL_FS");
  if (small.empty()) GTEST_SKIP() << "needs a small file system of its own (run by small_file_system.sh)";
  const std::string photo = small + "\\photo.jpg", filler = small + "\\filler.bin";
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_PowerShot_S40.jpg"), photo));
  fillUp(filler);
  startOn(small);
  selectOnlyRow(0);
  expectEveryRewriteRefused(photo, "The file cannot be written (");
  DeleteFileA(filler.c_str());
  DeleteFileA(photo.c_str());
}

TEST_F(RewriteSafetyTest, ATempFolderThatTakesNoCopyLeavesTheFilesUntouched) {
  QM_REQUIRE_CORPUS();
  // GetTempPathA reads TMP and TEMP of the process, which Wine fills from HKCU\Environment at start.
  std::string temp;
  const std::string small = environment("QM_SMALL_FS");
  if (!small.empty()) {
    temp = small + "\\temp";
    CreateDirectoryA(temp.c_str(), nullptr);
    fillUp(small + "\\filler.bin");
  } else {
    temp = "Z:\\usr\\share";  // a folder of the system, not writable without root's rights
    if (canCreateIn(temp)) GTEST_SKIP() << "this process can write " << temp << " (root): run as an unprivileged user";
  }
  const std::string oldTmp = environment("TMP"), oldTemp = environment("TEMP");
  SetEnvironmentVariableA("TMP", temp.c_str());
  SetEnvironmentVariableA("TEMP", temp.c_str());
  ASSERT_EQ(tempCopyPath(), temp + "\\__tmp.jpg");
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_40D.jpg"), path("a.jpg")));
  ASSERT_TRUE(copyPhoto(corpusFile("Nikon_D70.jpg"), path("b.jpg")));
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_PowerShot_S40.jpg"), path("c.jpg")));
  const Bytes a = readFileBytes(path("a.jpg")), b = readFileBytes(path("b.jpg")), c = readFileBytes(path("c.jpg"));
  startOn(folder);
  // Ignore on the first file's box goes on to the second, Abort on the second ends the run.
  SeenBox first, second;
  answerNextMessageBox(&first, IDIGNORE, [&](HWND) { answerNextMessageBox(&second, IDABORT); });
  selectRows({0, 1, 2});
  RunTransformCommand(251);
  EXPECT_TRUE(first.shown && second.shown);
  EXPECT_EQ(first.title, path("a.jpg"));
  EXPECT_EQ(second.title, path("b.jpg"));
  const std::string text = "The temporary copy of the file cannot be made; the file was left unchanged";
  EXPECT_EQ(first.text.compare(0, text.size(), text), 0) << first.text;
  EXPECT_EQ(readFileBytes(path("a.jpg")), a);
  EXPECT_EQ(readFileBytes(path("b.jpg")), b);
  EXPECT_EQ(readFileBytes(path("c.jpg")), c) << "the run ended at Abort";
  selectOnlyRow(0);
  SeenBox replace;
  answerNextMessageBox(&replace);
  ReplaceSelectedExifFromBlock(c.data() + 2, 64);  // any block: it must not arrive
  EXPECT_EQ(replace.text.compare(0, text.size(), text), 0) << replace.text;
  EXPECT_EQ(readFileBytes(path("a.jpg")), a);
  SetEnvironmentVariableA("TMP", oldTmp.c_str());
  SetEnvironmentVariableA("TEMP", oldTemp.c_str());
  if (!small.empty()) DeleteFileA((small + "\\filler.bin").c_str());
}

// ---- The process killed during a rewrite ---------------------------------------------------

// The child's side: started by the kill tests with QM_REWRITE_CHILD = "task|folder|marker" (task
// "rotate", "rotate-to|P", or "replace|xifA|xifB" which replaces the block over and over).
// "rotate-to|P" stops for good at the first engine report of stage-bar position P or more, after
// writing "<marker>.at": the kill lands in the rewrite at that point. The progress clock moves on
// a step at every read, so every report of the engine reaches the bar. A replacing child writes
// the number done to "<marker>.count" after each. Skipped outside the kill tests.
TEST_F(RewriteSafetyTest, ChildRewrite) {
  const std::string spec = environment(ChildVariable);
  if (spec.empty()) GTEST_SKIP() << "runs only as the child of the kill tests";
  std::vector<std::string> part;
  std::stringstream in(spec);
  for (std::string item; std::getline(in, item, '|');) part.push_back(item);
  ASSERT_GE(part.size(), 3u);
  startOn(part[1]);
  selectOnlyRow(0);
  std::ofstream(part[2] + ".start") << "started";
  if (part[0] == "rotate" || part[0] == "rotate-to") {
    ProgressClockScope clock(ProgressClockScope::StepEachRead);
    const int stopAt = part[0] == "rotate-to" && part.size() > 3 ? std::atoi(part[3].c_str()) : 101;
    watchStageBar([&](HWND, int position) {
      if (position < stopAt) return;
      std::ofstream(part[2] + ".at") << position;
      WaitForSingleObject(GetCurrentProcess(), INFINITE);  // until the test kills this process
    });
    RunTransformCommand(251);
    stopWatching();
    std::ofstream(part[2] + ".done") << "done";
    return;
  }
  ASSERT_GE(part.size(), 5u);
  for (int i = 0;; ++i) {
    ReplaceSelectedExifFromFile(part[i % 2 ? 3 : 4].c_str());
    std::ofstream(part[2] + ".count") << i + 1;
  }
}

class KillTest : public RewriteSafetyTest {
 protected:
  // Starts this program as the child with `spec`, waits for its start marker, then for `killNow`
  // to hold (the child's own word of how far it has come) and kills it at once; a null `killNow`:
  // waits for it to end. False when it did not get going, did not reach the point or did not
  // end, each before the hang bound. The verdicts after a kill hold wherever it landed.
  bool runChild(const std::string& spec, const std::string& marker, const std::function<bool()>& killNow) {
    for (const char* suffix : {".start", ".done", ".count", ".at"}) DeleteFileA((marker + suffix).c_str());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string line = std::string("\"") + exe + "\" --gtest_filter=RewriteSafetyTest.ChildRewrite";
    SetEnvironmentVariableA(ChildVariable, spec.c_str());
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    const bool made = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child);
    SetEnvironmentVariableA(ChildVariable, nullptr);
    if (!made) return false;
    const auto childEnded = [&] { return WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0; };
    const bool going = pumpUntil([&] { return exists(marker + ".start") || childEnded(); }) && exists(marker + ".start");
    bool reached = true;
    if (going && killNow) reached = pumpUntil([&] { return killNow() || childEnded(); }) && killNow();
    if (!going || killNow) TerminateProcess(child.hProcess, 9);
    const bool ended = WaitForSingleObject(child.hProcess, HangBoundMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 9);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return going && reached && ended;
  }
  static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The replacements the child has reported done (0 before the first, or while it writes the count).
  static int countOf(const std::string& marker) {
    std::ifstream in(marker + ".count");
    int count = 0;
    return in >> count ? count : 0;
  }
  // The file is one of `whole`, or the temporary copy holds one of them.
  void expectWholeOrCopy(const std::string& photo, const std::vector<Bytes>& whole, const char* moment) {
    const Bytes now = readFileBytes(photo), copy = readFileBytes(tempCopyPath());
    bool fileWhole = false, copyWhole = false;
    for (const Bytes& w : whole) {
      fileWhole = fileWhole || now == w;
      copyWhole = copyWhole || copy == w;
    }
    EXPECT_TRUE(fileWhole || copyWhole) << moment << ": the file is neither untouched nor complete, and no copy holds it";
    EXPECT_TRUE(fileWhole) << moment << ": the safe write path leaves the file whole";
    for (size_t i = 0; i < whole.size(); ++i)
      if (now == whole[i]) std::printf("killed at %s: the file is version %zu of %zu\n", moment, i + 1, whole.size());
  }
};

TEST_F(KillTest, KilledDuringATransformTheFileIsUntouchedOrTransformed) {
  if (largePhoto().empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert missing at build time)";
  const std::string work = folder + "\\photos", photo = work + "\\large.jpg", marker = folder + "\\child";
  CreateDirectoryA(work.c_str(), nullptr);
  ASSERT_TRUE(copyPhoto(largePhoto(), photo));
  const Bytes original = readFileBytes(photo);
  ASSERT_EQ(cliTransform("rotate-right", photo, folder + "\\rotated.jpg"), 0);
  const Bytes rotated = readFileBytes(folder + "\\rotated.jpg");
  ASSERT_TRUE(runChild("rotate|" + work + "|" + marker, marker, nullptr));
  ASSERT_EQ(readFileBytes(photo), rotated) << "a run that is not killed rotates the file";
  ASSERT_TRUE(exists(marker + ".done")) << "the child did not finish its rotation";
  // Killed where the engine reports its way into the decoding, the encoding and late in it.
  for (int at : ChildStagePoints) {
    const std::string moment = "stage-bar position " + std::to_string(at);
    ASSERT_TRUE(writeFileBytes(photo, original));
    DeleteFileA(tempCopyPath().c_str());
    const std::string spec = "rotate-to|" + work + "|" + marker + "|" + std::to_string(at);
    ASSERT_TRUE(runChild(spec, marker, [&] { return exists(marker + ".at"); })) << moment;
    expectWholeOrCopy(photo, {original, rotated}, moment.c_str());
  }
}

TEST_F(KillTest, KilledDuringReplacementsTheFileHoldsOneBlockOrTheOther) {
  QM_REQUIRE_CORPUS();
  if (largePhoto().empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert missing at build time)";
  const std::string work = folder + "\\photos", photo = work + "\\large.jpg", marker = folder + "\\child";
  const std::string xifA = folder + "\\a.xif", xifB = folder + "\\b.xif";
  CreateDirectoryA(work.c_str(), nullptr);
  JpegFile* file = createJpegFile();
  ASSERT_TRUE(saveExifBlock(file, windowsPath(corpusFile("Canon_40D.jpg")).c_str(), xifA.c_str()));
  ASSERT_TRUE(saveExifBlock(file, windowsPath(corpusFile("Nikon_D70.jpg")).c_str(), xifB.c_str()));
  ASSERT_TRUE(replaceExifFromFile(file, windowsPath(largePhoto()).c_str(), photo.c_str(), xifA.c_str()));
  ASSERT_TRUE(replaceExifFromFile(file, photo.c_str(), (folder + "\\withB.jpg").c_str(), xifB.c_str()));
  destroyJpegFile(file);
  const Bytes withA = readFileBytes(photo), withB = readFileBytes(folder + "\\withB.jpg");
  ASSERT_NE(withA, withB);
  // Killed in a replacement soon after the first, the third and the tenth ended.
  for (int done : {1, 3, 10}) {
    const std::string moment = "after replacement " + std::to_string(done);
    ASSERT_TRUE(writeFileBytes(photo, withA));
    ASSERT_TRUE(runChild("replace|" + work + "|" + marker + "|" + xifA + "|" + xifB, marker,
                         [&] { return countOf(marker) >= done; }))
        << moment;
    expectWholeOrCopy(photo, {withA, withB}, moment.c_str());
  }
}

}  // namespace
