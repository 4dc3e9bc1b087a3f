// The real setup driven from outside in a Wine prefix of its own (see round_trip.sh): its pages
// in the three languages, a silent install, an upgrade in another language, the program started
// from the installation folder, and the uninstall run from the uninstall entry of the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "program_driver.h"
#include "screenshot.h"
#include "test_paths.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/win32/uninstaller.h"
#include "uninstall_fixtures.h"

namespace {

const char* productId = "{5E0C41D2-7B93-4C8A-9F15-2D6A8E3B0C47}";
const char* uninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
std::string setupExe() { return hostPath(environment("QM_SETUP_EXE")); }
std::string stagedFile(const char* name) { return hostPath(environment("QM_SETUP_STAGE")) + "\\" + name; }

std::string shellFolder(int csidl) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
  return path;
}
std::string installFolder() { return shellFolder(CSIDL_PROGRAM_FILES) + "\\Quillmark"; }
std::string menuFolder() { return shellFolder(CSIDL_COMMON_PROGRAMS) + "\\Quillmark"; }
std::string productKey() { return std::string(uninstallRoot) + "\\" + productId; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The names of the files (not folders) directly in `folder`, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The product key's values by name: strings as they are, DWORDs in decimal.
struct RegistryValue {
  DWORD type = 0;
  std::string text;
};
std::vector<std::pair<std::string, RegistryValue>> productValues() {
  std::vector<std::pair<std::string, RegistryValue>> values;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, productKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD nameLength = sizeof name, dataLength = sizeof data - 1, type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    RegistryValue v;
    v.type = type;
    if (type == REG_DWORD) {
      DWORD number;
      memcpy(&number, data, sizeof number);
      v.text = std::to_string(number);
    } else {
      data[dataLength] = 0;
      v.text = reinterpret_cast<char*>(data);
    }
    values.emplace_back(name, v);
  }
  RegCloseKey(key);
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}
bool keyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The target of a shortcut file, "" when it cannot be read.
std::string shortcutTarget(const std::string& link) {
  std::string target;
  IShellLinkA* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shellLink))))
    return target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    char path[MAX_PATH] = "";
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    file->Release();
  }
  shellLink->Release();
  return target;
}

// The lines the setup must write, with the uninstaller link named `uninstallLink`.
std::vector<std::string> expectedLog(const std::string& uninstallLink) {
  std::vector<std::string> lines = {"quillmark.exe", "README.txt", "LICENSE.txt", "qmclear.exe",
                                    "DIR=" + menuFolder(), "Quillmark.lnk", uninstallLink + ".lnk",
                                    std::string("REG_LM=") + uninstallRoot};
  for (const char* value : {"DisplayName", "DisplayVersion", "Publisher", "UninstallString", "DisplayIcon",
                            "InstallLocation", "EstimatedSize", "NoModify", "NoRepair"})
    lines.push_back(std::string(productId) + "\\" + value);
  lines.push_back(productId);
  return lines;
}

// One install.log read into its three parts as qmclear walks them.
struct LogParts {
  std::vector<std::string> installFiles, menuFolders, menuFiles, registryKeys, registryItems;
};
LogParts splitLog(const std::vector<std::string>& lines) {
  LogParts parts;
  enum { Install, Menu, Registry } mode = Install;
  for (const std::string& line : lines) {
    const std::string head = lower(line.substr(0, line.find('=') + 1));
    if (head == "dir=") {
      mode = Menu;
      parts.menuFolders.push_back(line.substr(4));
    } else if (head == "reg_lm=") {
      mode = Registry;
      parts.registryKeys.push_back(line.substr(7));
    } else {
      (mode == Install ? parts.installFiles : mode == Menu ? parts.menuFiles : parts.registryItems).push_back(line);
    }
  }
  return parts;
}

