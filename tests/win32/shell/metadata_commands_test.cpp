// "Remove location" and "Repair time" with "Also change the EXIF dates" in the real main window:
// only the targets are rewritten, each exactly as the core rewrites it, with its times kept and
// no temporary copy left; a file without a location says so; a date that cannot move is shown
// and its file keeps its bytes and its time; the check box is kept in the settings file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_answer.h"
#include "exif/exif_edit.h"
#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "metadata/location_strip.h"
#include "shell/win32/control_table.h"
#include "shell_fixture.h"
#include "test_paths.h"

namespace {

typedef std::vector<unsigned char> Bytes;

ULONGLONG lastWrite(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void setLastWrite(const std::string& file, ULONGLONG time) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME t = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

const ULONGLONG Hour = 36000000000ull;
const ULONGLONG Stored = 126000000000000000ull;  // a time in 2000

// The EXIF block of a file opened for reading its values.
ExifEdit exifOf(const std::string& path) {
  ExifEdit edit;
  JpegFile* file = createJpegFile();
  uint8_t* block = nullptr;
  size_t size = 0;
  std::vector<uint8_t> bytes;
  if (readExifBlock(file, path.c_str(), &block, &size)) bytes.assign(block, block + size);
  std::free(block);
  destroyJpegFile(file);
  openExifEdit(&edit, bytes);
  return edit;
}

std::string dateOf(const std::string& path, ExifDirectory dir, uint16_t tag) {
  char text[20] = "";
  readExifDate(exifOf(path), dir, tag, text);
  return text;
}

class MetadataCommandsTest : public ShellTest {
 protected:
  std::string path(const std::string& name) { return folder + "\\" + name; }
  void copyIn(const char* corpusName, const std::string& name) {
    const Bytes bytes = readFileBytes(corpusFile(corpusName));
    ASSERT_FALSE(bytes.empty()) << corpusName;
    ASSERT_TRUE(writeFileBytes(path(name), bytes));
    setLastWrite(path(name), Stored);
  }
  // Presses `id`; the text of the box it showed ("" when none).
  std::string press(int id) {
    SeenBox box;
    answerNextMessageBox(&box);
    clickTabPageButton(id);
    disarmDialogAnswer();
    return box.shown ? box.text : "";
  }
  bool tempCopyLeft() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return GetFileAttributesA((std::string(temp) + "__tmp.jpg").c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

TEST_F(MetadataCommandsTest, RemoveLocationRewritesTheSelectedFileAsTheCoreDoes) {
  QM_REQUIRE_CORPUS();
  copyIn("gps/DSCN0010.jpg", "a.jpg");
  copyIn("Canon_40D.jpg", "b.jpg");
  copyIn("gps/DSCN0010.jpg", "expected.jpg");
  JpegFile* file = createJpegFile();
  bool changed = false;
  ASSERT_TRUE(stripLocation(file, path("expected.jpg").c_str(), nullptr, &changed, nullptr));
  destroyJpegFile(file);
  const Bytes other = readFileBytes(path("b.jpg"));
  startOn(folder);
  const RECT button = rectInParent(TabPageControl(IdRemoveLocation)), beside = rectInParent(TabPageControl(IdExportList));
  EXPECT_EQ(166, button.left - beside.left);  // beside "Export list", in its row
  EXPECT_EQ(beside.top, button.top);
  selectOnlyRow(0);
  EXPECT_EQ("", press(IdRemoveLocation));
  EXPECT_EQ(readFileBytes(path("expected.jpg")), readFileBytes(path("a.jpg")));
  EXPECT_EQ(ExifEditAbsent, exifDirectoryState(exifOf(path("a.jpg")), ExifDirGps));
  EXPECT_EQ(Stored, lastWrite(path("a.jpg")));
  EXPECT_EQ(other, readFileBytes(path("b.jpg")));  // not selected
  EXPECT_FALSE(tempCopyLeft());
  // Now without a location: said once, the file untouched.
  const Bytes stripped = readFileBytes(path("a.jpg"));
  selectOnlyRow(0);
  EXPECT_EQ("The photograph holds no location", press(IdRemoveLocation));
  EXPECT_EQ(stripped, readFileBytes(path("a.jpg")));
  EXPECT_EQ(Stored, lastWrite(path("a.jpg")));
}

TEST_F(MetadataCommandsTest, RepairShiftsTheExifDatesFirstWhenTheBoxIsOn) {
  QM_REQUIRE_CORPUS();
  copyIn("Canon_40D.jpg", "a.jpg");
  copyIn("Canon_40D.jpg", "late.jpg");
  {  // a date an hour from the end of year 9999, made with the editor
    ExifEdit edit = exifOf(path("late.jpg"));
    ASSERT_EQ(ExifEditChanged, writeExifDate(&edit, ExifDirExif, 0x9003, "9999:12:31 23:30:00"));
    JpegFile* file = createJpegFile();
    ASSERT_TRUE(replaceExifFromMemory(file, path("late.jpg").c_str(), path("late.jpg").c_str(), edit.block.data(),
                                      edit.block.size()));
    destroyJpegFile(file);
    setLastWrite(path("late.jpg"), Stored);
  }
  copyIn("orientation/landscape_1.jpg", "plain.jpg");
  const Bytes late = readFileBytes(path("late.jpg"));
  startOn(folder);
  HWND box = TabPageControl(IdRepairExifDates);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(BST_UNCHECKED, SendMessageA(box, BM_GETCHECK, 0, 0));
  SendMessageA(box, BM_CLICK, 0, 0);
  pumpMessages();
  ASSERT_TRUE(DisplayFlags.repairExifDates);
  SetWindowTextA(TabPageControl(IdHourOffset), "1");
  selectOnlyRow(-1);  // every file
  EXPECT_EQ("An EXIF date is not a valid date, or the change would take it outside the years 1 to 9999; the file "
            "was left unchanged",
            press(IdRepairTimes));
  EXPECT_EQ("2008:05:30 16:56:01", dateOf(path("a.jpg"), ExifDirExif, 0x9003));
  EXPECT_EQ("2008:07:31 11:38:11", dateOf(path("a.jpg"), ExifDirIfd0, 0x0132));
  EXPECT_EQ(Stored + Hour, lastWrite(path("a.jpg")));
  EXPECT_EQ(late, readFileBytes(path("late.jpg")));
  EXPECT_EQ(Stored, lastWrite(path("late.jpg")));  // its dates could not move: nor does its time
  EXPECT_EQ(Stored + Hour, lastWrite(path("plain.jpg")));  // no EXIF dates: only the time
  EXPECT_FALSE(tempCopyLeft());
  closeProgram();
  EXPECT_EQ("1", settingValue("Window", "RepairExifDates"));
}

TEST_F(MetadataCommandsTest, RepairWithoutTheBoxLeavesTheDates) {
  QM_REQUIRE_CORPUS();
  copyIn("Canon_40D.jpg", "a.jpg");
  const Bytes before = readFileBytes(path("a.jpg"));
  startOn(folder, "RepairExifDates=0\n");
  SetWindowTextA(TabPageControl(IdHourOffset), "1");
  EXPECT_EQ("", press(IdRepairTimes));
  EXPECT_EQ(before, readFileBytes(path("a.jpg")));
  EXPECT_EQ(Stored + Hour, lastWrite(path("a.jpg")));
}

}  // namespace
