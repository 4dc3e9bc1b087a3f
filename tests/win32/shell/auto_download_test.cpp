// The automatic download in the real main window: drives Q: and R: of the test prefix are
// folders that play camera cards, the arrival message is sent as the system sends it, and a
// hook watches the progress window and answers the boxes. The card must stay byte for byte and
// time for time; the window must end in the new folder as a change of folder leaves it.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "screenshot.h"
#include "shell/win32/control_table.h"
#include "dated_photo.h"
#include "shell_fixture.h"
#include "test_clock.h"
#include "base/safe_write.h"
#include "base/worker_pool.h"
#include "test_paths.h"
#include "wait_until.h"
#include "uikit/win32/message_box.h"

namespace {

// ---- card files

std::vector<unsigned char> bytesFor(unsigned seed, size_t size) {
  std::vector<unsigned char> bytes(size);
  unsigned x = seed * 2654435761u + 1;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 23);
  }
  return bytes;
}

FILETIME fileTimeOf(int year, int month, int day, int hour, int minute) {
  SYSTEMTIME t = {};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  FILETIME f;
  SystemTimeToFileTime(&t, &f);
  return f;
}

void makeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

// Writes a card file with its last write time (universal time).
void putFile(const std::string& path, const std::vector<unsigned char>& bytes, const FILETIME& written) {
  makeFolders(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
}

struct FileState {
  std::vector<unsigned char> bytes;
  unsigned long long written;
  bool operator==(const FileState& o) const { return bytes == o.bytes && written == o.written; }
};
using Snapshot = std::map<std::string, FileState>;  // path below the root -> state

void snapshotInto(const std::string& root, const std::string& below, Snapshot* s) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((root + below + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      snapshotInto(root, below + name + "\\", s);
    } else {
      FILETIME w = entry.ftLastWriteTime;
      (*s)[below + name] = {readFileBytes(root + below + name),
                            (static_cast<unsigned long long>(w.dwHighDateTime) << 32) | w.dwLowDateTime};
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}
// Every file under `root` (which ends in "\").
Snapshot snapshot(const std::string& root) {
  Snapshot s;
  snapshotInto(root, "", &s);
  return s;
}

void removeTree(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
        RemoveDirectoryA(path.c_str());
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---- the watcher of the progress window and the boxes

struct Box {
  std::string title, text;
  bool partialCopyPresent;  // `partialCopy` existed when the box came up
};

struct Watcher {
  std::vector<std::string> progressTexts;  // every text of the progress window's control 100
  bool cancelAtScan = false;               // posts Cancel when the scan shows a folder
  int cancelAtCopy = 0;                    // posts Cancel when the n-th image's copy begins
  int screenshotAtCopy = 0;                // saves a picture of the progress window then
  std::function<void(int)> onCopy;         // called with n as the n-th image's copy begins
  int copies = 0;
  std::deque<int> answers;                 // buttons for the boxes, in order; Abort when none left
  std::vector<Box> boxes;
  std::string partialCopy;
};
Watcher* watcher = nullptr;
HHOOK hook = nullptr;

// The scan shows folder paths ("Q:\DCIM"), the copy file names.
bool isImageName(const std::string& text) { return text.find('\\') == std::string::npos; }

LRESULT CALLBACK watchMessages(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && watcher) {
    HWND parent = GetParent(m->hwnd);
    if (m->message == WM_SETTEXT && GetDlgCtrlID(m->hwnd) == 100 && parent && GetDlgItem(parent, 101)) {
      const std::string text = reinterpret_cast<const char*>(m->lParam);
      watcher->progressTexts.push_back(text);
      if (!isImageName(text) && watcher->cancelAtScan) PostMessageA(parent, WM_COMMAND, IDCANCEL, 0);
      if (isImageName(text)) {
        const int n = ++watcher->copies;
        if (n == watcher->cancelAtCopy) PostMessageA(parent, WM_COMMAND, IDCANCEL, 0);
        if (n == watcher->screenshotAtCopy) {
          RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          saveWindowScreenshot(parent, "download_progress");
        }
        if (watcher->onCopy) watcher->onCopy(n);
      }
    } else if (m->message == WM_INITDIALOG && GetDlgItem(m->hwnd, MessageTextId)) {
      char title[1024] = "", text[2048] = "";
      GetWindowTextA(m->hwnd, title, sizeof title);
      GetDlgItemTextA(m->hwnd, MessageTextId, text, sizeof text);
      watcher->boxes.push_back({title, text, !watcher->partialCopy.empty() && exists(watcher->partialCopy)});
      int button = 3;
      if (!watcher->answers.empty()) {
        button = watcher->answers.front();
        watcher->answers.pop_front();
      }
      HWND control = GetDlgItem(m->hwnd, button);
      if (control) {
        PostMessageA(control, BM_CLICK, 0, 0);
      } else {
        PostMessageA(m->hwnd, WM_COMMAND, button, 0);
      }
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

enum : int { ButtonOk = 1, ButtonAbort = 3, ButtonRetry = 4, ButtonIgnore = 5 };
enum : DWORD { DriveQ = 1u << 16, DriveR = 1u << 17, DriveS = 1u << 18 };

class AutoDownloadTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!exists("Q:\\") || !exists("R:\\"))
      GTEST_SKIP() << "drives Q: and R: are missing: run under ctest (the download_drives fixture)";
    removeTree("Q:");
    removeTree("R:");
    photos = folder + "\\photos";
    removeTree(photos);  // a read-only copy of an earlier run resists the scratch folder's cleaning
    RemoveDirectoryA(photos.c_str());
    watcher = &watch;
    hook = SetWindowsHookExA(WH_CALLWNDPROCRET, watchMessages, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    if (hook) UnhookWindowsHookEx(hook);
    hook = nullptr;
    watcher = nullptr;
    ShellTest::TearDown();
    removeTree(folder + "\\photos");
  }
  // Starts the window on `folder` with the download into `photos` switched on.
  void start(const char* format = "%4y-%2m-%2d") {
    startOn(folder);
    SendMessageA(TabPageControl(IdAutoDownloadSwitch), BM_CLICK, 0, 0);
    ASSERT_TRUE(DisplayFlags.isAutoDownload);
    lstrcpynA(AutoDownloadFolder, photos.c_str(), sizeof AutoDownloadFolder);
    SetWindowTextA(TabPageControl(IdSubfolderFormat), format);
  }
  LRESULT arrive(DWORD unitMask) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = unitMask;
    return SendMessageA(MainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
  }
  // Ten images in one folder of drive `root`, all dated 2005-06-01.
  void putTenImages(const std::string& root) {
    for (int i = 0; i < 10; ++i)
      putFile(root + "DCIM\\IMG_000" + std::to_string(i) + ".JPG", bytesFor(100 + i, 40000),
              fileTimeOf(2005, 6, 1, 10, i));
  }
  std::string photos;
  Watcher watch;
};

// Drive Q: as a camera leaves it: one image in the root (shortly after midnight local time in
// the test's time zone, two hours ahead of universal time), ".jpg" and ".JPEG" files in nested
// folders, a name used in two folders, and a file that is no photograph.
void putCameraCard() {
  putFile("Q:\\first.jpg", bytesFor(1, 30000), fileTimeOf(2004, 11, 30, 22, 20));  // 00:20 on 1 December at +2
  putFile("Q:\\DCIM\\100CAM\\IMG_0001.JPG", bytesFor(2, 50000), fileTimeOf(2004, 12, 3, 9, 0));
  putFile("Q:\\DCIM\\100CAM\\IMG_0002.JPEG", bytesFor(3, 20000), fileTimeOf(2004, 12, 3, 9, 5));
  putFile("Q:\\DCIM\\101CAM\\IMG_0001.JPG", bytesFor(4, 45000), fileTimeOf(2004, 12, 4, 9, 0));
  putFile("Q:\\DCIM\\101CAM\\readme.txt", bytesFor(5, 100), fileTimeOf(2004, 12, 4, 9, 0));
}

TEST_F(AutoDownloadTest, ArrivalDownloadsTheCardIntoTheDatedFolderAndShowsIt) {
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  ASSERT_EQ(zone.Bias, -120) << "the ctest entry runs this program with TZ=Africa/Johannesburg";
  putCameraCard();
  const Snapshot card = snapshot("Q:\\");
  SetFileAttributesA("Q:\\first.jpg", FILE_ATTRIBUTE_READONLY);  // as a camera marks a protected photograph
  makeFile(folder + "\\old.jpg", 100);  // a file of the old folder will be selected
  start();
  // The option off: nothing happens.
  SendMessageA(TabPageControl(IdAutoDownloadSwitch), BM_CLICK, 0, 0);
  ASSERT_FALSE(DisplayFlags.isAutoDownload);
  arrive(DriveQ | DriveS);
  EXPECT_FALSE(exists(photos));
  EXPECT_TRUE(watch.progressTexts.empty());
  SendMessageA(TabPageControl(IdAutoDownloadSwitch), BM_CLICK, 0, 0);

  // A file of the old folder is selected: the download must leave no trace of it.
  selectOnlyRow(0);
  pumpMessages();
  ASSERT_STRNE(SelectedPath, "");
  watch.answers = {ButtonIgnore};  // the second IMG_0001.JPG
  EXPECT_EQ(arrive(DriveQ | DriveS), TRUE);  // the lowest drive of the mask
  // Named from the first image's local date (1 December at 00:20), not its universal one.
  const std::string target = photos + "\\2004-12-01";
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0].text, std::string("Cannot write file (") + systemErrorText(ERROR_FILE_EXISTS) + ")");
  const std::string second = watch.boxes[0].title;
  ASSERT_TRUE(second == "Q:\\DCIM\\100CAM\\IMG_0001.JPG" || second == "Q:\\DCIM\\101CAM\\IMG_0001.JPG") << second;
  const std::string first = second.find("100CAM") != std::string::npos ? "DCIM\\101CAM\\IMG_0001.JPG"
                                                                        : "DCIM\\100CAM\\IMG_0001.JPG";
  const Snapshot copied = snapshot(target + "\\");
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(copied.at("first.jpg"), card.at("first.jpg"));
  EXPECT_EQ(copied.at("IMG_0002.JPEG"), card.at("DCIM\\100CAM\\IMG_0002.JPEG"));
  EXPECT_EQ(copied.at("IMG_0001.JPG"), card.at(first)) << "Ignore keeps the first of the two";
  EXPECT_EQ(snapshot("Q:\\"), card) << "the card is only read";
  EXPECT_TRUE(GetFileAttributesA((target + "\\first.jpg").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(GetFileAttributesA("Q:\\first.jpg") & FILE_ATTRIBUTE_READONLY);
  // The window changed folder completely.
  EXPECT_EQ(std::string(CurrentFolder), target);
  EXPECT_NE(windowTitle(MainWindow).find(target), std::string::npos) << windowTitle(MainWindow);
  EXPECT_EQ(listRows(FileList), 3);
  EXPECT_STREQ(SelectedPath, "");
  EXPECT_EQ(listRows(MetadataList), 0);
  EXPECT_FALSE(IsWindowEnabled(TabPageControl(IdReplaceExifFile)));
  EXPECT_FALSE(IsWindowEnabled(TabPageControl(IdSaveExif)));
  EXPECT_TRUE(IsWindowEnabled(MainWindow));
  closeProgram();
  EXPECT_EQ(settingValue("AutoDL", "IsAutoDownload"), "1");
}

// In a zone ahead of universal time (the ctest entry's Africa/Johannesburg, +2) a photograph
// taken at 00:20 is of that day, not the day before; in one behind it (America/Bogota, -5), one
// taken at 23:40 is of that day, not the next. The folder takes the first image's local date.
TEST_F(AutoDownloadTest, TheFolderIsNamedByTheLocalDateOfTheFirstImage) {
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  ASSERT_TRUE(zone.Bias == -120 || zone.Bias == 300) << "run with TZ=Africa/Johannesburg or TZ=America/Bogota: " << zone.Bias;
  const bool ahead = zone.Bias < 0;
  // The universal times of 2005-03-01 00:20 at +2 and of 2005-02-28 23:40 at -5.
  const FILETIME taken = ahead ? fileTimeOf(2005, 2, 28, 22, 20) : fileTimeOf(2005, 3, 1, 4, 40);
  putFile("Q:\\DCIM\\IMG_0001.JPG", bytesFor(7, 5000), taken);
  putFile("Q:\\DCIM\\IMG_0002.JPG", bytesFor(8, 5000), fileTimeOf(2005, 3, 9, 12, 0));  // not the first
  start();
  arrive(DriveQ);
  const std::string target = photos + (ahead ? "\\2005-03-01" : "\\2005-02-28");
  EXPECT_EQ(std::string(CurrentFolder), target);
  EXPECT_EQ(snapshot(target + "\\").size(), 2u);
  EXPECT_TRUE(watch.boxes.empty());
}

TEST_F(AutoDownloadTest, ACardDownloadedTwiceIsAlreadyThereAndOnlyADifferentFileAsks) {
  putTenImages("Q:\\");
  start();
  arrive(DriveQ);
  const std::string target = photos + "\\2005-06-01";
  const Snapshot copied = snapshot(target + "\\");
  ASSERT_EQ(copied.size(), 10u);
  EXPECT_TRUE(watch.boxes.empty());

  // The same card again: every photograph is there with the same bytes, so no box at all.
  arrive(DriveQ);
  EXPECT_TRUE(watch.boxes.empty()) << watch.boxes[0].title << ": " << watch.boxes[0].text;
  EXPECT_EQ(snapshot(target + "\\"), copied);

  // A copy whose bytes changed since (same size, one byte other) is the Part's clash: its box, Ignore.
  std::vector<unsigned char> changed = copied.at("IMG_0004.JPG").bytes;
  changed.back() ^= 0x5A;
  putFile(target + "\\IMG_0004.JPG", changed, fileTimeOf(2005, 6, 1, 10, 4));
  watch.answers = {ButtonIgnore};
  arrive(DriveQ);
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0].title, "Q:\\DCIM\\IMG_0004.JPG");
  EXPECT_EQ(watch.boxes[0].text, std::string("Cannot write file (") + systemErrorText(ERROR_FILE_EXISTS) + ")");
  EXPECT_EQ(readFileBytes(target + "\\IMG_0004.JPG"), changed) << "never replaced";
}

// The two choices of the Settings tab: each photograph in the folder of the day it was taken
// (its EXIF date; the file's local date without one), the second of two cameras' IMG_0001.JPG
// kept as IMG_0001-1.JPG, the window on the first photograph's day; the card again: every
// photograph already there, no box, the same folders.
TEST_F(AutoDownloadTest, AFolderForEachDayAndBothSameNamedPhotographsKept) {
  putFile("Q:\\DCIM\\100CANON\\IMG_0001.JPG", datedPhoto("2008:05:30 15:56:01", 'a'), fileTimeOf(2010, 1, 1, 12, 0));
  putFile("Q:\\DCIM\\101CANON\\IMG_0001.JPG", datedPhoto("2008:05:30 23:59:59", 'b'), fileTimeOf(2010, 1, 1, 12, 0));
  putFile("Q:\\DCIM\\101CANON\\IMG_0002.JPG", datedPhoto("2008:03:15 09:52:01", 'c'), fileTimeOf(2010, 1, 1, 12, 0));
  putFile("Q:\\DCIM\\101CANON\\IMG_0003.JPG", datedPhoto("", 'd'), fileTimeOf(2004, 11, 30, 22, 20));  // 00:20 at +2
  const Snapshot card = snapshot("Q:\\");
  start();
  for (int id : {IdDownloadPerDay, IdDownloadKeepBoth}) SendMessageA(TabPageControl(id), BM_CLICK, 0, 0);
  ASSERT_TRUE(DisplayFlags.downloadPerDay && DisplayFlags.downloadKeepBoth);
  arrive(DriveQ);
  EXPECT_TRUE(watch.boxes.empty()) << watch.boxes[0].title << ": " << watch.boxes[0].text;
  Snapshot expected;
  expected["2008-05-30\\IMG_0001.JPG"] = card.at("DCIM\\100CANON\\IMG_0001.JPG");
  expected["2008-05-30\\IMG_0001-1.JPG"] = card.at("DCIM\\101CANON\\IMG_0001.JPG");
  expected["2008-03-15\\IMG_0002.JPG"] = card.at("DCIM\\101CANON\\IMG_0002.JPG");
  expected["2004-12-01\\IMG_0003.JPG"] = card.at("DCIM\\101CANON\\IMG_0003.JPG");
  EXPECT_EQ(snapshot(photos + "\\"), expected);
  EXPECT_EQ(std::string(CurrentFolder), photos + "\\2008-05-30") << "the first photograph's day";
  EXPECT_EQ(listRows(FileList), 2);

  arrive(DriveQ);
  EXPECT_TRUE(watch.boxes.empty()) << watch.boxes[0].title << ": " << watch.boxes[0].text;
  EXPECT_EQ(snapshot(photos + "\\"), expected);
  EXPECT_EQ(snapshot("Q:\\"), card) << "the card is only read";
  closeProgram();
  EXPECT_EQ(settingValue("Window", "DownloadPerDay"), "1");
  EXPECT_EQ(settingValue("Window", "DownloadKeepBoth"), "1");
}

TEST_F(AutoDownloadTest, CancelWhileCopyingTheThirdOfTenKeepsThreeAndSwitches) {
  putTenImages("Q:\\");
  const Snapshot card = snapshot("Q:\\");
  start();
  watch.cancelAtCopy = 3;
  arrive(DriveQ);
  const std::string target = photos + "\\2005-06-01";
  const Snapshot copied = snapshot(target + "\\");
  EXPECT_EQ(copied.size(), 3u) << "the third copy completes, then Cancel ends the walk";
  for (const auto& c : copied) EXPECT_EQ(c.second, card.at("DCIM\\" + c.first)) << c.first;
  EXPECT_EQ(snapshot("Q:\\"), card);
  EXPECT_EQ(std::string(CurrentFolder), target);
  EXPECT_EQ(listRows(FileList), 3);
  EXPECT_TRUE(watch.boxes.empty());
}

// Cancel once the workers have made the next copies ahead of the walk: only the copies the walk
// took stay, those made ahead of it go (with two processors or more, the copies ahead run).
TEST_F(AutoDownloadTest, CancelAfterCopiesWereMadeAheadKeepsOnlyTheCopiesTaken) {
  assumeProcessorCount(4);
  putTenImages("Q:\\");
  const Snapshot card = snapshot("Q:\\");
  start();
  const std::string target = photos + "\\2005-06-01";
  auto copied = [&](int image) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::string name = target + "\\IMG_000" + std::to_string(image) + ".JPG";
    return GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == 40000 + 0u;
  };
  bool madeAhead = false;
  watch.cancelAtCopy = 3;  // Cancel, seen at the walk's next pump
  watch.onCopy = [&](int n) {
    // The walk is on the third image (IMG_0002): the workers copy the next ones meanwhile.
    if (n == 3) madeAhead = waitUntil([&] { return copied(3) && copied(4); });
  };
  arrive(DriveQ);
  assumeProcessorCount(0);
  EXPECT_TRUE(madeAhead) << "the fourth and fifth images were never copied ahead";
  const Snapshot kept = snapshot(target + "\\");
  EXPECT_EQ(kept.size(), 3u) << "the copies made ahead of the walk are gone";
  for (const auto& c : kept) EXPECT_EQ(c.second, card.at("DCIM\\" + c.first)) << c.first;
  EXPECT_EQ(listRows(FileList), 3);
  EXPECT_TRUE(watch.boxes.empty());
}

