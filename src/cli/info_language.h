// The --lang option of the metadata commands: the language of the texts, the CodePageClass a
// JpegFile gets, and the code pages in which names and values are converted for the console.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CliLanguage {
  bool valid;
  unsigned language;      // LanguageEnglish, LanguageSlovenian or LanguageCroatian
  int32_t codePageClass;  // 2 (Windows-1250) for Slovenian, 3 otherwise
  int valueCodePage;      // 1250 or 1252: the 8-bit set of file texts (values) in that setting
  int nameCodePage;       // 1250: the string table's own bytes
};

// "eng", "slo" or "cro"; anything else gives valid = false.
CliLanguage cliLanguage(const std::string& name);
// For args[*i] == "--lang": takes the language that follows into *language and moves *i to it.
// 0 on success, else exit status 2 after the message (no language, or an unknown one).
int takeLanguageOption(const std::vector<std::string>& args, size_t* i, CliLanguage* language);
// Sets CurrentLanguage.
void applyCliLanguage(const CliLanguage& language);
