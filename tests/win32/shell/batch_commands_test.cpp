// The "Name" and "Time" buttons in the real main window: the targets (all files, or only the
// selected ones), every rename rule with its field read and reset, a clash answered Retry,
// Ignore and Abort, Cancel in the progress window, the bar, the list rewritten in place; set
// time in a fixed zone and in one with summer time, repairs across month ends and leap days,
// times and files that cannot be changed reported, read-only files staying read-only.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batch/win32/batch_runner.h"
#include "dated_photo.h"
#include "dialog_answer.h"
#include "shell/win32/control_table.h"
#include "shell/win32/main_window_proc.h"
#include "shell/win32/startup.h"
#include "shell_fixture.h"
#include "test_paths.h"
#include "uikit/win32/message_box.h"

namespace {

// Presses the rename and time buttons of the real main window and checks what is then on disk, in
// the file list and in the input fields. A test normally makes its files, opens the folder with
// startOn, fills fields or pickers, selects rows and presses a button by its command number. Where
// a message box is expected, its answer is armed before the press, because the box holds the
// command until it is dismissed. Names, selection and field contents carry over from one press to
// the next, so the steps inside a test depend on their order.
enum : int {  // the offset fields after the years field
  // The offset fields have ids two apart, so field i is IdYearOffset + 2 * i: the day field is i =
  // 2, hence + 4.
  DayOffset = IdYearOffset + 4,
  HourOffset = IdYearOffset + 6,
  MinuteOffset = IdYearOffset + 8,
};

class BatchCommandsTest : public ShellTest {
 protected:
  void setField(int id, const char* text) { SetWindowTextA(TabPageControl(id), text); }
  std::string field(int id) { return windowTitle(TabPageControl(id)); }
  std::string path(const std::string& name) { return folder + "\\" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path("*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
  }
  void makeFiles(const std::vector<std::string>& files, const SYSTEMTIME* utc = nullptr) {
    for (const std::string& f : files) makeFile(path(f), 10, utc);
  }
  void selectRows(const std::vector<int>& rows) {
    selectOnlyRow(rows[0]);
    for (int row : rows) {
      LVITEMA item = {};
      item.stateMask = LVIS_SELECTED;
      item.state = LVIS_SELECTED;
      SendMessageA(FileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
  }
  // Presses `id` and expects no message box to appear.
  // A box, whenever it came during the command, would be answered (and so seen).
  void pressWithoutBox(int id) {
    SeenBox box;
    answerNextMessageBox(&box);
    clickTabPageButton(id);
    disarmDialogAnswer();
    EXPECT_FALSE(box.shown) << "a message box appeared for command " << id << ": " << box.text;
  }
};

// Both ends are included: 7 to 18 gives twelve names, and `from` above `to` gives none. The format
// takes one int, and the result must fit the 64-byte buffer, because wsprintfA is not told its
// size.
std::vector<std::string> numbered(const char* format, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) {
    char name[64];
    wsprintfA(name, format, i);
    v.push_back(name);
  }
  return v;
}

TEST_F(BatchCommandsTest, EveryRuleOnAllFilesOrOnlyOnTheSelected) {
  makeFiles(numbered("IMG_%04d.JPG", 1, 12));
  startOn(folder);
  ASSERT_EQ(listRows(FileList), 12);
  pressWithoutBox(204);  // nothing selected: all twelve
  // The comparison is case-sensitive although Windows file names are not, so a rename that changes
  // only the case of the extension is seen.
  EXPECT_EQ(names(), numbered("IMG_%04d.jpg", 1, 12));
  EXPECT_EQ(columnTexts(FileList, 0), numbered("IMG_%04d.jpg", 1, 12));  // rows rewritten in place

  selectRows({2, 5, 9});
  pressWithoutBox(205);
  std::vector<std::string> expected = numbered("IMG_%04d.jpg", 1, 12);
  // Rows count from 0 and file numbers from 1: rows 2, 5 and 9 are IMG_0003, IMG_0006 and
  // IMG_0010.
  for (int row : {2, 5, 9}) expected[row] = numbered("IMG_%04d.JPG", row + 1, row + 1)[0];
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);

  const struct {
    int command, field;
    const char* value;
    // Prefix and suffix texts stay for the next use, the strip counts fall back to 0 and the
    // renumber start to 1.
    const char* after;  // the field afterwards
    std::vector<std::string> names;
  } steps[] = {
      {211, IdSuffixText, "_s", "_s", {}},
      {209, IdPrefixText, "2005_", "2005_", {}},
      {213, IdStripFirstCount, "5", "0", {}},
      {217, IdStripLastCount, "2", "0", {}},
      {206, IdRenumberOffset, "7", "1", {}},
  };
  // Every step works on the names the step before left. File 1 goes from IMG_0001.jpg to
  // IMG_0001_s.jpg, 2005_IMG_0001_s.jpg, back to IMG_0001_s.jpg (5 characters off the front), to
  // IMG_0001.jpg (2 off the end, before the extension) and to 007.jpg.
  const char* results[] = {"IMG_%04d_s.jpg", "2005_IMG_%04d_s.jpg", "IMG_%04d_s.jpg", "IMG_%04d.jpg", "%.3d.jpg"};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    // Clears the selection so that the command takes all twelve files.
    selectOnlyRow(-1);
    setField(steps[i].field, steps[i].value);
    pressWithoutBox(steps[i].command);
    EXPECT_EQ(field(steps[i].field), steps[i].after) << steps[i].command;
    // Renumbering starts at the field's 7, so twelve files take 7 to 18 in list order; row 2
    // becomes 009.JPG.
    const bool renumbered = steps[i].command == 206;
    // The upper-case extensions of rows 2, 5 and 9 stay as they are.
    std::vector<std::string> want = renumbered ? numbered(results[i], 7, 18) : numbered(results[i], 1, 12);
    for (int row : {2, 5, 9}) {
      std::string& name = want[row];
      name = name.substr(0, name.size() - 3) + "JPG";
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(), want) << steps[i].command;
    EXPECT_EQ(listRows(FileList), 12);
  }
}

// Here each new name equals the old one, so the target already exists as the file itself. That
// must not count as a clash, and an empty count must act as 0.
TEST_F(BatchCommandsTest, EmptyFieldsRenameEveryFileToItsOwnName) {
  makeFiles({"a.jpg", "b.jpeg"});
  startOn(folder);
  setField(IdPrefixText, "");
  pressWithoutBox(209);
  setField(IdStripFirstCount, "");
  pressWithoutBox(213);
  EXPECT_EQ(field(IdStripFirstCount), "0");
  EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpeg"}));
}

TEST_F(BatchCommandsTest, ANameClashAsksAndRetryIgnoreAbortDoWhatTheySay) {
  makeFiles({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "x_b.jpg"});
  startOn(folder);
  setField(IdPrefixText, "x_");
  const std::vector<int> firstFour = {0, 1, 2, 3};

  // Retry after the blocking file went away renames b as well.
  SeenBox retry;
  answerNextMessageBox(&retry, IDRETRY, [&](HWND) { DeleteFileA(path("x_b.jpg").c_str()); });
  selectRows(firstFour);
  clickTabPageButton(209);
  EXPECT_TRUE(retry.shown);
  EXPECT_EQ(retry.title, path("b.jpg"));
  EXPECT_EQ(retry.text, "Cannot rename file");
  EXPECT_EQ(names(), (std::vector<std::string>{"x_a.jpg", "x_b.jpg", "x_c.jpg", "x_d.jpg"}));

  // Ignore keeps b's name and goes on; Abort stops after b.
  for (int button : {IDIGNORE, IDABORT}) {
    SCOPED_TRACE(button);
    for (const std::string& n : names()) DeleteFileA(path(n).c_str());
    makeFiles({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "x_b.jpg"});
    RefreshFolder();
    SeenBox box;
    answerNextMessageBox(&box, button);
    selectRows(firstFour);
    clickTabPageButton(209);
    EXPECT_TRUE(box.shown);
    const std::vector<std::string> want =
        button == IDIGNORE ? std::vector<std::string>{"b.jpg", "x_a.jpg", "x_b.jpg", "x_c.jpg", "x_d.jpg"}
                           : std::vector<std::string>{"b.jpg", "c.jpg", "d.jpg", "x_a.jpg", "x_b.jpg"};
    EXPECT_EQ(names(), want);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
  }
}

TEST_F(BatchCommandsTest, ANewNameThatIsNoNameInItsFolderAsksAndMovesNothing) {
  makeFiles({"a.jpg", "b.jpg"});
  startOn(folder);
  const std::string parent = folder.substr(0, folder.find_last_of('\\'));
  const struct {
    const char* prefix;
    int button;
    std::string moved;  // where the old code put a.jpg
  } cases[] = {
      {"..\\", IDIGNORE, parent + "\\a.jpg"},
      {"../x", IDABORT, parent + "\\xa.jpg"},
      {"CON", IDIGNORE, ""},  // b.jpg with prefix CON is "CONb.jpg", a name; only the selected a.jpg is asked about
      {"x?", IDABORT, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    setField(IdPrefixText, c.prefix);
    setField(IdSuffixText, "");
    SeenBox box;
    answerNextMessageBox(&box, c.button);
    selectRows({0});
    clickTabPageButton(209);
    disarmDialogAnswer();
    if (std::string(c.prefix) == "CON") {
      EXPECT_FALSE(box.shown) << "CONa.jpg is a name: " << box.text;
      EXPECT_EQ(names(), (std::vector<std::string>{"CONa.jpg", "b.jpg"}));
      MoveFileA(path("CONa.jpg").c_str(), path("a.jpg").c_str());
      RefreshFolder();
      continue;
    }
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.title, path("a.jpg"));
    EXPECT_EQ(box.text.rfind("The new name is not a file name in the file's own folder", 0), 0u) << box.text;
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    if (!c.moved.empty()) EXPECT_EQ(GetFileAttributesA(c.moved.c_str()), INVALID_FILE_ATTRIBUTES) << c.moved;
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
  }
  // A suffix that makes the stem a device name: nu.jpg with "l" would be nul.jpg.
  makeFiles({"nu.jpg"});
  RefreshFolder();
  setField(IdPrefixText, "");
  setField(IdSuffixText, "l");
  SeenBox device;
  answerNextMessageBox(&device, IDIGNORE);
  selectRows({2});
  clickTabPageButton(211);
  EXPECT_TRUE(device.shown);
  EXPECT_EQ(device.title, path("nu.jpg"));
  EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "nu.jpg"}));
}