TEST_F(AutoDownloadTest, CancelDuringTheScanEmptyCardsAndAnEmptyFormat) {
  putTenImages("Q:\\");
  start("");
  const std::string before = CurrentFolder;
  // Cancel while the scan shows its first folder: nothing is made, the folder stays.
  watch.cancelAtScan = true;
  arrive(DriveQ);
  watch.cancelAtScan = false;
  EXPECT_FALSE(exists(photos));
  EXPECT_EQ(std::string(CurrentFolder), before);
  EXPECT_EQ(watch.copies, 0);

  // A format that yields nothing: the images land in the download folder itself.
  arrive(DriveQ);
  EXPECT_EQ(snapshot(photos + "\\").size(), 10u);
  EXPECT_EQ(std::string(CurrentFolder), photos + "\\");
  EXPECT_EQ(listRows(FileList), 10);

  // A card without photographs: only the progress window flashes.
  putFile("R:\\DCIM\\notes.txt", bytesFor(9, 10), fileTimeOf(2006, 1, 1, 0, 0));
  const std::string shown = CurrentFolder;
  watch.progressTexts.clear();
  arrive(DriveR);
  EXPECT_FALSE(watch.progressTexts.empty()) << "the scan showed its folders";
  EXPECT_EQ(std::string(CurrentFolder), shown);
  EXPECT_TRUE(watch.boxes.empty());
}

