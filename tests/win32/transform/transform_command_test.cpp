// The six transform buttons in the real window: the selected files rewritten exactly as
// quillmark-cli rewrites them, times and attributes kept, the rest untouched, the stage bar,
// Cancel during the second of three files, and a progressive file refused and kept.
#include <gtest/gtest.h>

#include "batch/win32/batch_runner.h"
#include "commands/win32/transform_command.h"
#include "dialog_answer.h"
#include "jpeg/jpeg_file.h"
#include "message_pump.h"
#include "metadata/load_jpeg_file.h"
#include "screenshot.h"
#include "shell/win32/control_table.h"
#include "test_clock.h"
#include "test_paths.h"
#include "transform/transform.h"
#include "transform_test_support.h"

namespace {

// Drives the real window over the test's own folder and checks what a transform command leaves on
// disk and shows on screen. Photographs are copied in before startOn, rows are selected, and a
// click on a tab page button runs the command to its end before the next check. Watchers and
// message box answers are therefore installed ahead of the click. Expected bytes are not stored:
// the command line program makes them during the test. File times are compared before bytes, since
// reading a file can move its access time.
class TransformCommandTest : public ShellTest {
 protected:
  std::string path(const char* name) { return folder + "\\" + name; }
  // Copies corpus photographs in as a.jpg, b.jpg, ... and starts the window on them.
  void startOnPhotos(std::initializer_list<const char*> names) {
    // A writable array, so that ++name[0] turns "a.jpg" into "b.jpg" and so on. The function
    // returns void because a failing ASSERT_TRUE leaves through a plain return.
    char name[] = "a.jpg";
    for (const char* source : names) {
      ASSERT_TRUE(copyPhoto(corpusFile(source), path(name))) << source;
      ++name[0];
    }
    startOn(folder);
  }
  // What quillmark-cli makes of `source` under `operation`.
  Bytes reference(const char* operation, const std::string& source) {
    const std::string out = folder + "\\reference.out";
    // EXPECT rather than ASSERT, since this function returns a value. A failed run is recorded
    // here and usually shows up as empty bytes at the caller.
    EXPECT_EQ(cliTransform(operation, source, out), 0) << operation << " " << source;
    Bytes bytes = readFileBytes(out);
    // Removed after each use, so a later call that fails cannot pick up the output of an earlier
    // one.
    DeleteFileA(out.c_str());
    return bytes;
  }
};

// The window's ids of the six buttons, each with the command-line transform it applies; the ids
// next to them are no transform.
TEST(TransformButtons, EachButtonIdNamesItsCommand) {
  const struct {
    int id;
    const char* command;  // null: no transform button
  } cases[] = {{248, nullptr},        {249, "mirror-x"},   {250, "mirror-y"}, {251, "rotate-right"},
               {252, "rotate-180"},   {253, "rotate-left"}, {254, "negative"}, {255, nullptr}};
  for (const auto& c : cases) {
    const TransformCommand* command = TransformCommandOfButton(c.id);
    if (!c.command) {
      EXPECT_EQ(command, nullptr) << c.id;
      EXPECT_FALSE(RunTransformCommand(c.id)) << c.id;
      continue;
    }
    ASSERT_NE(command, nullptr) << c.id;
    EXPECT_EQ(command, findTransformCommand(c.command)) << c.id;
  }
}

TEST_F(TransformCommandTest, EachButtonRewritesTheSelectedFilesAsTheCommandLineDoes) {
  QM_REQUIRE_CORPUS();
  startOnPhotos({"Canon_PowerShot_S40.jpg", "Fujifilm_FinePix_E500.jpg", "Panasonic_DMC-FZ30.jpg", "Nikon_D70.jpg"});
  const char* names[4] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  Bytes originals[4];
  for (int i = 0; i < 4; ++i) originals[i] = readFileBytes(path(names[i]));
  // Old times and (where the file system keeps it) the hidden attribute, set after the list was filled.
  for (int i = 0; i < 4; ++i) setOldTimes(path(names[i]));
  SetFileAttributesA(path("b.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  FileState before[4];
  for (int i = 0; i < 4; ++i) before[i] = fileState(path(names[i]));
  metadataListOff();

  const char* sources[3] = {"Canon_PowerShot_S40.jpg", "Fujifilm_FinePix_E500.jpg", "Panasonic_DMC-FZ30.jpg"};
  for (const TransformButton& button : TransformButtons) {
    const TransformCommand& command = *button.command;
    SCOPED_TRACE(command.name);
    const FileState unselected = fileState(path("d.jpg"));
    selectRows({0, 1, 2});
    clickTabPageButton(button.id);
    EXPECT_EQ(selectedRows(), 3) << "the file list is not refilled";
    // The state first: reading a file changes its access time. Wine keeps no creation time; the
    // access and write times and the attributes are compared.
    for (int i = 0; i < 3; ++i) {
      FileState after = fileState(path(names[i]));
      EXPECT_TRUE(sameTimes(after, before[i])) << names[i];
      EXPECT_EQ(after.attributes, before[i].attributes) << names[i];
    }
    EXPECT_TRUE(sameTimes(fileState(path("d.jpg")), unselected)) << "not touched";
    for (int i = 0; i < 3; ++i) {
      Bytes expected = reference(command.name, windowsPath(corpusFile(sources[i])));
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(readFileBytes(path(names[i])), expected) << names[i];
    }
    EXPECT_EQ(readFileBytes(path("d.jpg")), originals[3]) << "not selected";
    EXPECT_EQ(GetFileAttributesA(tempCopyPath().c_str()), INVALID_FILE_ATTRIBUTES) << "the copy is deleted";
    for (int i = 0; i < 3; ++i) {  // back to the originals for the next button
      SetFileAttributesA(path(names[i]).c_str(), FILE_ATTRIBUTE_NORMAL);
      ASSERT_TRUE(writeFileBytes(path(names[i]), originals[i]));
      setOldTimes(path(names[i]));
      SetFileAttributesA(path(names[i]).c_str(), before[i].attributes);
      before[i] = fileState(path(names[i]));
    }
  }
}

TEST_F(TransformCommandTest, TheSelectedFilesRowsShowItsNewGeometry) {
  QM_REQUIRE_CORPUS();
  startOnPhotos({"Canon_PowerShot_S40.jpg"});  // 480 x 360
  selectOnlyRow(0);
  auto valueOf = [](const char* label) {
    for (int row = 0; row < listRows(MetadataList); ++row)
      if (listText(MetadataList, row, 0) == label) return listText(MetadataList, row, 1);
    return std::string("<none>");
  };
  const std::string width = LoadText(530), height = LoadText(531);
  EXPECT_EQ(valueOf(width.c_str()), "480");
  const std::string out = folder + "\\reference.out";
  // Has to run before the click: both start from a.jpg, and afterwards the file is already turned,
  // so the reference would be turned twice.
  ASSERT_EQ(cliTransform("rotate-right", path("a.jpg"), out), 0);
  JpegFile* reference = createJpegFile();
  ASSERT_TRUE(loadJpegFile(reference, out.c_str(), false, false));
  clickTabPageButton(251);  // rotate right
  EXPECT_EQ(valueOf(width.c_str()), std::to_string(reference->width));
  EXPECT_EQ(valueOf(height.c_str()), std::to_string(reference->height));
  // A quarter turn of 480 x 360 gives 360 x 480. Without this check, a command line and a window
  // that both left the picture unturned would agree and pass.
  EXPECT_EQ(reference->height, 480);
  destroyJpegFile(reference);
}

TEST_F(TransformCommandTest, TheStageBarRunsHalfForDecodingAndHalfForEncoding) {
  startOn(folder);
  ProgressClockScope clock;
  HWND window = OpenProgressWindow(MainWindow, ProgressTwoBars);
  ASSERT_NE(window, nullptr);
  // A position in a new quarter shows at once, reached exactly or stepped over; other positions
  // when 40 ms have passed on the progress clock since the last step.
  const struct {
    int stage, percent, bar;
    DWORD waitMs;
  } cases[] = {{0, 0, 0, 50},  {0, 50, 25, 0},  {0, 96, 25, 39}, {0, 98, 49, 1},
               {1, 0, 50, 0},  {1, 56, 78, 0},  {1, 60, 78, 0},  {1, 100, 100, 0}};
  for (const auto& c : cases) {
    clock.advance(c.waitMs);
    EXPECT_TRUE(TransformProgress(reinterpret_cast<uintptr_t>(window), c.stage, c.percent));
    EXPECT_EQ(progressBar(window, ProgressStageBar), c.bar) << c.stage << " " << c.percent;
  }
  SendDlgItemMessageA(window, IDCANCEL, BM_CLICK, 0, 0);
  EXPECT_FALSE(TransformProgress(reinterpret_cast<uintptr_t>(window), 1, 100)) << "Cancel stops the transform";
  CloseProgressWindow(MainWindow, window);
}

TEST_F(TransformCommandTest, TheTwoBarWindowFollowsATransform) {
  QM_REQUIRE_CORPUS();
  if (largePhoto().empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert missing at build time)";
  ASSERT_TRUE(copyPhoto(corpusFile("Nikon_D70.jpg"), path("a.jpg")));
  ASSERT_TRUE(copyPhoto(largePhoto(), path("b.jpg")));
  startOn(folder);
  selectRows({0, 1});
  // Every report of the engine finds its step due, so the bar shows every position the engine
  // reports and the queue is drained at each.
  ProgressClockScope clock(ProgressClockScope::StepEachRead);
  std::vector<int> stage, files;
  std::string shot;
  // A message posted while the second file is decoded is handled while it is still under way.
  MessageProbe probe;
  int fileBarWhenHandled = -1, stageBarWhenHandled = -1;
  bool inScreenshot = false, byScreenshot = false;  // the screenshot pumps messages of its own
  HWND progress = nullptr;
  probe.onHandled = [&] {
    fileBarWhenHandled = progressBar(progress, ProgressFileBar);
    stageBarWhenHandled = progressBar(progress, ProgressStageBar);
    byScreenshot = inScreenshot;
  };
  watchStageBar([&](HWND window, int position) {
    stage.push_back(position);
    files.push_back(progressBar(window, ProgressFileBar));
    if (!probe.posted && files.back() == 50 && position > 0 && position < 50) {
      progress = window;
      probe.post();
    }
    if (shot.empty() && files.back() == 50 && position > 50 && position < 100) {
      inScreenshot = true;
      shot = saveWindowScreenshot(window, "transform_progress");
      inScreenshot = false;
    }
  });
  clickTabPageButton(251);
  stopWatching();
  bool decoding = false, encoding = false, rising = true;
  for (size_t i = 0; i < stage.size(); ++i) {
    if (files[i] == 50 && stage[i] > 0 && stage[i] < 50) decoding = true;
    if (files[i] == 50 && stage[i] > 50 && stage[i] < 100) encoding = true;
    if (i > 0 && files[i] == files[i - 1] && stage[i] < stage[i - 1] && stage[i] != 0) rising = false;
  }
  std::string seen;
  for (size_t i = 0; i < stage.size(); ++i) seen += " " + std::to_string(files[i]) + "/" + std::to_string(stage[i]);
  EXPECT_TRUE(decoding) << "the bar is set between 0 and 50 while the second file is decoded:" << seen;
  EXPECT_TRUE(encoding) << "and between 50 and 100 while it is encoded:" << seen;
  EXPECT_TRUE(rising) << "within a file the bar only rises:" << seen;
  EXPECT_FALSE(shot.empty()) << "a screenshot of the two-bar window during the encoding";
  ASSERT_TRUE(probe.handled && !byScreenshot) << "the window's messages are pumped during the file";
  EXPECT_EQ(fileBarWhenHandled, 50) << "still the second file";
  EXPECT_LT(stageBarWhenHandled, 100) << "before its end";
}

TEST_F(TransformCommandTest, CancelWhileTheSecondOfThreeIsEncoded) {
  QM_REQUIRE_CORPUS();
  if (largePhoto().empty()) GTEST_SKIP() << "no 24-megapixel photograph (ImageMagick convert missing at build time)";
  ASSERT_TRUE(copyPhoto(corpusFile("Canon_40D.jpg"), path("a.jpg")));
  ASSERT_TRUE(copyPhoto(largePhoto(), path("b.jpg")));
  // The large photograph sits between two small ones, so there is a finished file, a long encoding
  // to interrupt and a file not yet begun.
  ASSERT_TRUE(copyPhoto(corpusFile("Nikon_D70.jpg"), path("c.jpg")));
  const Bytes b = readFileBytes(path("b.jpg")), c = readFileBytes(path("c.jpg"));
  setOldTimes(path("c.jpg"));
  const FileState cBefore = fileState(path("c.jpg"));
  startOn(folder);
  selectRows({0, 1, 2});
  SeenBox box;
  // Armed although no box is expected: should one appear, it is answered and recorded instead of
  // holding up the run.
  answerNextMessageBox(&box);
  bool pressed = false;
  // Pressed as soon as the bar shows the encoding of b.jpg under way (never at its end, 100).
  watchStageBar([&](HWND window, int position) {
    if (pressed || position <= 55 || position >= 100) return;
    // The encoding of a.jpg passes through the same positions, so the position alone does not tell
    // which file is being worked on.
    if (windowText(GetDlgItem(window, ProgressFileName)) != "b.jpg") return;
    SendDlgItemMessageA(window, IDCANCEL, BM_CLICK, 0, 0);
    pressed = true;
  });
  clickTabPageButton(250);  // mirror vertically
  stopWatching();
  // Without the press the command would have run to its end, and the checks below would say
  // nothing about Cancel.
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(box.shown) << "an abort shows no box: " << box.text;
  EXPECT_EQ(readFileBytes(path("a.jpg")), reference("mirror-y", windowsPath(corpusFile("Canon_40D.jpg"))));
  EXPECT_EQ(readFileBytes(path("b.jpg")), b) << "the file being encoded keeps its content";
  EXPECT_EQ(readFileBytes(tempCopyPath()), b) << "its copy stays in the temporary folder";
  EXPECT_TRUE(sameTimes(fileState(path("c.jpg")), cBefore)) << "the third file is not touched";
  EXPECT_EQ(readFileBytes(path("c.jpg")), c);
  // An abort must also give the main window back to the user and take the progress window down.
  EXPECT_TRUE(IsWindowEnabled(MainWindow));
  EXPECT_EQ(findProgressWindow(), nullptr);
}

TEST_F(TransformCommandTest, AProgressiveFileIsRefusedAndKept) {
  if (progressivePhoto().empty()) GTEST_SKIP() << "no progressive photograph (ImageMagick convert missing at build time)";
  ASSERT_TRUE(copyPhoto(progressivePhoto(), path("a.jpg")));
  const Bytes before = readFileBytes(path("a.jpg"));
  startOn(folder);
  selectOnlyRow(0);
  SeenBox box;
  // The box opens inside the click, which returns only after it is answered.
  answerNextMessageBox(&box);
  clickTabPageButton(251);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Only baseline JPEGs are supported");
  EXPECT_EQ(box.title, path("a.jpg"));
  EXPECT_EQ(readFileBytes(path("a.jpg")), before);
}

}  // namespace

namespace {

// "Rotate by EXIF orientation": each selected photograph turned as quillmark-cli transform auto
// turns it (its thumbnail too), times and attributes kept, an upright one and the unselected one
// untouched; when no selected photograph needs turning, one box says so.
TEST_F(TransformCommandTest, RotateByOrientationTurnsAsTransformAutoDoes) {
  QM_REQUIRE_CORPUS();
  if (orientedPhoto().empty()) GTEST_SKIP() << "no oriented photograph (convert or exiftool missing at build time)";
  ASSERT_TRUE(copyPhoto(orientedPhoto(), path("a.jpg")));
  for (const auto& photo : {std::make_pair("orientation/landscape_3.jpg", "b.jpg"),
                            std::make_pair("orientation/landscape_1.jpg", "c.jpg"), std::make_pair("Nikon_D70.jpg", "d.jpg")})
    ASSERT_TRUE(copyPhoto(corpusFile(photo.first), path(photo.second)));
  startOn(folder);
  const char* names[4] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  Bytes originals[4], expected[2];
  for (int i = 0; i < 4; ++i) originals[i] = readFileBytes(path(names[i]));
  for (int i = 0; i < 2; ++i) expected[i] = reference("auto", path(names[i]));
  for (int i = 0; i < 4; ++i) setOldTimes(path(names[i]));
  FileState before[4];
  for (int i = 0; i < 4; ++i) before[i] = fileState(path(names[i]));
  metadataListOff();
  const RECT button = rectInParent(TabPageControl(IdRotateByOrientation));
  EXPECT_EQ(178, button.right - button.left);
  EXPECT_GE(button.top, rectInParent(TabPageControl(IdNegative)).bottom) << "under the six buttons";

  selectRows({0, 1, 2});
  SeenBox box;
  answerNextMessageBox(&box);
  clickTabPageButton(IdRotateByOrientation);
  disarmDialogAnswer();
  EXPECT_FALSE(box.shown) << box.text;
  for (int i = 0; i < 4; ++i) {
    const FileState after = fileState(path(names[i]));
    EXPECT_TRUE(sameTimes(after, before[i])) << names[i];
    EXPECT_EQ(after.attributes, before[i].attributes) << names[i];
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(expected[i].empty());
    EXPECT_EQ(expected[i], readFileBytes(path(names[i]))) << names[i];
    EXPECT_NE(originals[i], expected[i]) << names[i];
  }
  EXPECT_EQ(originals[2], readFileBytes(path("c.jpg"))) << "upright already";
  EXPECT_EQ(originals[3], readFileBytes(path("d.jpg"))) << "not selected";
  EXPECT_EQ(GetFileAttributesA(tempCopyPath().c_str()), INVALID_FILE_ATTRIBUTES) << "the copy is deleted";

  selectRows({0, 2});  // both upright now
  answerNextMessageBox(&box);
  clickTabPageButton(IdRotateByOrientation);
  disarmDialogAnswer();
  EXPECT_TRUE(box.shown);
  EXPECT_EQ("The photograph is already upright", box.text);
  EXPECT_EQ(expected[0], readFileBytes(path("a.jpg")));
}

}  // namespace
