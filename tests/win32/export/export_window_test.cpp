// "Export list..." (command 258) in the real main window: the save dialog answered with a path,
// the four formats (the page's links as file:/// URLs), only the selected files, Cancel after the
// first file, "Cannot write file" with its reason for a file that cannot be created or written
// (which keeps its bytes), and the same bytes as quillmark-cli.exe given the window's own paths.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/win32/export_list.h"
#include "dialog_answer.h"
#include "shell/win32/control_table.h"
#include "../shell/shell_fixture.h"
#include "test_paths.h"

namespace {

// The message box that follows the save dialog: its text and title, answered with OK.
struct BoxSeen {
  bool shown = false;
  std::string text, title;
};
BoxSeen box;
HWND fileDialog = nullptr;
UINT_PTR boxTimer = 0;

BOOL CALLBACK findBox(HWND window, LPARAM param) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  // Not the save dialog, nor the progress window (bar 101) that the export pumps messages under.
  if (window != fileDialog && IsWindowVisible(window) && std::string(name) == "#32770" && !GetDlgItem(window, 101)) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

// The program's box has its text in control 80. The save dialog's own question before replacing
// a file is answered Yes; any other box of the dialog (a path it refuses) is closed, and the
// dialog cancelled so that the test cannot hang.
void CALLBACK onBoxTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&found));
  if (!found) return;
  if (!GetDlgItem(found, 80)) {
    if (GetDlgItem(found, IDYES)) {
      PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      return;
    }
    box.text = "unexpected box";
    PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else {
    box.shown = true;
    box.text = windowText(GetDlgItem(found, 80));
    box.title = windowText(found);
    PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  KillTimer(nullptr, boxTimer);
  boxTimer = 0;
}

std::vector<std::string> fileTypes;  // the save dialog's list of file types, as last seen

// Presses "Export list...", types `target` into the save dialog and answers a box that follows.
void exportTo(const std::string& target) {
  box = BoxSeen{};
  DialogAnswer save;
  save.inspect = [&](HWND dialog) {
    fileDialog = dialog;
    fileTypes.clear();
    HWND types = GetDlgItem(dialog, 0x470);  // cmb1
    for (LRESULT i = 0, n = SendMessageA(types, CB_GETCOUNT, 0, 0); types && i < n; ++i) {
      char name[256] = "";
      SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      fileTypes.push_back(name);
    }
    HWND field = GetDlgItem(dialog, 0x47C);             // cmb13
    if (!field) field = GetDlgItem(dialog, 0x480);      // edt1
    ASSERT_TRUE(field);
    SetWindowTextA(field, target.c_str());
    boxTimer = SetTimer(nullptr, 0, 30, onBoxTimer);
  };
  answerNextDialog(save);
  clickTabPageButton(IdExportList);
  EXPECT_TRUE(lastDialogAnswered());
  if (boxTimer) KillTimer(nullptr, boxTimer);
  boxTimer = 0;
}

// The file:/// URL of a folder whose path holds no byte that a URL must encode.
std::string fileUrl(const std::string& folder) {
  EXPECT_EQ(std::string::npos, folder.find_first_of(" #%?")) << folder;
  std::string url = "file:///";
  for (char c : folder) url += c == '\\' ? '/' : c;
  return url;
}

std::string fileText(const std::string& path) {
  std::vector<unsigned char> b = readFileBytes(path);
  return std::string(b.begin(), b.end());
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ExportWindow : public ShellTest {
 protected:
  // Copies `count` corpus photographs into the folder as p01.jpg, p02.jpg, ...
  void copyPhotos(size_t count) {
    std::vector<std::string> corpus = corpusJpegFiles();
    for (size_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "\\p%02u.jpg", static_cast<unsigned>(i + 1));
      writeFileBytes(folder + name, readFileBytes(corpus[i % corpus.size()]));
    }
  }
  void start(const char* language = "0") {
    startOn(folder, std::string("Language=") + language + "\n");
  }
};

TEST_F(ExportWindow, WritesTheThreeFormatsOfAllOrTheSelectedFiles) {
  QM_REQUIRE_CORPUS();
  copyPhotos(4);
  start();
  exportTo(folder + "\\list.htm");
  std::string page = fileText(folder + "\\list.htm");
  EXPECT_EQ(0u, page.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
  EXPECT_EQ(5u, countOf(page, "    <tr>\r\n"));  // the header and four files
  EXPECT_NE(std::string::npos, page.find("<a href=\"" + fileUrl(folder) + "/p04.jpg\">" + folder + "\\p04.jpg</a>"));
  EXPECT_FALSE(box.shown);

  exportTo(folder + "\\list.sql");
  std::string script = fileText(folder + "\\list.sql");
  EXPECT_EQ(0u, script.find("DROP TABLE IF EXISTS photo_list;\r\n"));
  std::string escapedFolder;
  for (char c : folder) escapedFolder += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(std::string::npos, script.find("\r\n(4,'" + escapedFolder + "\\\\p04.jpg'"));
  EXPECT_EQ(");\r\n", script.substr(script.size() - 4));

  // One selected file: only its row; the list keeps its four rows.
  selectOnlyRow(2);
  exportTo(folder + "\\one.txt");
  std::string text = fileText(folder + "\\one.txt");
  EXPECT_EQ(0u, text.find("Name\tWidth\tHeight\t"));
  EXPECT_EQ(3u, countOf(text, "\r\n"));  // header, empty line, one row
  EXPECT_NE(std::string::npos, text.find("\r\n\r\n" + listText(FileList, 2, 0).insert(0, folder + "\\") + "\t"));
  EXPECT_EQ(4, listRows(FileList));
}

// The page links a name with a blank, "#" and "%" by its percent-encoded URL, and the save dialog
// offers CSV after the three types of the format, whose table is UTF-8 with a byte-order mark.
TEST_F(ExportWindow, PageLinksAreFileUrlsAndTheDialogOffersCsv) {
  QM_REQUIRE_CORPUS();
  writeFileBytes(folder + "\\x y#1%.jpg", readFileBytes(corpusJpegFiles()[0]));
  start();
  exportTo(folder + "\\list.htm");
  EXPECT_NE(std::string::npos, fileText(folder + "\\list.htm")
                                   .find("<a href=\"" + fileUrl(folder) + "/x%20y%231%25.jpg\">" + folder + "\\x y#1%.jpg</a>"));
  ASSERT_EQ(4u, fileTypes.size());
  EXPECT_EQ("Comma-separated values for spreadsheets (*.csv)", fileTypes[3]);
  exportTo(folder + "\\list.csv");
  std::string table = fileText(folder + "\\list.csv");
  EXPECT_EQ(0u, table.find("\xEF\xBB\xBFName,Width,Height,")) << table.substr(0, 40);
  EXPECT_NE(std::string::npos, table.find("\r\n" + folder + "\\x y#1%.jpg,")) << table;
  EXPECT_FALSE(box.shown) << box.text;
}

// Presses Cancel of the progress window as soon as it appears: the walk ends after the first file.
HHOOK cancelHook = nullptr;
LRESULT CALLBACK cancelOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (GetDlgItem(window, 101)) PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  return CallNextHookEx(cancelHook, code, wParam, lParam);
}

TEST_F(ExportWindow, CancelLeavesACompleteShorterTable) {
  QM_REQUIRE_CORPUS();
  copyPhotos(3);
  start();
  cancelHook = SetWindowsHookExA(WH_CBT, cancelOnActivate, nullptr, GetCurrentThreadId());
  exportTo(folder + "\\cancel.txt");
  UnhookWindowsHookEx(cancelHook);
  std::string text = fileText(folder + "\\cancel.txt");
  EXPECT_EQ(3u, countOf(text, "\r\n")) << text;  // header, empty line, the first file
  EXPECT_NE(std::string::npos, text.find(folder + "\\p01.jpg\t"));
  EXPECT_TRUE(IsWindowEnabled(MainWindow));
}

TEST_F(ExportWindow, CannotWriteFileWhenTheFileCannotBeCreatedOrWrittenAndTheFileIsKept) {
  makeFile(folder + "\\a.jpg", 10);
  start();
  // A file that cannot be created (the save dialog itself refuses such a path): the system's reason.
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  EXPECT_FALSE(ExportMetadataList((folder + "\\no such folder\\list.txt").c_str(), &outcome));
  EXPECT_EQ(SafeWriteFailed, outcome.failure);
  EXPECT_NE(0, outcome.systemError);
  // A read-only file is refused and keeps its bytes (Wine would let the program write it).
  const std::string readOnly = folder + "\\read-only.txt";
  writeFileBytes(readOnly, std::vector<unsigned char>{'o', 'l', 'd'});
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(ExportMetadataList(readOnly.c_str(), &outcome));
  EXPECT_EQ(SafeWriteReadOnly, outcome.failure);
  EXPECT_EQ("old", fileText(readOnly));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(readOnly.c_str());
  // A file system that is full after a few kilobytes: the write errors are reported, not hidden,
  // an existing table keeps its bytes and a new one is not made.
  ULARGE_INTEGER freeBytes, totalBytes;
  std::string small = windowsPath(buildDir() + "/export-small-fs");
  if (!GetDiskFreeSpaceExA((small + "\\").c_str(), &freeBytes, &totalBytes, nullptr) ||
      totalBytes.QuadPart > 64 * 1024)
    GTEST_SKIP() << "no small file system mounted at " << small << " (mount not permitted here)";
  for (int i = 0; i < 120; ++i) makeFile(folder + "\\b" + std::to_string(i) + ".jpg", 10);
  SendMessageA(MainWindow, WM_COMMAND, IdRefresh, 0);
  pumpMessages();
  const std::string existing = small + "\\old.htm", fresh = small + "\\list.htm";
  writeFileBytes(existing, std::vector<unsigned char>{'o', 'l', 'd', ' ', 't', 'a', 'b', 'l', 'e'});
  for (const std::string& target : {existing, fresh}) {
    exportTo(target);
    EXPECT_TRUE(box.shown) << box.text;
    EXPECT_EQ(0u, box.text.find("Cannot write file (")) << box.text;  // with the system's reason
    EXPECT_GT(box.text.size(), std::string("Cannot write file ()").size()) << box.text;
    EXPECT_EQ("Error", box.title);
  }
  EXPECT_EQ("old table", fileText(existing));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fresh.c_str()));
  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA((small + "\\*").c_str(), &entry);
  std::vector<std::string> names;
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (std::string(entry.cFileName) != "." && std::string(entry.cFileName) != "..") names.push_back(entry.cFileName);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
  }
  EXPECT_EQ(std::vector<std::string>{"old.htm"}, names) << "no temporary file left behind";
  DeleteFileA(existing.c_str());
  EXPECT_TRUE(IsWindowEnabled(MainWindow));
}