// Presses Cancel of the progress window when it receives a posted message: the walk's pump after
// the first file delivers it.
LRESULT CALLBACK cancelWhenPosted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    // #32770 is the window class of standard dialogs, so the title is needed to pick out the
    // progress window. The click is sent, not posted, and is therefore handled before this
    // procedure returns.
    HWND progress = FindWindowA("#32770", "Processing");
    if (progress) SendDlgItemMessageA(progress, IDCANCEL, BM_CLICK, 0, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Positions the file bar was given during a walk.
std::vector<WPARAM> barPositions;
// A hook procedure receives no user data, so the handle and the recorded positions live outside
// the test.
HHOOK barHook = nullptr;
LRESULT CALLBACK recordBar(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // The code is tested first: only with HC_ACTION may the message structure be read. The control
  // id keeps other progress bars out of the record.
  if (code == HC_ACTION && call->message == PBM_SETPOS && GetDlgCtrlID(call->hwnd) == ProgressFileBar) {
    barPositions.push_back(call->wParam);
  }
  return CallNextHookEx(barHook, code, wParam, lParam);
}

TEST_F(BatchCommandsTest, CancelFinishesTheCurrentFileAndTheBarCountsFiles) {
  makeFiles({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  startOn(folder);
  // The vector outlives a test run, so positions from an earlier run must go.
  barPositions.clear();
  // The hook covers this thread only, which is enough because the main window runs in it.
  barHook = SetWindowsHookExA(WH_CALLWNDPROC, recordBar, nullptr, GetCurrentThreadId());
  setField(IdSuffixText, "_1");
  pressWithoutBox(211);
  UnhookWindowsHookEx(barHook);
  // With four files, file i counted from 0 sets i * 100 / 4; neither 0 nor 100 is sent.
  EXPECT_EQ(barPositions, (std::vector<WPARAM>{25, 50, 75}));  // from 0, for the second to fourth file

  WNDCLASSA canceller = {};
  canceller.lpfnWndProc = cancelWhenPosted;
  canceller.hInstance = GetModuleHandleA(nullptr);
  canceller.lpszClassName = "CancelDuringWalk";
  RegisterClassA(&canceller);
  HWND helper = CreateWindowA("CancelDuringWalk", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  // Posted before the click, the message waits in this thread's queue until the command first
  // pumps messages.
  PostMessageA(helper, WM_APP, 0, 0);
  setField(IdSuffixText, "_2");
  clickTabPageButton(211);
  // The window goes before its class, since a class with a window still open cannot be
  // unregistered.
  DestroyWindow(helper);
  UnregisterClassA("CancelDuringWalk", GetModuleHandleA(nullptr));
  EXPECT_EQ(AbortRequested, 1);
  // a.jpg had its second suffix before Cancel was seen; the other three keep the names from the
  // first walk.
  EXPECT_EQ(names(), (std::vector<std::string>{"a_1_2.jpg", "b_1.jpg", "c_1.jpg", "d_1.jpg"}));
  EXPECT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"a_1_2.jpg", "b_1.jpg", "c_1.jpg", "d_1.jpg"}));
  EXPECT_TRUE(IsWindowEnabled(MainWindow));
  EXPECT_EQ(FindWindowA("#32770", "Processing"), nullptr);
}

TEST_F(BatchCommandsTest, RenumberingNumbersThatDoNotFitAreReportedNotWrapped) {
  makeFiles({"a.jpg", "b.jpg"});
  startOn(folder);
  setField(IdRenumberOffset, "2147483647");
  SeenBox box;
  answerNextMessageBox(&box);
  clickTabPageButton(206);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "The number of this file would be larger than 2147483647; the file keeps its name.");
  EXPECT_EQ(names(), (std::vector<std::string>{"2147483647.jpg", "b.jpg"}));
}

