// Language and code-page choice of the metadata commands, and their localized error messages.
#include "cli/info_language.h"

#include "jpeg/jpeg_file.h"
#include "shell/error_text.h"
#include "uikit/texts.h"

CliLanguage cliLanguage(const std::string& name) {
  if (name == "eng") return {true, LanguageEnglish, CodePageWestern, 1252, 1250};
  if (name == "slo") return {true, LanguageSlovenian, CodePageCentralEurope, 1250, 1250};
  if (name == "cro") return {true, LanguageCroatian, CodePageWestern, 1252, 1250};
  return {false, LanguageEnglish, CodePageWestern, 1252, 1250};
}

void applyCliLanguage(const CliLanguage& language) { CurrentLanguage = language.language; }

std::string infoErrorName() { return LoadText(650); }

std::string jpegErrorMessage(int32_t code) {
  unsigned id = jpegErrorText(code);
  std::string text = id ? LoadText(id) : "";
  return text.empty() ? "error " + std::to_string(code) : text;
}
