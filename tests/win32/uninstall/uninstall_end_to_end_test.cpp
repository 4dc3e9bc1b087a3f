// The real uninstaller qmclear.exe, copied into an installation folder with its "install.log"
// and driven from outside: the question answered, the removal watched, OK pressed, and then,
// once the cleanup program it starts has finished too, everything checked on disk and in the
// registry of the test prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_driver.h"
#include "screenshot.h"
#include "test_paths.h"
#include "uikit/text_table.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/win32/uninstaller.h"
#include "uninstall_fixtures.h"

namespace {

// The first two are the programs under test. The third is the test COM server, which is copied
// into the installation under several names and leaves a mark when it is unregistered.
const std::string qmclearExe = hostPath(QM_QMCLEAR_EXE);
const std::string sweepExe = hostPath(QM_SWEEP_EXE);
const std::string markDll = hostPath(QM_MARK_DLL);

// The uninstaller's text `id` in `language` as this process sees it in its code page.
std::string uninstallerText(TextId id, Language language) {
  // The table is keyed by text id and language or-ed together, and its texts are in code page
  // 1250. They go through UTF-16 into the ANSI code page of this process, the form in which textOf
  // returns window texts, so the two can be compared directly.
  const char* cp1250 = findTextEntry(QmclearTextTable, id | language);
  if (!cp1250) return "";
  wchar_t wide[2048];
  char text[2048];
  MultiByteToWideChar(1250, 0, cp1250, -1, wide, 2048);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// The language the uninstaller picks for this user (the test runs in the same locale).
Language userUninstallerLanguage() { return UninstallerLanguage(GetUserDefaultLangID()); }

// GetTempPathA ends its result with a backslash, so the name is appended without one. The
// uninstaller inherits this process's environment and therefore sees the same temporary folder.
std::string temporaryCleanupProgram() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "_sweep.exe";
}

// Windows are told apart by their controls, not their titles, so the tests work in every language.
// A question has a Yes button; an error box has OK and no Yes, which keeps a question that is
// still closing from being taken for one.
bool isQuestion(HWND w) { return GetDlgItem(w, IDYES) && GetDlgItem(w, MessageTextId); }
bool isErrorBox(HWND w) { return GetDlgItem(w, IDOK) && GetDlgItem(w, MessageTextId) && !GetDlgItem(w, IDYES); }
bool isUninstallWindow(HWND w) { return GetDlgItem(w, UninstallProgressId) != nullptr; }
// The OK button exists while the removal runs but is disabled; its becoming enabled is the sign
// that the work is over. If the button is missing, this stays false.
bool removalDone(HWND w) { return IsWindowEnabled(GetDlgItem(w, UninstallOkId)) != 0; }

// Windows paths ignore case, so they are compared in lower case. The lambda takes unsigned char
// because tolower is undefined for negative values, which a plain char above 127 would give.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// An installation folder with blanks in its path below the test's scratch folder, holding a
// copy of the uninstaller; the mark file of the test COM server lies outside it.
struct Installation {
  Installation() : root(scratchDir()), folder(root + "\\Program Files\\Quillmark App"), marks(root + "\\marks.txt") {
    makeFolders(folder);
    copyFile(qmclearExe, folder + "\\qmclear.exe");
    // This must be set before the uninstaller starts: a child process gets a copy of the
    // environment at its creation, and the COM servers loaded into it find the mark file through
    // this variable.
    SetEnvironmentVariableA("QM_UNREGISTER_MARK", marks.c_str());
    // A cleanup program left by an earlier run would spoil the checks that none was written, and
    // could pass for a freshly written one.
    DeleteFileA(temporaryCleanupProgram().c_str());
  }
  ~Installation() { SetEnvironmentVariableA("QM_UNREGISTER_MARK", nullptr); }
  std::string at(const std::string& relative) const { return folder + "\\" + relative; }
  bool comServer(const std::string& relative) const { return copyFile(markDll, at(relative)); }