// The time in units of 100 nanoseconds since 1601, in UTC; 0 when the file cannot be queried.
ULONGLONG lastWrite(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
  // undefined.
  return (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Splits the number into its halves again and prints it in UTC, so results do not depend on the
// machine's zone. A 0 from lastWrite prints as 1601-01-01 00:00:00.
std::string universalText(ULONGLONG time) {
  FILETIME f = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  SYSTEMTIME s;
  FileTimeToSystemTime(&f, &s);
  char text[64];
  wsprintfA(text, "%04d-%02d-%02d %02d:%02d:%02d", s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond);
  return text;
}

SYSTEMTIME utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // The 0 between month and day is the day of the week.
  return SYSTEMTIME{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                    static_cast<WORD>(h),  static_cast<WORD>(mi), static_cast<WORD>(s), 0};
}

void setPickers(int y, int mo, int d, int h, int mi, int s) {
  // Each picker also gets a part that must be ignored: 03:04:05 in the date picker and 1 January
  // 2001 in the time picker. A command reading a part from the wrong picker would set a visibly
  // wrong time.
  SYSTEMTIME date = {static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d), 3, 4, 5, 0};
  SYSTEMTIME time = {2001, 1, 0, 1, static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), 0};
  SendMessageA(TabPageControl(IdDatePicker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
  SendMessageA(TabPageControl(IdTimePicker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

// Run by ctest with TZ=Africa/Johannesburg (two hours ahead all year) and TZ=Europe/Ljubljana
// (one hour in winter, two in summer): the offset of the date being set counts, not today's.
TEST_F(BatchCommandsTest, SetTimeConvertsWithTheOffsetOfTheDateSet) {
  const char* zone = std::getenv("TZ");
  const std::string tz = zone ? zone : "";
  if (tz != "Africa/Johannesburg" && tz != "Europe/Ljubljana") {
    GTEST_SKIP() << "run with TZ=Africa/Johannesburg or TZ=Europe/Ljubljana";
  }
  makeFiles({"a.jpg", "b.jpg"});
  startOn(folder);
  // In June both zones are two hours ahead, so 14:00 local time is 12:00 UTC in either.
  setPickers(2005, 6, 1, 14, 0, 0);
  pressWithoutBox(225);
  EXPECT_EQ(universalText(lastWrite(path("a.jpg"))), "2005-06-01 12:00:00");
  EXPECT_EQ(universalText(lastWrite(path("b.jpg"))), "2005-06-01 12:00:00");
  // In January Ljubljana is only one hour ahead, so 14:00 is 13:00 UTC there and still 12:00 UTC
  // in Johannesburg.
  setPickers(2005, 1, 15, 14, 0, 0);
  pressWithoutBox(225);
  EXPECT_EQ(universalText(lastWrite(path("a.jpg"))),
            tz == "Africa/Johannesburg" ? "2005-01-15 12:00:00" : "2005-01-15 13:00:00");
}

TEST_F(BatchCommandsTest, SetCurrentTimeAndRepairsAcrossMonthEndsAndLeapDays) {
  const SYSTEMTIME old = utc(2004, 3, 1, 0, 30);
  makeFiles({"a.jpg"}, &old);
  const SYSTEMTIME other = utc(2005, 3, 1, 0, 30);
  makeFiles({"b.jpg"}, &other);
  const SYSTEMTIME yearEnd = utc(2004, 12, 31, 23, 30);
  makeFiles({"c.jpg"}, &yearEnd);
  startOn(folder);
  const int offsets[6] = {0, 0, -1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) setField(IdYearOffset + 2 * i, std::to_string(offsets[i]).c_str());
  selectRows({0, 1});
  pressWithoutBox(221);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(field(IdYearOffset + 2 * i), "0") << i;
  EXPECT_EQ(universalText(lastWrite(path("a.jpg"))), "2004-02-29 00:30:00");
  EXPECT_EQ(universalText(lastWrite(path("b.jpg"))), "2005-02-28 00:30:00");
  EXPECT_EQ(universalText(lastWrite(path("c.jpg"))), "2004-12-31 23:30:00");  // not selected

  selectRows({2});
  setField(HourOffset, "1");
  pressWithoutBox(221);
  EXPECT_EQ(universalText(lastWrite(path("c.jpg"))), "2005-01-01 00:30:00");
  // The list shows the new time after the walk.
  EXPECT_NE(listText(FileList, 2, 2).find("2005-01-01"), std::string::npos) << listText(FileList, 2, 2);

  selectOnlyRow(-1);
  // Between the moments before and after the command, however long it took.
  FILETIME before, after;
  GetSystemTimeAsFileTime(&before);
  pressWithoutBox(222);
  GetSystemTimeAsFileTime(&after);
  const ULONGLONG start = (ULONGLONG{before.dwHighDateTime} << 32) | before.dwLowDateTime;
  const ULONGLONG end = (ULONGLONG{after.dwHighDateTime} << 32) | after.dwLowDateTime;
  for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_GE(lastWrite(path(f)) + 20000000, start) << f;  // within the two seconds of a FAT time
    EXPECT_LE(lastWrite(path(f)), end + 20000000) << f;
  }
}

// A file system that cannot hold the time set stores another one: read back, that is reported
// (text 724) and the file keeps its time, for a set time and for a repaired one alike.
TEST_F(BatchCommandsTest, ATimeTheFileSystemCannotHoldIsReportedAndTheFileKeepsItsTime) {
  const std::string disk = windowsPath(buildDir() + "/tests/win32/shell/time-disk");
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExA((disk + "\\").c_str(), &available, &total, &free) || total.QuadPart > 4 * 1024 * 1024)
    GTEST_SKIP() << "no ext2 image mounted at " << disk << " (see time-disk.unavailable)";
  const std::string file = disk + "\\a.jpg";
  const SYSTEMTIME ordinary = utc(2005, 6, 1, 12);
  makeFile(file, 10, &ordinary);
  startOn(disk);
  std::vector<std::string> texts;
  for (int command : {225, 221}) {
    if (command == 225) setPickers(2100, 1, 1, 12, 0, 0);
    else setField(IdYearOffset, "100");
    SeenBox box;
    answerNextMessageBox(&box);
    clickTabPageButton(command);
    disarmDialogAnswer();
    EXPECT_TRUE(box.shown) << command;
    if (box.shown) texts.push_back(box.text);
    EXPECT_EQ(universalText(lastWrite(file)), "2005-06-01 12:00:00") << command;
  }
  const std::string expected =
      "The file system cannot hold this time (it stored another one when it was set); the file keeps its time.";
  EXPECT_EQ(texts, (std::vector<std::string>{expected, expected}));
  setField(IdYearOffset, "1");  // a time it holds is set without a box
  pressWithoutBox(221);
  EXPECT_EQ(universalText(lastWrite(file)), "2006-06-01 12:00:00");
  DeleteFileA(file.c_str());
}

TEST_F(BatchCommandsTest, TimesAndFilesThatCannotChangeAreReported) {
  const SYSTEMTIME ordinary = utc(2005, 6, 1, 12);
  makeFiles({"a.jpg", "b.jpg", "c.jpg"}, &ordinary);
  startOn(folder);
  // Before 1601 or beyond 30827 a file time cannot hold it: a clear error, the file unchanged.
  std::vector<std::string> texts;
  for (const char* years : {"-405", "28823"}) {
    setField(IdYearOffset, years);
    SeenBox box;
    answerNextMessageBox(&box);
    selectRows({0});
    clickTabPageButton(221);
    EXPECT_TRUE(box.shown) << years;
    if (box.shown) texts.push_back(box.text);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "The repaired time would lie outside the years 1601 to 30827; the file keeps its time.");
  EXPECT_EQ(universalText(lastWrite(path("a.jpg"))), "2005-06-01 12:00:00");
  selectOnlyRow(-1);
  setField(MinuteOffset, "-1");
  pressWithoutBox(221);
  EXPECT_EQ(universalText(lastWrite(path("b.jpg"))), "2005-06-01 11:59:00");

  // A file another program holds open is reported, not skipped in silence; the others change.
  HANDLE held = CreateFileA(path("b.jpg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SeenBox box;
  answerNextMessageBox(&box);
  selectRows({1, 2});
  setPickers(2010, 10, 10, 10, 10, 10);
  clickTabPageButton(225);
  CloseHandle(held);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.title, path("b.jpg"));
  EXPECT_EQ(box.text.substr(0, 21), "Cannot set file time:");
  EXPECT_EQ(universalText(lastWrite(path("b.jpg"))), "2005-06-01 11:59:00");
  EXPECT_NE(universalText(lastWrite(path("c.jpg"))), "2005-06-01 11:59:00");
}

// Answers the message boxes that come one after another with `buttons` in order (Abort when
// none is left), keeping what each showed; `alsoDo` runs with the first box open.
void answerBoxes(std::vector<SeenBox>* seen, std::vector<int> buttons, std::function<void(HWND)> alsoDo = nullptr) {
  seen->reserve(16);  // the boxes answered keep their place
  seen->emplace_back();
  const int button = buttons.empty() ? IDABORT : buttons.front();
  if (!buttons.empty()) buttons.erase(buttons.begin());
  answerNextMessageBox(&seen->back(), button, [seen, buttons, alsoDo](HWND box) {
    if (alsoDo) alsoDo(box);
    if (seen->size() < 16) answerBoxes(seen, buttons);
  });
}

// Every way a time step can end (changed, the file held open and the box answered Abort, Ignore
// or Retry, a repaired time out of range answered OK or Cancel): the answer does what it says,
// and each file has its attributes back, its read-only bit among them.
TEST_F(BatchCommandsTest, EveryAnswerToATimeBoxDoesWhatItSaysAndTheAttributesComeBack) {
  const SYSTEMTIME ordinary = utc(2005, 6, 1, 12);
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  const std::vector<std::string> files = {"a.jpg", "b.jpg", "c.jpg"};
  const struct {
    const char* years;    // the repair: a minute on, or beyond the years a file time holds
    int answer;           // to the first box; the boxes after it are answered Abort
    bool holdB;           // b.jpg held open by another program, so that it cannot be opened
    const char* changed;  // the files that got the new time
    size_t boxes;
  } cases[] = {
      {"0", IDOK, false, "abc", 0},      {"0", IDABORT, true, "a", 1},      {"0", IDIGNORE, true, "ac", 1},
      {"0", IDRETRY, true, "abc", 1},    {"-405", IDOK, false, "", 3},     {"-405", IDCANCEL, false, "", 1},
  };
  startOn(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("years ") + c.years + ", answer " + std::to_string(c.answer));
    for (const std::string& f : files) {
      SetFileAttributesA(path(f).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path(f).c_str());
    }
    makeFiles(files, &ordinary);
    for (const std::string& f : files) ASSERT_TRUE(SetFileAttributesA(path(f).c_str(), kept));
    RefreshFolder();
    setField(IdYearOffset, c.years);
    setField(MinuteOffset, "1");
    HANDLE held = c.holdB ? CreateFileA(path("b.jpg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
    ASSERT_EQ(held != INVALID_HANDLE_VALUE, c.holdB);
    std::vector<SeenBox> boxes;
    answerBoxes(&boxes, {c.answer, IDOK, IDOK}, [&](HWND) {
      if (c.answer == IDRETRY && held != INVALID_HANDLE_VALUE) CloseHandle(held);  // the other program let go
      if (c.answer == IDRETRY) held = INVALID_HANDLE_VALUE;
    });
    selectOnlyRow(-1);
    clickTabPageButton(221);
    disarmDialogAnswer();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    size_t shown = 0;
    for (const SeenBox& b : boxes) shown += b.shown;
    EXPECT_EQ(shown, c.boxes);
    if (c.boxes > 0 && !boxes.empty()) {
      EXPECT_EQ(boxes[0].title, path(c.holdB ? "b.jpg" : "a.jpg"));
    }
    for (const std::string& f : files) {
      const bool changed = std::string(c.changed).find(f[0]) != std::string::npos;
      EXPECT_EQ(universalText(lastWrite(path(f))), changed ? "2005-06-01 12:01:00" : "2005-06-01 12:00:00") << f;
      EXPECT_EQ(GetFileAttributesA(path(f).c_str()), kept) << f << " has its attributes back";
    }
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
  }
  for (const std::string& f : files) SetFileAttributesA(path(f).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Root opens a read-only file for writing all the same, so this test shows something only for
// an ordinary user (ctest runs it so where it can, with a Wine prefix of that user's own).
TEST_F(BatchCommandsTest, AReadOnlyFileGetsItsNewTimeAndStaysReadOnly) {
  const SYSTEMTIME old = utc(2005, 3, 1, 10);
  makeFiles({"locked.jpg", "probe.jpg"}, &old);
  SetFileAttributesA(path("probe.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
  // Tries on a spare file whether the attribute stops this user from writing, without touching the
  // file under test.
  HANDLE probe = CreateFileA(path("probe.jpg").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this user can open a read-only file for writing (root?): the test could not fail";
  }
  // DeleteFile refuses a read-only file, so the attribute is cleared first.
  SetFileAttributesA(path("probe.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path("probe.jpg").c_str());
  // The archive bit is set as well, so the exact comparison below shows that the other attributes
  // survive too, not just the read-only one.
  SetFileAttributesA(path("locked.jpg").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  startOn(folder);
  setField(DayOffset, "1");
  pressWithoutBox(221);
  EXPECT_EQ(universalText(lastWrite(path("locked.jpg"))), "2005-03-02 10:00:00");
  EXPECT_EQ(GetFileAttributesA(path("locked.jpg").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  setPickers(2006, 7, 8, 9, 10, 11);
  pressWithoutBox(225);
  EXPECT_NE(universalText(lastWrite(path("locked.jpg"))), "2005-03-02 10:00:00");
  EXPECT_TRUE(GetFileAttributesA(path("locked.jpg").c_str()) & FILE_ATTRIBUTE_READONLY);
  // Makes the file deletable again.
  SetFileAttributesA(path("locked.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The rename by capture date of the Time tab: the names of the whole selection planned first
// (one second numbered in the order of the names, a name of an unselected file passed over), the
// file time in local time for a photograph without an EXIF date, the list rewritten, the format
// kept in the settings, and a second press that changes nothing and asks nothing.
TEST_F(BatchCommandsTest, NameByCaptureDateNumbersOneSecondAndPassesOverOtherFiles) {
  const SYSTEMTIME noon = utc(2004, 6, 15, 12, 0, 0);
  ASSERT_TRUE(writeFileBytes(path("b.jpg"), datedPhoto("2005:06:01 14:00:07", 'b')));
  ASSERT_TRUE(writeFileBytes(path("a.JPG"), datedPhoto("2005:06:01 14:00:07", 'a')));
  ASSERT_TRUE(writeFileBytes(path("c.jpg"), datedPhoto("", 'c')));  // no EXIF: named by the file's local time
  makeFiles({"20050601-140007.jpg"});  // not selected: its name is passed over
  FILETIME written;
  SystemTimeToFileTime(&noon, &written);
  HANDLE c = CreateFileA(path("c.jpg").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(c, nullptr, nullptr, &written);
  CloseHandle(c);
  SYSTEMTIME local;
  SystemTimeToTzSpecificLocalTime(nullptr, &noon, &local);
  char cName[64];
  wsprintfA(cName, "%04d%02d%02d-%02d%02d%02d.jpg", local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
            local.wSecond);
  const std::vector<unsigned char> aBytes = readFileBytes(path("a.JPG")), bBytes = readFileBytes(path("b.jpg"));
  startOn(folder);
  EXPECT_EQ(field(IdDateNameFormat), "%4y-%2m-%2d_%2h%2i%2s") << "the default format";
  setField(IdDateNameFormat, "%4y%2m%2d-%2h%2i%2s");
  ASSERT_EQ(columnTexts(FileList, 0), (std::vector<std::string>{"20050601-140007.jpg", "a.JPG", "b.jpg", "c.jpg"}));
  selectRows({1, 2, 3});
  pressWithoutBox(IdNameByDate);
  std::vector<std::string> expected = {"20050601-140007-1.JPG", "20050601-140007-2.jpg", "20050601-140007.jpg", cName};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(readFileBytes(path("20050601-140007-1.JPG")), aBytes) << "a.JPG comes first by its name";
  EXPECT_EQ(readFileBytes(path("20050601-140007-2.jpg")), bBytes);
  EXPECT_EQ(readFileBytes(path("20050601-140007.jpg")).size(), 10u) << "the other file is never replaced";
  std::vector<std::string> rows = columnTexts(FileList, 0);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected) << "the list shows the new names";
  // The renamed files once more: the names stay, no box.
  std::vector<int> renamed;
  for (int row = 0; row < listRows(FileList); ++row)
    if (listText(FileList, row, 0) != "20050601-140007.jpg") renamed.push_back(row);
  selectRows(renamed);
  pressWithoutBox(IdNameByDate);
  EXPECT_EQ(names(), expected);
  closeProgram();
  EXPECT_EQ(settingValue("Window", "DateNameFormat"), "%4y%2m%2d-%2h%2i%2s");
}

}  // namespace