TEST_F(AutoDownloadTest, ATargetPathOverTheLimitCopiesNothing) {
  putTenImages("Q:\\");
  ASSERT_LT(folder.size(), 250u);
  photos = folder + "\\" + std::string(255 - folder.size(), 'p');  // 256 characters, the target 267
  start();
  const std::string before = CurrentFolder;
  arrive(DriveQ);
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_NE(watch.boxes[0].text.find("longer than 259 characters"), std::string::npos) << watch.boxes[0].text;
  EXPECT_EQ(watch.boxes[0].title, photos);
  EXPECT_EQ(watch.copies, 0);
  EXPECT_EQ(std::string(CurrentFolder), before);
}

// A sub-folder format whose name leaves the download folder, or that Windows cannot use, makes
// nothing anywhere: the download's error box says so. Nested folders stay allowed.
TEST_F(AutoDownloadTest, ASubfolderFormatOutsideTheDownloadFolderCopiesNothing) {
  putTenImages("Q:\\");
  start();
  for (const char* format : {"..\\out-%4y", "C:\\out-%4y", "\\out-%4y", "%4y\\..\\..\\out", "out?%4y"}) {
    SCOPED_TRACE(format);
    SetWindowTextA(TabPageControl(IdSubfolderFormat), format);
    watch.boxes.clear();
    watch.copies = 0;
    arrive(DriveQ);
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(0u, watch.boxes[0].text.find("The sub-folder format gives a name that is not a folder inside")) << watch.boxes[0].text;
    EXPECT_EQ(watch.copies, 0);
    EXPECT_EQ(GetFileAttributesA(photos.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
    EXPECT_EQ(GetFileAttributesA((folder + "\\out-2005").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(AutoDownloadTest, AFullDestinationRemovesThePartialCopyBeforeAsking) {
  std::string disk = windowsPath(buildDir() + "/tests/win32/shell/download-disk");
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExA(disk.c_str(), &available, &total, &free) || total.QuadPart > 2 * 1024 * 1024)
    GTEST_SKIP() << "no 1 MiB file system at " << disk
                 << " (mounting a tmpfs needs root; see download-disk.unavailable)";
  removeTree(disk);
  putFile("Q:\\a.jpg", bytesFor(1, 300 * 1024), fileTimeOf(2007, 3, 1, 12, 0));
  putFile("Q:\\DCIM\\big.jpg", bytesFor(2, 2 * 1024 * 1024), fileTimeOf(2007, 3, 1, 12, 1));
  const Snapshot card = snapshot("Q:\\");
  photos = disk;
  start();
  watch.partialCopy = disk + "\\2007-03-01\\big.jpg";
  watch.answers = {ButtonRetry, ButtonIgnore};
  arrive(DriveQ);
  ASSERT_EQ(watch.boxes.size(), 2u) << "the full disk fails the copy and its retry";
  const std::string diskFull = std::string("Cannot write file (") + systemErrorText(ERROR_DISK_FULL) + ")";
  for (const Box& b : watch.boxes) {
    EXPECT_EQ(b.title, "Q:\\DCIM\\big.jpg");
    EXPECT_EQ(b.text, diskFull) << "the real cause is named";
    EXPECT_FALSE(b.partialCopyPresent) << "a partial copy is removed before the box is shown";
  }
  const Snapshot copied = snapshot(disk + "\\2007-03-01\\");
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied.at("a.jpg"), card.at("a.jpg"));
  EXPECT_EQ(snapshot("Q:\\"), card);
  removeTree(disk);
}

TEST_F(AutoDownloadTest, AVolumeArrivingDuringAnOperationIsDownloadedAfterIt) {
  putTenImages("Q:\\");
  putFile("R:\\second.jpg", bytesFor(50, 1000), fileTimeOf(2006, 2, 2, 12, 0));
  start();
  const std::string first = photos + "\\2005-06-01";
  const std::string second = photos + "\\2006-02-02";
  watch.screenshotAtCopy = 6;  // half way through the ten
  // The progress window repaints the sixth file for the picture: time passes for it alone.
  ProgressClockScope clock;
  // R: arrives while Q: is being copied: no download starts inside this one.
  bool nested = true;
  watch.onCopy = [&](int n) {
    if (n == 5) clock.advance(ProgressClockScope::StepMs);
    if (n != 2) return;
    EXPECT_EQ(arrive(DriveR), TRUE);
    nested = exists(second);
  };
  arrive(DriveQ);
  EXPECT_FALSE(nested) << "the second volume waited";
  EXPECT_EQ(snapshot(first + "\\").size(), 10u) << "the running download was not disturbed";
  EXPECT_EQ(std::string(CurrentFolder), first);
  // Once the running download has returned, the main loop starts the queued one.
  pumpMessages();
  EXPECT_EQ(snapshot(second + "\\").size(), 1u);
  EXPECT_EQ(std::string(CurrentFolder), second);

  // Any operation that disables the main window (its progress window or a modal box) holds a
  // download back the same way, until the window is enabled again.
  removeTree("R:");
  putFile("R:\\third.jpg", bytesFor(51, 1000), fileTimeOf(2006, 3, 3, 12, 0));
  EnableWindow(MainWindow, FALSE);
  EXPECT_EQ(arrive(DriveR), TRUE);
  pumpMessages();
  EXPECT_FALSE(exists(photos + "\\2006-03-03"));
  EXPECT_EQ(std::string(CurrentFolder), second);
  EnableWindow(MainWindow, TRUE);
  pumpMessages();
  EXPECT_TRUE(exists(photos + "\\2006-03-03\\third.jpg"));
  EXPECT_EQ(std::string(CurrentFolder), photos + "\\2006-03-03");
}

}  // namespace