  // The order matters: members are initialised as declared, and folder and marks are both built
  // from root.
  std::string root, folder, marks;
};

// What the driver saw of one uninstaller run that went ahead.
struct RunSeen {
  // Each flag is set only when its step was reached, so after an early return the flags show how
  // far the run got. The starting values -1 and 99 cannot be mistaken for a finished bar or a
  // clean exit.
  bool question = false, window = false, done = false, exited = false, allEnded = false;
  std::string questionTitle, questionText, caption, heading, closingText;
  int finalPosition = -1;
  DWORD exitCode = 99;
};

// Starts the uninstaller, answers Yes, waits for the removal, presses OK and waits for it and
// the cleanup program to end; the cleanup program's retries wait for the go-ahead given once
// the uninstaller has ended. `screenshot`: a name to save the finished window under.
RunSeen uninstall(const Installation& inst, const std::string& screenshot = "") {
  RunSeen seen;
  CleanupGoAhead goAhead;
  ProgramRun run;
  if (!run.start(inst.at("qmclear.exe"))) return seen;
  HWND question = waitForWindow(run.processId(), isQuestion);
  if (!question) return seen;
  seen.question = true;
  seen.questionTitle = textOf(question);
  seen.questionText = itemTextOf(question, MessageTextId);
  pressButton(question, IDYES);
  HWND window = waitForWindow(run.processId(), isUninstallWindow);
  if (!window) return seen;
  seen.window = true;
  seen.done = waitUntil(window, removalDone);
  seen.caption = textOf(window);
  seen.heading = itemTextOf(window, UninstallHeadingId);
  seen.closingText = itemTextOf(window, UninstallItemTextId);
  seen.finalPosition = static_cast<int>(SendMessageA(GetDlgItem(window, UninstallProgressId), PBM_GETPOS, 0, 0));
  if (!screenshot.empty()) saveWindowScreenshot(window, screenshot);
  pressButton(window, UninstallOkId);
  seen.exited = run.waitForExit(HangBoundMs, &seen.exitCode);
  goAhead.give();
  seen.allEnded = run.waitForAll(HangBoundMs);
  return seen;
}

// These are EXPECT checks, so one failed run reports every step that went wrong and the caller
// goes on to its own checks.
void expectFinished(const RunSeen& seen) {
  EXPECT_TRUE(seen.question);
  EXPECT_TRUE(seen.window);
  EXPECT_TRUE(seen.done) << "OK was never enabled";
  EXPECT_TRUE(seen.exited);
  EXPECT_EQ(seen.exitCode, 0u);
  EXPECT_TRUE(seen.allEnded) << "the cleanup program did not end";
}

const char* lmKey = "Software\\QuillmarkTests\\EndToEnd";
const char* crKey = "QuillmarkTests.Document";
const char* crExtension = ".qmtest";

}  // namespace

