// The localized texts: every id in every copy of both programs' tables, the ring of 16
// buffers, empty results for missing ids, dialog names and the start-up language rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "uikit/text_table.h"
#include "language_scope.h"
#include "uikit/texts.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::vector<unsigned> range(unsigned first, unsigned last) {
  std::vector<unsigned> ids;
  for (unsigned i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

// Ids that the main program's table must hold in all three languages.
std::vector<unsigned> quillmarkIds() {
  std::vector<unsigned> ids = range(1, 7);
  for (unsigned id : {202u, 204u, 205u, 206u, 209u, 211u, 213u, 217u, 221u, 222u, 225u, 227u, 229u, 230u, 231u,
                      232u, 234u, 235u, 236u, 237u, 238u, 249u, 250u, 251u, 252u, 253u, 254u, 256u, 258u, 259u, 263u})
    ids.push_back(id);
  for (unsigned id : {410u, 411u, 413u, 414u, 416u, 417u}) ids.push_back(id);
  for (unsigned id : range(419, 428)) ids.push_back(id);
  for (unsigned id : range(450, 504))
    if (id != 453 && id != 487) ids.push_back(id);
  for (unsigned id : range(525, 527)) ids.push_back(id);
  for (unsigned id : range(530, 539)) ids.push_back(id);
  for (unsigned id : {600u, 601u, 620u, 621u}) ids.push_back(id);
  for (unsigned id : range(650, 669)) ids.push_back(id);
  for (unsigned id : range(1000, 1108)) ids.push_back(id);
  return ids;
}

std::vector<unsigned> qmclearIds() {
  std::vector<unsigned> ids = range(1, 7);
  for (unsigned id : {400u, 401u, 402u, 403u, 404u, 406u, 407u, 408u, 410u, 411u, 412u, 413u, 450u, 451u, 452u, 600u,
                      650u, 651u, 700u, 800u, 801u})
    ids.push_back(id);
  return ids;
}

const Language allLanguages[] = {LanguageEnglish, LanguageSlovenian, LanguageCroatian};

}  // namespace

TEST(TextTable, EveryIdOfBothProgramsExistsInEveryCopy) {
  for (Language l : allLanguages) {
    for (unsigned id : quillmarkIds()) {
      const char* t = findTextEntry(QuillmarkTextTable, id + l);
      EXPECT_TRUE(t && *t) << "quillmark text " << id << " missing in copy " << l;
    }
    for (unsigned id : qmclearIds()) {
      const char* t = findTextEntry(QmclearTextTable, id + l);
      EXPECT_TRUE(t && *t) << "qmclear text " << id << " missing in copy " << l;
    }
  }
}

TEST(TextTable, TranslatedCopiesAreNotEnglishCopies) {
  // The three language names are the same in every copy; the other texts given only in English
  // are translated. A few short labels may coincide ("EXIF", "Quillmark"), so count.
  int same = 0, total = 0;
  for (unsigned id : quillmarkIds()) {
    if (id >= 525 && id <= 527) continue;
    const char* en = findTextEntry(QuillmarkTextTable, id);
    const char* sl = findTextEntry(QuillmarkTextTable, id + LanguageSlovenian);
    const char* hr = findTextEntry(QuillmarkTextTable, id + LanguageCroatian);
    if (!en || !sl || !hr) continue;
    ++total;
    if (std::strcmp(en, sl) == 0 && std::strcmp(en, hr) == 0) ++same;
  }
  ASSERT_GT(total, 0);
  EXPECT_LT(same * 5, total) << same << " of " << total << " texts are identical in all three copies";
}

TEST(LoadText, SeventeenthCallReusesTheFirstBuffer) {
  LanguageScope english(LanguageEnglish);
  const char* first = LoadText(650);
  EXPECT_STREQ(first, "Error");
  for (int i = 0; i < 15; ++i) LoadText(1);
  const char* seventeenth = LoadText(600);
  EXPECT_EQ(first, seventeenth);
  EXPECT_STREQ(first, "Warning");
}

