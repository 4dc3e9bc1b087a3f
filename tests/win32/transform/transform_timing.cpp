// Prints how long the window's "Rotate image right" takes over ten 24-megapixel photographs beside
// quillmark-cli.exe transform rotate-right --in-place over copies of the same files, in the same
// run, and (given by the caller, measured natively just before) jpegtran's time; and how often the
// progress window's stage bar is painted during the command. It prints; it never judges a time.
// Usage (from its build folder, under Wine): transform_timing.exe [jpegtran-milliseconds]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/win32/transform_command.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"
#include "timing.h"

namespace {

const int Photos = 10;
const int Runs = 3;

std::string programFolder() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string windowsForm(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    if (message.message != WM_QUIT) HandleLoopMessage(&message);
}

bool fillFolder(const std::string& folder, const std::string& photo) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (int i = 0; i < Photos; ++i) {
    const std::string target = folder + "\\photo" + std::to_string(i) + ".jpg";
    if (!CopyFileA(photo.c_str(), target.c_str(), FALSE)) return false;
  }
  return true;
}

// The paints of the stage bar: the longest time between two of them while the command runs.
WNDPROC barProcedure = nullptr;
HWND bar = nullptr;
double lastPaint = 0, longestGap = 0, longestBetween = 0;
int paints = 0;

int lastPosition = 0;

// Gaps count while a file is decoded and encoded (the position grew since the last paint); the
// stretch after the encoding, where the safe write path forces the file to disk and replaces it,
// and the next file's copy are printed apart.
LRESULT CALLBACK countPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    const double now = millisecondsNow();
    const int position = static_cast<int>(CallWindowProcA(barProcedure, window, PBM_GETPOS, 0, 0));
    if (lastPaint > 0 && lastPosition > 0 && position > lastPosition) longestGap = std::max(longestGap, now - lastPaint);
    if (lastPaint > 0 && !(lastPosition > 0 && position > lastPosition)) longestBetween = std::max(longestBetween, now - lastPaint);
    lastPaint = now;
    lastPosition = position;
    ++paints;
  }
  return CallWindowProcA(barProcedure, window, message, wParam, lParam);
}

BOOL CALLBACK findStageBar(HWND window, LPARAM) {
  HWND stage = GetDlgItem(window, 102);
  if (stage && GetDlgItem(window, 101)) {
    bar = stage;
    return FALSE;
  }
  return TRUE;
}

double lastPump = 0, longestPumpGap = 0;
int pumpPosition = 0;

// Runs inside the command's pump (a 5 ms timer): hooks the stage bar of the progress window once
// it is open, and measures the longest time without a pump while a file is decoded and encoded.
void CALLBACK hookStageBar(HWND, UINT, UINT_PTR, DWORD) {
  const double now = millisecondsNow();
  const int position = bar ? static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) : 0;
  if (lastPump > 0 && pumpPosition > 0 && position >= pumpPosition && position < 100)
    longestPumpGap = std::max(longestPumpGap, now - lastPump);
  lastPump = now;
  pumpPosition = position;
  HWND before = bar;
  EnumThreadWindows(GetCurrentThreadId(), findStageBar, 0);
  if (bar && bar != before)
    barProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countPaints)));
}

double runCli(const std::string& cli, const std::string& folder) {
  std::string line = "\"" + cli + "\" transform rotate-right --in-place";
  for (int i = 0; i < Photos; ++i) line += " \"" + folder + "\\photo" + std::to_string(i) + ".jpg\"";
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  const double begin = millisecondsNow();
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  const double took = millisecondsNow() - begin;
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status == 0 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const double jpegtranMs = argc > 1 ? std::atof(argv[1]) : 0;
  const std::string photo = windowsForm(QM_PHOTO_24MP), cli = windowsForm(QM_CLI_EXE);
  if (GetFileAttributesA(photo.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no 24-megapixel photograph at %s (ImageMagick convert missing at build time?)\n", photo.c_str());
    return 0;
  }
  const std::string windowFolder = programFolder() + "timing-window", cliFolder = programFolder() + "timing-cli";
  if (!fillFolder(windowFolder, photo) || !fillFolder(cliFolder, photo)) return 1;
  const std::string settings = programFolder() + "quillmark.ini";
  FILE* ini = std::fopen(settings.c_str(), "wb");
  if (!ini) return 1;
  std::fprintf(ini, "[Dir]\r\nCurrentDir=%s\r\n[Window]\r\nX=0\r\nY=0\r\nW=1000\r\nH=700\r\n", windowFolder.c_str());
  std::fclose(ini);
  if (!StartUp(GetModuleHandleA(nullptr))) return 1;
  pump();

  std::vector<double> window, tool;
  for (int run = 0; run < Runs; ++run) {  // alternating, so that both meet the same machine
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, hookStageBar);
    lastPaint = 0;
    lastPump = 0;
    const double begin = millisecondsNow();
    RunTransformCommand(251);  // nothing selected: all ten
    window.push_back(millisecondsNow() - begin);
    KillTimer(nullptr, timer);
    bar = nullptr;
    tool.push_back(runCli(cli, cliFolder));
    if (tool.back() < 0) {
      std::printf("quillmark-cli.exe failed\n");
      return 1;
    }
  }
  const double w = median(window), c = median(tool);
  std::printf("ten 24-megapixel photographs rotated right, median of %d runs\n", Runs);
  std::printf("  window command (two-bar progress window)   %9.0f ms\n", w);
  std::printf("  quillmark-cli.exe transform --in-place     %9.0f ms   window / command line = %.2f\n", c, w / c);
  if (jpegtranMs > 0)
    std::printf("  jpegtran -rotate 90 (native, for reference) %8.0f ms   window / jpegtran = %.2f\n", jpegtranMs, w / jpegtranMs);
  std::printf("  stage bar painted %d times in %d commands; longest time between two paints while a file is\n"
              "  decoded and encoded %.0f ms; across a file's end (disk flush, replacement, next copy) %.0f ms\n",
              paints, Runs, longestGap, longestBetween);
  std::printf("  longest time without a drain of the queue while a file is decoded and encoded %.0f ms\n", longestPumpGap);
  DestroyWindow(MainWindow);
  pump();
  DeleteFileA(settings.c_str());
  return 0;
}