TEST(UninstallerRun, RemovesEverythingTheLogListsAndNothingElse) {
  Installation inst;
  const std::string& I = inst.folder;
  // Both folders lie beside the installation folder: one is reached by a log line through "..",
  // the other is never mentioned and must stay untouched.
  const std::string shared = inst.root + "\\Program Files\\Shared Stuff";
  const std::string neighbour = inst.root + "\\Program Files\\Neighbour";
  for (const char* f : {"quillmark.exe", "readme.txt"}) ASSERT_TRUE(makeFile(inst.at(f)));
  ASSERT_TRUE(makeFolders(inst.at("bin")));
  ASSERT_TRUE(inst.comServer("bin\\viewer.dll"));
  ASSERT_TRUE(inst.comServer("bin\\grid.ocx"));
  ASSERT_TRUE(makeFile(inst.at("bin\\broken.dll"), "not a library"));
  ASSERT_TRUE(makeFolders(inst.at("data\\sub one\\sub two")));
  ASSERT_TRUE(makeFile(inst.at("data\\sub one\\a.txt")));
  ASSERT_TRUE(makeFile(inst.at("data\\sub one\\sub two\\b c.txt")));
  ASSERT_TRUE(makeFolders(shared));
  ASSERT_TRUE(makeFile(shared + "\\shared.txt"));
  ASSERT_TRUE(makeFile(shared + "\\other.txt"));
  ASSERT_TRUE(makeFolders(neighbour));
  ASSERT_TRUE(makeFile(neighbour + "\\keep.txt"));

  // Keys left by a run that was broken off are cleared first; an old value could otherwise make a
  // check pass or fail wrongly.
  deleteRegistryTree(HKEY_LOCAL_MACHINE, lmKey);
  deleteRegistryTree(HKEY_CLASSES_ROOT, crKey);
  deleteRegistryTree(HKEY_CLASSES_ROOT, crExtension);
  ASSERT_TRUE(makeRegistry(HKEY_LOCAL_MACHINE, lmKey,
                           {"@Version", "Settings@Window", "Settings@Size", "Keep@Leaf", "Keep\\Other", "Plugins\\Old@x",
                            "Unlisted@v"}));
  ASSERT_TRUE(makeRegistry(HKEY_CLASSES_ROOT, crKey, {"shell\\open\\command@cmd", "DefaultIcon@icon"}));
  ASSERT_TRUE(makeRegistry(HKEY_CLASSES_ROOT, crExtension, {"@type"}));

  // A directive holds for the lines after it until the next one. The spellings vary on purpose of
  // coverage: "dir=" in lower case, a folder with a trailing backslash, and a return to the first
  // folder. The empty "REG_CR=" makes the root itself the base, so crExtension is a key directly
  // below it.
  ASSERT_TRUE(writeInstallLog(I, {
                                     "quillmark.exe",  // file mode in the uninstaller's folder before any directive
                                     "readme.txt",
                                     "qmclear.exe",  // itself: left to the cleanup program
                                     "dir=" + I + "\\bin",
                                     "viewer.dll",
                                     "broken.dll",  // cannot be loaded: only deleted
                                     "grid.ocx",
                                     "DIR=" + I + "\\data\\",
                                     "sub one\\a.txt",
                                     "sub one\\sub two\\b c.txt",
                                     "DIR=" + I,
                                     "..\\Shared Stuff\\shared.txt",  // leaves the folder: deleted as listed
                                     std::string("REG_LM=") + lmKey,
                                     "Settings\\Window",
                                     "Keep\\Leaf",
                                     "Plugins\\Old",
                                     std::string("REG_CR=") + crKey,
                                     "shell\\open\\command",
                                     "REG_CR=",
                                     crExtension,
                                 }));

  const RunSeen seen = uninstall(inst);
  expectFinished(seen);
  EXPECT_EQ(seen.finalPosition, 65535);

  EXPECT_FALSE(exists(inst.at("qmclear.exe"))) << "the cleanup program deletes the uninstaller";
  // This folder can go only at the very end, since qmclear.exe lies in it and is in use until the
  // uninstaller has ended.
  EXPECT_FALSE(exists(I)) << "the installation folder and every emptied folder in it are gone";
  EXPECT_FALSE(exists(shared + "\\shared.txt"));
  EXPECT_TRUE(exists(shared + "\\other.txt"));
  EXPECT_TRUE(exists(neighbour + "\\keep.txt"));

  const std::vector<std::string> marks = readMarks(inst.marks);
  // An ASSERT, because the next lines index into the vector. The marks come in log order,
  // viewer.dll before grid.ocx, with nothing from broken.dll between them.
  ASSERT_EQ(marks.size(), 2u) << "both COM servers unregistered, the broken library skipped";
  // A mark starts with the path of the server, and as "|" cannot occur in a Windows path, the
  // first one ends it.
  EXPECT_EQ(lower(marks[0].substr(0, marks[0].find('|'))), lower(inst.at("bin\\viewer.dll")));
  EXPECT_EQ(lower(marks[1].substr(0, marks[1].find('|'))), lower(inst.at("bin\\grid.ocx")));

  // An entry is written as for makeRegistry, with "" for the base key. For "shell\open\command"
  // the walk removes command with its value, then open, then shell, and leaves the base key with
  // DefaultIcon.
  struct Entry {
    HKEY root;
    const char* base;
    const char* entry;
    bool kept;
  } registry[] = {
      {HKEY_LOCAL_MACHINE, lmKey, "", true},  // the directive's own key
      {HKEY_LOCAL_MACHINE, lmKey, "@Version", true},
      {HKEY_LOCAL_MACHINE, lmKey, "Settings", false},  // its last sub-key gone: removed with its other value
      {HKEY_LOCAL_MACHINE, lmKey, "Keep@Leaf", false},
      {HKEY_LOCAL_MACHINE, lmKey, "Keep\\Other", true},  // a key with sub-keys is kept
      {HKEY_LOCAL_MACHINE, lmKey, "Plugins", false},
      {HKEY_LOCAL_MACHINE, lmKey, "Unlisted@v", true},
      {HKEY_CLASSES_ROOT, crKey, "", true},
      {HKEY_CLASSES_ROOT, crKey, "shell", false},
      {HKEY_CLASSES_ROOT, crKey, "DefaultIcon@icon", true},
      {HKEY_CLASSES_ROOT, crExtension, "", false},
  };
  for (const Entry& e : registry)
    EXPECT_EQ(registryHas(e.root, e.base, e.entry), e.kept) << e.base << " " << e.entry;
  // crExtension is not deleted here, because the uninstaller itself must have removed it, as the
  // last entry of the table checks.
  deleteRegistryTree(HKEY_LOCAL_MACHINE, lmKey);
  deleteRegistryTree(HKEY_CLASSES_ROOT, crKey);

  // The copy in the temporary folder is still there after it has run; the next Installation
  // deletes it.
  EXPECT_EQ(readFileBytes(temporaryCleanupProgram()), readFileBytes(sweepExe))
      << "the cleanup program is written byte for byte";
}