TEST(LoadText, SixteenResultsLiveTogether) {
  LanguageScope english(LanguageEnglish);
  const char* held[16];
  for (int i = 0; i < 16; ++i) held[i] = LoadText(i % 2 ? 650 : 600);
  for (int i = 0; i < 16; ++i) EXPECT_STREQ(held[i], i % 2 ? "Error" : "Warning") << i;
}

TEST(LoadText, MissingIdsGiveEmptyTextInEveryLanguage) {
  for (Language l : {Language(LanguageEnglish), Language(LanguageSlovenian), Language(LanguageCroatian), Language(2048)}) {
    LanguageScope scope(l);
    for (TextId id : {487u, 412u, 415u, 418u, 453u, 4095u}) {
      const char* t = LoadText(id);
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t, "") << "id " << id << " language " << l;
    }
  }
  LanguageScope odd(2048);  // a hand-edited language value finds nothing at all
  EXPECT_STREQ(LoadText(650), "");
}

TEST(LoadText, FollowsTheLanguageSwitchAtOnce) {
  struct Case {
    Language language;
    TextId id;
    const char* text;
  } cases[] = {
      {LanguageEnglish, 651, "Cannot rename file"},
      {LanguageSlovenian, 651, "Ne morem preimenovati datoteke"},
      {LanguageCroatian, 651, "Ne mogu preimenovati datoteke"},
      {LanguageSlovenian, 6, "&Da"},
      {LanguageCroatian, 2, "&Odustani"},
      {LanguageSlovenian, 3, "Pre&kini"},
      {LanguageEnglish, 669, "Only baseline JPEGs are supported"},
      {LanguageCroatian, 658, "Pogrešna JPEG verzija"},
      {LanguageEnglish, 480, "EXIF Files (*.xif)|*.xif|"},
      {LanguageEnglish, 428, "quillmark.ini"},
      {LanguageCroatian, 428, "quillmark.ini"},
      {LanguageEnglish, 1044, "Focal length"},
      {LanguageEnglish, 263, nullptr},  // multi-line: checked below
  };
  for (const Case& c : cases) {
    if (!c.text) continue;
#ifdef _WIN32
    // Under a code page other than 1250 the platform loader approximates Central European letters.
    if (GetACP() != 1250 && std::string(c.text).find_first_of("\xC5\xC4") != std::string::npos) continue;
#endif
    LanguageScope scope(c.language);
    // Expected texts are written in UTF-8 here; the table holds Windows-1250.
    std::string expected;
    for (size_t i = 0; c.text[i]; ++i) {
      unsigned char b = static_cast<unsigned char>(c.text[i]);
      if (b == 0xC5 && static_cast<unsigned char>(c.text[i + 1]) == 0xA1) { expected += '\x9A'; ++i; }
      else if (b == 0xC4 && static_cast<unsigned char>(c.text[i + 1]) == 0x8D) { expected += '\xE8'; ++i; }
      else { expected += c.text[i]; }
    }
    EXPECT_EQ(std::string(LoadText(c.id)), expected) << "id " << c.id << " language " << c.language;
  }
  LanguageScope english(LanguageEnglish);
  std::string format = LoadText(263);
  EXPECT_EQ(format.rfind("Format: any text", 0), 0u);
  EXPECT_NE(format.find(" \nVariables are defined with the sign %. \n"), std::string::npos);
}

TEST(LocalizedDialogName, AppendsTheLanguageSuffix) {
  struct Case {
    Language language;
    const char* expected;
  } cases[] = {{LanguageEnglish, "ProcessingAbortExDialogEng"},
               {LanguageSlovenian, "ProcessingAbortExDialogSlo"},
               {LanguageCroatian, "ProcessingAbortExDialogCro"},
               {Language(2048), "ProcessingAbortExDialog"}};
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    EXPECT_STREQ(LocalizedDialogName("ProcessingAbortExDialog"), c.expected);
  }
  EXPECT_EQ(LocalizedDialogName(nullptr), nullptr);
}