// The log describes exactly what is on disk and in the registry: every file of the installation
// and Start-menu folders, every value of the product key, nothing twice, the key itself last.
void expectConsistentLog(const std::vector<std::string>& lines, const std::set<std::string>& alsoInFolder) {
  LogParts parts = splitLog(lines);
  std::vector<std::string> listed = parts.installFiles;
  listed.push_back("install.log");
  listed.insert(listed.end(), alsoInFolder.begin(), alsoInFolder.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, filesIn(installFolder()));
  ASSERT_EQ(parts.menuFolders, std::vector<std::string>{menuFolder()});
  std::sort(parts.menuFiles.begin(), parts.menuFiles.end());
  EXPECT_EQ(parts.menuFiles, filesIn(menuFolder()));
  ASSERT_EQ(parts.registryKeys, std::vector<std::string>{uninstallRoot});
  ASSERT_FALSE(parts.registryItems.empty());
  EXPECT_EQ(parts.registryItems.back(), productId) << "the key after its values";
  std::vector<std::string> valueItems;
  for (const auto& v : productValues()) valueItems.push_back(std::string(productId) + "\\" + v.first);
  std::vector<std::string> items(parts.registryItems.begin(), parts.registryItems.end() - 1);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, valueItems);
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), lines.size()) << "no line twice";
}

// Runs the setup with `arguments`; true when it ended with exit code 0.
bool runSilentSetup(const std::string& arguments) {
  ProgramRun run;
  if (!run.start(setupExe(), arguments)) return false;
  DWORD code = 99;
  const bool ended = run.waitForExit(2 * HangBoundMs, &code);  // a whole install, so twice the bound
  return ended && code == 0;
}

// The setup's window and its current page (the inner dialog NSIS swaps per page).
bool isSetupWindow(HWND w) { return GetDlgItem(w, IDOK) && GetDlgItem(w, IDCANCEL) && FindWindowExA(w, nullptr, "#32770", nullptr); }
HWND pageOf(HWND setup) { return FindWindowExA(setup, nullptr, "#32770", nullptr); }
HWND nextPage(HWND setup, HWND previous) {
  HWND page = nullptr;
  waitUntil(setup, [&](HWND w) {
    page = pageOf(w);
    return page && page != previous && IsWindowVisible(page);
  });
  return page;
}

struct SetupLanguage {
  const char* locale;
  const char* name;
  const char* caption;
  const char* uninstallLink;
};
const SetupLanguage languages[] = {
    {"en_US.UTF-8", "eng", "Quillmark v1.2a Setup", "Uninstall Quillmark"},
    {"sl_SI.UTF-8", "slo", "Namestitev Quillmark v1.2a", "Odstrani Quillmark"},
    {"hr_HR.UTF-8", "cro", "Instalacija programa Quillmark v1.2a", "Ukloni Quillmark"},
};

// The setup's language for this user, as the uninstaller chooses it.
const SetupLanguage& userLanguage() {
  const Language language = UninstallerLanguage(GetUserDefaultLangID());
  return languages[language == LanguageEnglish ? 0 : language == LanguageSlovenian ? 1 : 2];
}

}  // namespace

// Walks the setup's first pages in the user's language (round_trip.sh runs it once per
// language: a Wine process keeps the language it started with, and so do its children), leaves
// a picture of each and cancels on the folder page. It runs before the prefix's "before" listing.
TEST(SetupPages, SpeakTheUserLanguage) {
  const SetupLanguage& language = userLanguage();
  ProgramRun run;
  ASSERT_TRUE(run.start(setupExe()));
  HWND setup = waitForWindow(run.processId(), isSetupWindow);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(textOf(setup), language.caption);
  const char* pages[] = {"welcome", "licence", "folder"};
  HWND page = nullptr;
  for (const char* pageName : pages) {
    page = nextPage(setup, page);
    ASSERT_NE(page, nullptr) << pageName;
    saveWindowScreenshot(setup, std::string("setup_") + language.name + "_" + pageName);
    if (pageName != pages[2]) pressButton(setup, IDOK);
  }
  EXPECT_EQ(lower(textOf(FindWindowExA(page, nullptr, "Edit", nullptr))), lower(installFolder()));
  pressButton(setup, IDCANCEL);
  DWORD code = 0;
  EXPECT_TRUE(run.waitForExit(HangBoundMs, &code));
  EXPECT_FALSE(exists(installFolder()));
}