TEST(UninstallerRun, ProgressMovesByLinesAndALeftoverKeepsTheFolder) {
  Installation inst;
  for (const char* f : {"a.dll", "b.ocx", "c.DLL", "d.ocx"}) ASSERT_TRUE(inst.comServer(f));
  ASSERT_TRUE(makeFile(inst.at("notes.txt"), "the user's own"));
  // The extensions mix .dll, .ocx and .DLL, so each kind must be recognised whatever its case.
  // Neither notes.txt nor qmclear.exe is listed, and both must survive.
  ASSERT_TRUE(writeInstallLog(inst.folder, {"a.dll", "b.ocx", "c.DLL", "d.ocx"}));

  const RunSeen seen = uninstall(inst);
  expectFinished(seen);
  // Each server sees the bar as the lines before it left it, with OK still disabled.
  const std::vector<std::string> marks = readMarks(inst.marks);
  ASSERT_EQ(marks.size(), 4u);
  // The full range of 65535 is shared by four lines and rounded to the nearest step: 16383.75
  // gives 16384, 32767.5 gives 32768 and 49151.25 gives 49151. The last field is 0 while OK is
  // disabled.
  const char* positions[] = {"|0|0", "|16384|0", "|32768|0", "|49151|0"};
  for (int i = 0; i < 4; ++i) {
    const std::string& m = marks[i];
    // Only the part from the first "|" on is compared; the path before it differs from run to run.
    EXPECT_EQ(m.substr(m.find('|')), positions[i]) << m;
  }
  EXPECT_EQ(seen.finalPosition, 65535);
  // install.log is not listed in itself, yet it goes too: the uninstaller deletes its own log.
  for (const char* f : {"a.dll", "b.ocx", "c.DLL", "d.ocx", "install.log"}) EXPECT_FALSE(exists(inst.at(f))) << f;
  EXPECT_TRUE(exists(inst.at("notes.txt")));
  EXPECT_TRUE(exists(inst.at("qmclear.exe"))) << "not listed, so not removed";
}

TEST(UninstallerRun, MissingLogShowsTheErrorAndRemovesNothing) {
  Installation inst;
  ASSERT_TRUE(makeFile(inst.at("quillmark.exe")));
  ProgramRun run;
  ASSERT_TRUE(run.start(inst.at("qmclear.exe")));
  HWND question = waitForWindow(run.processId(), isQuestion);
  ASSERT_NE(question, nullptr);
  pressButton(question, IDYES);
  HWND box = waitForWindow(run.processId(), isErrorBox);
  ASSERT_NE(box, nullptr);
  const Language language = userUninstallerLanguage();
  EXPECT_EQ(textOf(box), uninstallerText(TextErrorTitle, language));
  EXPECT_EQ(itemTextOf(box, MessageTextId), uninstallerText(TextLogMissing, language));
  EXPECT_NE(waitForWindow(run.processId(), isUninstallWindow), nullptr) << "the window stays behind the box";
  pressButton(box, IDOK);
  DWORD code = 99;
  ASSERT_TRUE(run.waitForExit(HangBoundMs, &code)) << "the window closes with Cancel and the program ends";
  EXPECT_EQ(code, 0u);
  ASSERT_TRUE(run.waitForAll(HangBoundMs));
  EXPECT_TRUE(exists(inst.at("quillmark.exe")));
  EXPECT_TRUE(exists(inst.at("qmclear.exe")));
  EXPECT_FALSE(exists(temporaryCleanupProgram())) << "nothing to hand over: no cleanup program";
}

