// Timing program of the automatic download (not a test): starts the main window with the
// download switched on, sends the arrival of drive Q: (a card folder made by download_bench.sh)
// and prints the seconds and bytes of the download, which the script sets beside `cp -r`. To
// show where the time goes, `function` copies the card's files into DEST with the download's
// copy function alone (no window, no scan) and `loop` with a bare ReadFile/WriteFile loop of
// the same buffer size (no times, no attributes).
// Run: download_bench.sh BUILD_DIR DISPLAY (from make bench); alone: download_timing.exe DEST
// [window|function|loop]
#include <windows.h>
#include <dbt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/win32/new_file_copy.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "timing.h"

namespace {

std::string settingsPath() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\') + 1) + "quillmark.ini";
}

unsigned long long bytesUnder(const std::string& folder) {
  unsigned long long total = 0;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      total += bytesUnder(folder + "\\" + name);
    } else {
      total += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return total;
}

// The card's files (drive Q:), depth first.
void cardFiles(const std::string& folder, std::vector<std::string>* files) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      cardFiles(folder + "\\" + name, files);
    } else {
      files->push_back(folder + "\\" + name);
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

bool bareCopy(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
  for (DWORD got = 1, put = 0; ok && got;) {
    ok = ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         (!got || WriteFile(out, buffer.data(), got, &put, nullptr));
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return ok;
}

// Copies every card file into `folder` with the download's copy or the bare loop.
double timeCopies(const std::string& folder, bool bare) {
  std::vector<std::string> files;
  cardFiles("Q:", &files);
  std::vector<char> buffer(256u << 10);
  const double start = millisecondsNow();
  for (const std::string& file : files) {
    const std::string target = folder + "\\" + nameOf(file);
    if (!(bare ? bareCopy(file, target, buffer) : CopyToNewFile(file.c_str(), target.c_str(), nullptr, nullptr))) {
      std::fprintf(stderr, "download_timing: %s not copied\n", file.c_str());
    }
  }
  return (millisecondsNow() - start) / 1000.0;
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) HandleLoopMessage(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: download_timing.exe DESTINATION_FOLDER [window|function|loop] (drive Q: is the card)\n");
    return 2;
  }
  const std::string destination = argv[1];
  const std::string mode = argc > 2 ? argv[2] : "window";
  if (mode == "function" || mode == "loop") {
    const char* what = mode == "loop" ? "bare read/write loop" : "copy function alone";
    std::printf("%s: %.3f s\n", what, timeCopies(destination, mode == "loop"));
    return 0;
  }
  const std::string ini = settingsPath();
  DeleteFileA(ini.c_str());
  WritePrivateProfileStringA("Dir", "CurrentDir", destination.c_str(), ini.c_str());
  WritePrivateProfileStringA("AutoDL", "IsAutoDownload", "1", ini.c_str());
  WritePrivateProfileStringA("AutoDL", "Dir", destination.c_str(), ini.c_str());
  WritePrivateProfileStringA("AutoDL", "DateFormat", "%4y-%2m-%2d", ini.c_str());
  if (!StartUp(GetModuleHandleA(nullptr))) {
    std::fprintf(stderr, "download_timing: the main window did not start\n");
    return 1;
  }
  pump();
  DEV_BROADCAST_VOLUME volume = {};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = 1u << 16;  // Q:
  const double start = millisecondsNow();
  SendMessageA(MainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
  const double seconds = (millisecondsNow() - start) / 1000.0;
  const std::string target = CurrentFolder;
  const unsigned long long bytes = bytesUnder(target);
  std::printf("window download: %.3f s for %llu bytes into %s\n", seconds, bytes, target.c_str());
  DestroyWindow(MainWindow);
  pump();
  DeleteFileA(ini.c_str());
  return bytes ? 0 : 1;
}
