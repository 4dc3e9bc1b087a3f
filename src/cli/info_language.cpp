// Language and code-page choice of the metadata commands.
#include "cli/info_language.h"

#include "cli/cli.h"
#include "jpeg/jpeg_file.h"
#include "uikit/texts.h"

// Maps a language word to its settings, reads that word from a --lang option and stores the choice
// in the global CurrentLanguage. An unknown word gives English settings marked as not valid, which
// takeLanguageOption refuses.
CliLanguage cliLanguage(const std::string& name) {
  if (name == "eng") return {true, LanguageEnglish, CodePageWestern, 1252, 1250};
  if (name == "slo") return {true, LanguageSlovenian, CodePageCentralEurope, 1250, 1250};
  if (name == "cro") return {true, LanguageCroatian, CodePageWestern, 1252, 1250};
  return {false, LanguageEnglish, CodePageWestern, 1252, 1250};
}

// Returns 0 on success and leaves *i on the option's value, so the caller's ++i moves on to the
// next argument.
int takeLanguageOption(const std::vector<std::string>& args, size_t* i, CliLanguage* language) {
  if (*i + 1 >= args.size()) return cliFail("--lang needs eng, slo or cro", 2);
  *language = cliLanguage(args[++*i]);
  if (!language->valid) return cliFail("unknown language '" + args[*i] + "' (eng, slo or cro)", 2);
  return 0;
}

void applyCliLanguage(const CliLanguage& language) { CurrentLanguage = language.language; }
