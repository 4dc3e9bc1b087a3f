// Language and code-page choice of the metadata commands.
#include "cli/info_language.h"

#include "jpeg/jpeg_file.h"
#include "uikit/texts.h"

CliLanguage cliLanguage(const std::string& name) {
  if (name == "eng") return {true, LanguageEnglish, CodePageWestern, 1252, 1250};
  if (name == "slo") return {true, LanguageSlovenian, CodePageCentralEurope, 1250, 1250};
  if (name == "cro") return {true, LanguageCroatian, CodePageWestern, 1252, 1250};
  return {false, LanguageEnglish, CodePageWestern, 1252, 1250};
}

void applyCliLanguage(const CliLanguage& language) { CurrentLanguage = language.language; }
