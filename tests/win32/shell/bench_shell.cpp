// Benchmark of the main window under Wine (a program, not a test): the time from starting
// quillmark.exe to its painted, idle main window (its folder tree opened on the start folder, a
// photo folder six levels deep on drive C:, as a user's pictures lie; and, for comparison, a
// build folder eight levels below Z:, the root of the Linux file system), and the filling of
// the file list for a folder of 5,000 JPEG files. Each is printed with the reference measured in the same run: a blank
// window program started the same way, and the folder enumerated with one CreateFile per file
// for its size and time (the file-system work alone, without any list).
// Run: build/win/wine-run.sh build/win/tests/win32/shell/bench_shell.exe [runs]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/file_list_text.h"
#include "shell/win32/file_list.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "timing.h"

namespace {

const int FolderFiles = 5000;

// The median of the successful runs (a failed start is -1 and left out); -1 when none succeeded.
double successfulMedian(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
  return median(v);
}

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

std::string ownFolder() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  return folderOf(exe);
}

// Deletes the files of `dir` and the folder itself.
void removeFolder(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
  RemoveDirectoryA(dir.c_str());
}

// Makes every missing folder of `path` (a drive path with backslashes).
void makeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

// A folder of `count` small JPEG files named photo_00000.jpg..., made once. It sits one level
// below `root`, so that the folder tree of the empty start folder, a sibling of that level, only
// probes "bench-photos" (whose first entry is a folder) instead of searching 5,000 files for a
// sub-folder.
std::string makePhotoFolder(const std::string& root, int count) {
  makeFolders(root + "bench-photos");
  std::string dir = root + "bench-photos\\5000";
  CreateDirectoryA(dir.c_str(), nullptr);
  static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72, 0, 72,
                                       0, 0, 0xFF, 0xD9};
  for (int i = 0; i < count; ++i) {
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s\\photo_%05d.jpg", dir.c_str(), (i * 7919) % count);
    if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) continue;
    HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written;
    WriteFile(f, jpeg, sizeof jpeg, &written, nullptr);
    CloseHandle(f);
  }
  return dir;
}

// Starts `exe` and waits until the program waits for input in its message loop with its window
// of class `windowClass` painted. Returns seconds (-1 without the window); ends the program.
double timeStart(const std::string& exe, const char* windowClass) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string command = "\"" + exe + "\"";
  double start = secondsNow();
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folderOf(exe).c_str(), &si, &pi)) {
    return -1;
  }
  // Waiting blocks in the server; polling for the window would compete with the program for it.
  // The program can go idle once before its window exists (the system's own start-up code pumps
  // messages): then it is asked again, a millisecond later, until the window is there.
  HWND window = nullptr;
  for (double limit = start + 30; !window && secondsNow() < limit;) {
    WaitForInputIdle(pi.hProcess, 30000);
    window = FindWindowA(windowClass, nullptr);
    if (!window) Sleep(1);
  }
  if (window) SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 30000, nullptr);
  WaitForInputIdle(pi.hProcess, 30000);  // the first paint done, the loop waiting again
  double elapsed = secondsNow() - start;

  const bool shown = window && IsWindowVisible(window);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return shown ? elapsed : -1;
}