// A dialog name too long for its buffer is cut so that the language suffix still fits.
TEST(LocalizedDialogName, LongNameIsCutBeforeTheSuffix) {
  LanguageScope scope(LanguageSlovenian);
  std::string name(3 * DialogNameSize, 'N');
  std::string result = LocalizedDialogName(name.c_str());
  EXPECT_EQ(size_t(DialogNameSize - 1), result.size());
  EXPECT_EQ("NSlo", result.substr(result.size() - 4));
}

#ifndef _WIN32
// The native loader copies like the platform's: at most size - 1 characters and a zero, nothing for
// a size of 0, nothing for an id past the table's last. The buffers are of their exact size, so the
// sanitizer builds see any byte written past them.
TEST(LoadStringEntry, CopiesAreCutToTheBuffer) {
  std::string longText(3 * TextBufferSize, 'x');
  std::vector<TextEntry>* entries = new std::vector<TextEntry>{{5, "short"}, {9, longText.c_str()}};
  TextTable table{entries->data(), unsigned(entries->size())};
  selectTextTable(&table);
  char* small = new char[4];
  loadStringEntry(9, small, 4);
  EXPECT_STREQ("xxx", small);
  loadStringEntry(5, small, 4);
  EXPECT_STREQ("sho", small);
  small[0] = '-';
  loadStringEntry(5, small, 0);
  EXPECT_EQ('-', small[0]) << "a size of 0 writes nothing";
  EXPECT_EQ(nullptr, findTextEntry(table, 10));
  EXPECT_EQ(std::string(TextBufferSize - 1, 'x'), LoadText(9));
  delete[] small;
  selectTextTable(nullptr);
  delete entries;
}
#endif

TEST(StartupLanguage, RulesOfBothPrograms) {
  struct Case {
    unsigned langId;
    Language main;
    Language uninstaller;
  } cases[] = {
      {0x0409, LanguageEnglish, LanguageEnglish},      // English (US)
      {0x0809, LanguageEnglish, LanguageEnglish},      // English (UK): the primary language decides
      {0x0424, LanguageSlovenian, LanguageSlovenian},  // Slovenian
      {0x041A, LanguageEnglish, LanguageCroatian},     // Croatian: English in the main program
      {0x0407, LanguageEnglish, LanguageSlovenian},    // German
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultMainLanguage(c.langId), c.main) << std::hex << c.langId;
    EXPECT_EQ(UninstallerLanguage(c.langId), c.uninstaller) << std::hex << c.langId;
  }
  EXPECT_EQ(MaskStoredLanguage(12345), 12288u);
  EXPECT_EQ(MaskStoredLanguage(4096), LanguageSlovenian);
  EXPECT_EQ(MaskStoredLanguage(8192), LanguageCroatian);
  EXPECT_EQ(MaskStoredLanguage(1), LanguageEnglish);
}

#ifdef _WIN32
// Run by ctest under several locales; QM_EXPECT_LANGID names the language Wine should report.
TEST(UserLanguage, StartupRulesFollowTheSystemLanguage) {
  const char* expect = std::getenv("QM_EXPECT_LANGID");
  if (!expect) GTEST_SKIP() << "run through ctest with QM_EXPECT_LANGID set";
  unsigned expected = static_cast<unsigned>(std::strtoul(expect, nullptr, 16));
  LANGID id = GetUserDefaultLangID();
  ASSERT_EQ(id, expected) << "the locale did not reach the Wine process";
  const unsigned primary = expected & 0x3FF;
  EXPECT_EQ(DefaultMainLanguage(id), primary == 0x24 ? LanguageSlovenian : LanguageEnglish);
  EXPECT_EQ(UninstallerLanguage(id), primary == 0x1A ? LanguageCroatian : LanguageSlovenian);
  if (primary == 0x24) {
    EXPECT_EQ(GetACP(), 1250u);
    LanguageScope slovenian(LanguageSlovenian);
    EXPECT_STREQ(LoadText(2), "&Prekli\xE8i");  // the 1250 byte of the letter c with caron
  }
}
#endif
