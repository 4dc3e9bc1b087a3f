// Benchmark of the batch operations in the real main window under Wine (a program, not a test):
// "Suffix names with" over a folder of 5,000 files beside a bare loop of MoveFileA over the same
// files, and "Set time" beside a bare loop of the per-file calls (attributes read and cleared,
// open, SetFileTime, close, attributes restored), each measured in the same run; the window's
// times include its progress window, its message pump and the refresh of the list.
// Run: build/win/wine-run.sh build/win/tests/win32/batch/bench_batch.exe [runs]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/win32/control_table.h"
#include "shell/win32/file_list.h"
#include "shell/win32/main_window.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "timing.h"

namespace {

const int FolderFiles = 5000;

std::string ownFolder() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string fileName(const std::string& dir, int i, const char* suffix) {
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s\\photo_%05d%s.jpg", dir.c_str(), i, suffix);
  return name;
}

// A fresh folder of `count` small files photo_00000.jpg...
std::string makeFolder(const std::string& root, int count) {
  const std::string dir = root + "bench-batch";
  CreateDirectoryA(dir.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (int i = 0; i < count; ++i) {
    HANDLE f = CreateFileA(fileName(dir, i, "").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written;
    WriteFile(f, "\xFF\xD8\xFF\xD9", 4, &written, nullptr);
    CloseHandle(f);
  }
  return dir;
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

void press(int id) {
  SendMessageA(TabPage, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(TabPageControl(id)));
}

// The per-file calls of setting a time, without any window.
void bareSetTimes(const std::string& dir, const char* suffix, const FILETIME& time) {
  for (int i = 0; i < FolderFiles; ++i) {
    const std::string path = fileName(dir, i, suffix);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, nullptr, nullptr, &time);
      CloseHandle(file);
    }
    SetFileAttributesA(path.c_str(), attributes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // One run by default: Wine renames in a folder of 5,000 files at several milliseconds a file.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string here = ownFolder();
  const std::string dir = makeFolder(here, FolderFiles);
  const std::string ini = here + "quillmark.ini";
  WritePrivateProfileStringA("Dir", "CurrentDir", dir.c_str(), ini.c_str());
  if (!StartUp(GetModuleHandleA(nullptr))) return 1;
  pump();
  const int rows = static_cast<int>(SendMessageA(FileList, LVM_GETITEMCOUNT, 0, 0));
  SetWindowTextA(TabPageControl(IdSuffixText), "_x");

  std::vector<double> window, bare;
  for (int r = 0; r < runs; ++r) {
    double t = millisecondsNow();
    press(211);  // every file gets "_x"
    window.push_back(millisecondsNow() - t);
    t = millisecondsNow();
    for (int i = 0; i < FolderFiles; ++i) MoveFileA(fileName(dir, i, "_x").c_str(), fileName(dir, i, "").c_str());
    bare.push_back(millisecondsNow() - t);
    FillFileList(FileList, CurrentFolder, false);
    pump();
  }
  std::printf("rename of %d files: window command %.0f ms, bare MoveFileA loop %.0f ms; ratio %.2f\n", rows,
              median(window), median(bare), median(window) / median(bare));

  SYSTEMTIME date = {2005, 6, 0, 1, 14, 0, 0, 0};
  SendMessageA(TabPageControl(IdDatePicker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
  SendMessageA(TabPageControl(IdTimePicker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
  FILETIME fixed;
  SystemTimeToFileTime(&date, &fixed);
  window.clear();
  bare.clear();
  for (int r = 0; r < runs; ++r) {
    double t = millisecondsNow();
    press(225);
    window.push_back(millisecondsNow() - t);
    t = millisecondsNow();
    bareSetTimes(dir, "", fixed);
    bare.push_back(millisecondsNow() - t);
    pump();
  }
  std::printf("set time of %d files: window command %.0f ms, bare per-file calls %.0f ms; ratio %.2f\n", rows,
              median(window), median(bare), median(window) / median(bare));
  DestroyWindow(MainWindow);
  pump();
  return 0;
}