// The reference of the filling: the file-system part alone, both patterns enumerated and each
// file opened for its size and time (CreateFile, GetFileSize, GetFileTime), with no list view.
int enumerateFolder(const std::string& folder) {
  int n = 0;
  for (const char* pattern : {"\\*.jpg", "\\*.jpeg"}) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      HANDLE file = CreateFileA((folder + "\\" + found.cFileName).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        FILETIME write;
        GetFileTime(file, nullptr, nullptr, &write);
        n += GetFileSize(file, nullptr) > 0;
        CloseHandle(file);
      }
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  return n;
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string here = ownFolder();
  // The user's pictures: C:\users\Public\Pictures\2024\07\bench-empty, six levels deep.
  const std::string pictures = "C:\\users\\Public\\Pictures\\2024\\07\\";
  const std::string photos = makePhotoFolder(pictures, FolderFiles);
  removeFolder(here + "bench-5000");  // where older runs kept it
  removeFolder(here + "bench-photos\\5000");
  RemoveDirectoryA((here + "bench-photos").c_str());

  // Start-up: our program on the 5,000-file folder against a blank window program.
  std::string shellFolder = here + "..\\..\\..\\src\\shell\\";
  std::string benchExe = here + "bench-quillmark.exe";
  CopyFileA((shellFolder + "quillmark.exe").c_str(), benchExe.c_str(), FALSE);
  std::string ini = here + "quillmark.ini";
  WritePrivateProfileStringA("Dir", "CurrentDir", photos.c_str(), ini.c_str());
  std::string empty = pictures + "bench-empty";
  makeFolders(empty);
  std::string buildEmpty = here + "bench-empty";
  CreateDirectoryA(buildEmpty.c_str(), nullptr);
  std::vector<double> ours, oursEmpty, oursBuild, blank;
  for (int i = 0; i < runs; ++i) {
    WritePrivateProfileStringA("Dir", "CurrentDir", photos.c_str(), ini.c_str());
    ours.push_back(timeStart(benchExe, "Quillmark"));
    WritePrivateProfileStringA("Dir", "CurrentDir", empty.c_str(), ini.c_str());
    oursEmpty.push_back(timeStart(benchExe, "Quillmark"));
    blank.push_back(timeStart(here + "bench_blank_window.exe", "QuillmarkBenchBlank"));
    WritePrivateProfileStringA("Dir", "CurrentDir", buildEmpty.c_str(), ini.c_str());
    oursBuild.push_back(timeStart(benchExe, "Quillmark"));
  }
  if (!ours.empty()) {
    const long depth = std::count(empty.begin(), empty.end(), '\\');
    const long buildDepth = std::count(buildEmpty.begin(), buildEmpty.end(), '\\');
    printf("start to painted main window, the folder tree opened %ld levels deep: %.3f s on an empty folder, "
           "%.3f s on 5,000 files; blank window program %.3f s; ratios %.2f and %.2f\n", depth, successfulMedian(oursEmpty),
           successfulMedian(ours), successfulMedian(blank), successfulMedian(oursEmpty) / successfulMedian(blank), successfulMedian(ours) / successfulMedian(blank));
    printf("the same on an empty build folder %ld levels below Z:\\ (the Linux root, whose /bin of thousands of "
           "files is searched for a sub-folder): %.3f s, ratio %.2f\n", buildDepth, successfulMedian(oursBuild),
           successfulMedian(oursBuild) / successfulMedian(blank));
    long failed = 0;
    for (const std::vector<double>* v : {&ours, &oursEmpty, &oursBuild, &blank}) {
      failed += std::count(v->begin(), v->end(), -1.0);
    }
    if (failed) printf("%ld of %d starts showed no window and are left out\n", failed, 4 * runs);
  }

  // Filling: in this process, the file list of the real main window.
  WritePrivateProfileStringA("Dir", "CurrentDir", here.c_str(), ini.c_str());
  double s0 = secondsNow();
  if (!StartUp(GetModuleHandleA(nullptr))) return 1;
  double s1 = secondsNow();
  RedrawWindow(MainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  double s2 = secondsNow();
  pump();
  double s3 = secondsNow();
  printf("in this process: start-up %.3f s, first paint %.3f s, queued messages %.3f s\n", s1 - s0, s2 - s1,
         s3 - s2);
  std::vector<double> fill, plain;
  int rows = 0;
  for (int i = 0; i < runs; ++i) {
    double t = secondsNow();
    FillFileList(FileList, photos.c_str(), false);
    RedrawWindow(FileList, nullptr, nullptr, RDW_UPDATENOW);
    fill.push_back(secondsNow() - t);
    rows = static_cast<int>(SendMessageA(FileList, LVM_GETITEMCOUNT, 0, 0));
    pump();
  }
  printf("file list of %d files filled and sorted: %.3f s\n", rows, successfulMedian(fill));
  fflush(stdout);
  for (int i = 0; i < runs; ++i) {
    double t = secondsNow();
    enumerateFolder(photos);
    plain.push_back(secondsNow() - t);
    pump();
  }
  if (!plain.empty()) {
    printf("the folder enumerated with a CreateFile per file, no list: %.3f s; ratio %.2f\n", successfulMedian(plain),
           successfulMedian(fill) / successfulMedian(plain));
  }
  DestroyWindow(MainWindow);
  pump();
  return 0;
}