// The round trip, in three steps that round_trip.sh runs in order, each in its own language.
class SetupRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
  const std::string folder = installFolder();
};

// A silent install in English into the folder given on the command line.
TEST_F(SetupRoundTrip, Step1SilentInstall) {
  ASSERT_EQ(userLanguage().name, std::string("eng"));
  ASSERT_TRUE(runSilentSetup("/S /D=" + folder));
  for (const char* file : {"quillmark.exe", "qmclear.exe", "README.txt", "LICENSE.txt"})
    EXPECT_EQ(readFileBytes(folder + "\\" + file), readFileBytes(stagedFile(file))) << file;
  EXPECT_EQ(readLines(folder + "\\install.log"), expectedLog("Uninstall Quillmark"));
  EXPECT_EQ(lower(shortcutTarget(menuFolder() + "\\Quillmark.lnk")), lower(folder + "\\quillmark.exe"));
  EXPECT_EQ(lower(shortcutTarget(menuFolder() + "\\Uninstall Quillmark.lnk")), lower(folder + "\\qmclear.exe"));
  struct Expected {
    const char* name;
    DWORD type;
    std::string text;
  } expected[] = {
      {"DisplayIcon", REG_SZ, folder + "\\quillmark.exe,0"},
      {"DisplayName", REG_SZ, "Quillmark v1.2a"},
      {"DisplayVersion", REG_SZ, "1.2a"},
      {"EstimatedSize", REG_DWORD, ""},  // checked below
      {"InstallLocation", REG_SZ, folder},
      {"NoModify", REG_DWORD, "1"},
      {"NoRepair", REG_DWORD, "1"},
      {"Publisher", REG_SZ, "The Quillmark project"},
      {"UninstallString", REG_SZ, "\"" + folder + "\\qmclear.exe\""},
  };
  const auto values = productValues();
  ASSERT_EQ(values.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, expected[i].name);
    EXPECT_EQ(values[i].second.type, expected[i].type) << expected[i].name;
    if (!expected[i].text.empty()) {
      EXPECT_EQ(lower(values[i].second.text), lower(expected[i].text)) << expected[i].name;
    }
  }
  size_t bytes = 0;
  for (const char* file : {"quillmark.exe", "qmclear.exe", "README.txt", "LICENSE.txt"})
    bytes += readFileBytes(folder + "\\" + file).size();
  const unsigned long kilobytes = std::stoul(values[3].second.text);
  EXPECT_GE(kilobytes * 1024 + 4096, bytes);
  EXPECT_LE(kilobytes * 1024, bytes + 4096);
  expectConsistentLog(readLines(folder + "\\install.log"), {});
}

// An upgrade in Croatian, through the pages: the folder page is passed over, the files go into
// the registered folder, the English uninstaller link is replaced and the one log rewritten.
TEST_F(SetupRoundTrip, Step2UpgradeInAnotherLanguage) {
  ASSERT_EQ(userLanguage().name, std::string("cro"));
  ASSERT_TRUE(exists(folder + "\\install.log"));
  {
    ProgramRun run;
    ASSERT_TRUE(run.start(setupExe()));
    HWND setup = waitForWindow(run.processId(), isSetupWindow);
    ASSERT_NE(setup, nullptr);
    HWND page = nextPage(setup, nullptr);  // welcome
    pressButton(setup, IDOK);
    page = nextPage(setup, page);  // licence, then the folder page is passed over
    pressButton(setup, IDOK);
    ASSERT_TRUE(waitUntil(setup, [](HWND w) { return textOf(GetDlgItem(w, IDOK)) == "&Kraj"; }));
    saveWindowScreenshot(setup, "setup_cro_finished");
    pressButton(setup, IDOK);
    DWORD code = 99;
    ASSERT_TRUE(run.waitForExit(HangBoundMs, &code));
    EXPECT_EQ(code, 0u);
  }
  EXPECT_EQ(readLines(folder + "\\install.log"), expectedLog("Ukloni Quillmark"));
  expectConsistentLog(readLines(folder + "\\install.log"), {});
}