// The same files exported by the window and by quillmark-cli.exe in the same language and code
// page (QM_EXPORT_LANGUAGE=slo runs under the Central European code page).
TEST_F(ExportWindow, SameBytesAsTheCommandLine) {
  QM_REQUIRE_CORPUS();
  const char* lang = std::getenv("QM_EXPORT_LANGUAGE");
  bool slovenian = lang && std::string(lang) == "slo";
  copyPhotos(12);
  start(slovenian ? "4096" : "0");
  std::string paths;
  for (int r = 0; r < listRows(FileList); ++r) paths += " \"" + folder + "\\" + listText(FileList, r, 0) + "\"";
  std::string cli = windowsPath(buildDir() + "/src/cli/quillmark-cli.exe");
  for (const char* name : {"same.htm", "same.sql", "same.txt", "same.csv"}) {
    std::string windowOut = folder + "\\window-" + name, cliOut = folder + "\\cli-" + name;
    exportTo(windowOut);
    std::string command = "\"" + cli + "\" export --lang " + (slovenian ? "slo" : "eng") + " \"" + cliOut + "\"" + paths;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process)) << command;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(0u, status) << command;
    std::string windowBytes = fileText(windowOut);
    EXPECT_FALSE(windowBytes.empty());
    EXPECT_EQ(windowBytes, fileText(cliOut)) << name;
    if (slovenian) EXPECT_NE(std::string::npos, windowBytes.find(std::string(name) == "same.sql" ? "`ime`" : "Ime")) << name;
  }
  if (slovenian) EXPECT_NE(std::string::npos, fileText(folder + "\\window-same.htm").find("charset=windows-1250"));
}

}  // namespace