TEST(UninstallerRun, DecliningTheQuestionChangesNothing) {
  struct Answer {
    const char* name;
    int button;  // 0: the Escape key instead
  } answers[] = {{"No", IDNO}, {"Escape", 0}};
  for (const Answer& a : answers) {
    Installation inst;
    ASSERT_TRUE(makeFile(inst.at("quillmark.exe")));
    ASSERT_TRUE(inst.comServer("viewer.dll"));
    deleteRegistryTree(HKEY_LOCAL_MACHINE, lmKey);
    ASSERT_TRUE(makeRegistry(HKEY_LOCAL_MACHINE, lmKey, {"Settings@Window"}));
    ASSERT_TRUE(writeInstallLog(inst.folder, {"quillmark.exe", "viewer.dll", "qmclear.exe",
                                              std::string("REG_LM=") + lmKey, "Settings\\Window"}));
    ProgramRun run;
    ASSERT_TRUE(run.start(inst.at("qmclear.exe")));
    HWND question = waitForWindow(run.processId(), isQuestion);
    ASSERT_NE(question, nullptr) << a.name;
    if (a.button) {
      pressButton(question, a.button);
    } else {
      HWND focus = GetDlgItem(question, IDYES);  // the first button has the focus
      PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    }
    DWORD code = 99;
    ASSERT_TRUE(run.waitForExit(HangBoundMs, &code)) << a.name;
    EXPECT_EQ(code, 0u) << a.name;
    ASSERT_TRUE(run.waitForAll(HangBoundMs));
    for (const char* f : {"quillmark.exe", "viewer.dll", "qmclear.exe", "install.log"})
      EXPECT_TRUE(exists(inst.at(f))) << a.name << ": " << f;
    EXPECT_TRUE(readMarks(inst.marks).empty()) << a.name;
    EXPECT_TRUE(registryHas(HKEY_LOCAL_MACHINE, lmKey, "Settings@Window")) << a.name;
    EXPECT_FALSE(exists(temporaryCleanupProgram())) << a.name;
  }
  deleteRegistryTree(HKEY_LOCAL_MACHINE, lmKey);
}

// Run once per locale (see CMakeLists.txt): the uninstaller speaks the user's language and
// leaves a screenshot of its finished window for review.
TEST(UninstallerRun, SpeaksTheUserLanguage) {
  const Language language = userUninstallerLanguage();
  const char* suffix = language == LanguageEnglish ? "Eng" : language == LanguageSlovenian ? "Slo" : "Cro";
  // The expected captions are spelled out here instead of being read from the uninstaller's table,
  // so a wrong text in the table is noticed. The wide literals keep them independent of the code
  // page.
  struct Caption {
    Language language;
    const wchar_t* caption;
    const wchar_t* heading;
  } captions[] = {
      {LanguageEnglish, L"Removing application\"Quillmark v1.2a\"", L"Removing files"},
      {LanguageSlovenian, L"Odstranjevanje programa \"Quillmark v1.2a\"", L"Odstranjevanje datotek"},
      {LanguageCroatian, L"Uklanjanje programa \"Quillmark v1.2a\"", L"Uklanjanje datoteka"},
  };
  Installation inst;
  ASSERT_TRUE(makeFile(inst.at("quillmark.exe")));
  // With both files listed nothing is left over, so the folder itself must be gone at the end.
  ASSERT_TRUE(writeInstallLog(inst.folder, {"quillmark.exe", "qmclear.exe"}));
  char screenshot[64];
  // The language id keeps locales that share a language apart: 0x0409 with the suffix Eng gives
  // uninstall_window_Eng_0409, 25 characters, well within the buffer.
  wsprintfA(screenshot, "uninstall_window_%s_%04x", suffix, GetUserDefaultLangID());
  const RunSeen seen = uninstall(inst, screenshot);
  expectFinished(seen);
  EXPECT_EQ(seen.questionTitle, uninstallerText(TextPromptTitle, language));
  EXPECT_EQ(seen.questionText, uninstallerText(TextUninstallQuestion, language));
  EXPECT_EQ(seen.closingText, uninstallerText(TextUninstallDone, language));
  for (const Caption& c : captions) {
    // One run checks one language, the one picked for its locale; the other two entries are
    // skipped.
    if (c.language != language) continue;
    char caption[256], heading[256];
    // Converted to the ANSI code page because textOf delivered the window's texts in it.
    WideCharToMultiByte(CP_ACP, 0, c.caption, -1, caption, sizeof caption, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, c.heading, -1, heading, sizeof heading, nullptr, nullptr);
    EXPECT_EQ(seen.caption, caption);
    EXPECT_EQ(seen.heading, heading);
  }
  EXPECT_FALSE(exists(inst.folder));
}