TEST_F(SetupRoundTrip, Step3ProgramRunsAndUninstallLeavesNothingOfTheSetup) {
  ASSERT_EQ(readLines(folder + "\\install.log"), expectedLog("Ukloni Quillmark"));
  // The program started from the installation folder shows its main window and, closed, writes
  // its settings beside itself.
  {
    ProgramRun run;
    ASSERT_TRUE(run.start(folder + "\\quillmark.exe", "", folder));
    HWND main = waitForWindow(run.processId(), [](HWND w) {
      char name[64] = "";
      GetClassNameA(w, name, sizeof name);
      return std::string(name) == "Quillmark";
    });
    ASSERT_NE(main, nullptr);
    saveWindowScreenshot(main, "setup_installed_program");
    PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD code = 99;
    ASSERT_TRUE(run.waitForExit(HangBoundMs, &code));
    EXPECT_EQ(code, 0u);
  }
  EXPECT_TRUE(exists(folder + "\\quillmark.ini"));
  expectConsistentLog(readLines(folder + "\\install.log"), {"quillmark.ini"});

  // The uninstall as Programs and Features starts it: the entry's UninstallString.
  std::string uninstall;
  for (const auto& v : productValues())
    if (v.first == "UninstallString") uninstall = v.second.text;
  ASSERT_GT(uninstall.size(), 2u);
  ASSERT_EQ(uninstall.front(), '"');
  const std::string qmclear = uninstall.substr(1, uninstall.find('"', 1) - 1);
  {
    CleanupGoAhead goAhead;  // the cleanup program's tries wait until the uninstaller has ended
    ProgramRun run;
    ASSERT_TRUE(run.startWithLine(qmclear, uninstall, folder));
    HWND question = waitForWindow(run.processId(), [](HWND w) { return GetDlgItem(w, IDYES) && GetDlgItem(w, MessageTextId); });
    ASSERT_NE(question, nullptr);
    pressButton(question, IDYES);
    HWND window = waitForWindow(run.processId(), [](HWND w) { return GetDlgItem(w, UninstallProgressId) != nullptr; });
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil(window, [](HWND w) { return IsWindowEnabled(GetDlgItem(w, UninstallOkId)) != 0; }));
    pressButton(window, UninstallOkId);
    DWORD code = 99;
    ASSERT_TRUE(run.waitForExit(HangBoundMs, &code));
    goAhead.give();
    ASSERT_TRUE(run.waitForAll(HangBoundMs)) << "the cleanup program did not end";
  }

  // What the setup wrote is gone; the settings the program wrote are kept (see the README).
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"quillmark.ini"});
  EXPECT_FALSE(exists(menuFolder()));
  EXPECT_FALSE(keyExists(productKey()));
  EXPECT_TRUE(keyExists(uninstallRoot));
}

// Windows facts that Wine does not enforce, checked where they are decided: the setup and the
// uninstaller ask for administrator rights; the program carries no manifest, so that Windows
// redirects its settings file under Program Files into the user's VirtualStore.
TEST(ShippedManifests, AskForTheRightsEachProgramNeeds) {
  struct Program {
    std::string path;
    bool manifest;
  } programs[] = {{setupExe(), true}, {stagedFile("qmclear.exe"), true}, {stagedFile("quillmark.exe"), false}};
  for (const Program& p : programs) {
    HMODULE module = LoadLibraryExA(p.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << p.path;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    EXPECT_EQ(found != nullptr, p.manifest) << p.path;
    if (found) {
      const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
      const std::string manifest(bytes, SizeofResource(module, found));
      EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << p.path;
    }
    FreeLibrary(module);
  }
}
