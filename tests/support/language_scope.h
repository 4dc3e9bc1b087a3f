// Sets the current language for the life of a test scope and puts the previous one back.
#pragma once
#include "uikit/texts.h"

struct LanguageScope {
  explicit LanguageScope(Language language) : saved(CurrentLanguage) { CurrentLanguage = language; }
  ~LanguageScope() { CurrentLanguage = saved; }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
  Language saved;
};
