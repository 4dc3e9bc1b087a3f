// Localized texts: every user-visible text is a TextId looked up in the current language.
// The lookup fills one of 16 ring buffers, so results need not be freed and stay valid for 16 calls.
#pragma once

typedef unsigned TextId;    // number of a text, below 4096
typedef unsigned Language;  // offset of a language's copy of the string table

enum : Language {
  LanguageEnglish = 0,
  LanguageSlovenian = 4096,
  LanguageCroatian = 8192,
};

enum : unsigned {
  TextRingSize = 16,        // buffers in the text ring
  TextBufferSize = 2048,    // bytes per ring buffer (2047 characters and the zero)
  DialogNameSize = 1024,    // bytes of the dialog-name buffer
};

// The process-wide current language; written at start-up and by the language switch.
extern Language CurrentLanguage;

// The text of `id` in the current language, in the ring; "" when the table has no entry.
// Never null. Valid until 16 further calls.
const char* LoadText(TextId id);

// `name` followed by "Eng", "Slo" or "Cro" for the current language (nothing for any other
// value), in one process-wide buffer overwritten by the next call. Null for a null name.
const char* LocalizedDialogName(const char* name);

// Start-up language of the main program before the settings are read: Slovenian (4096)
// when the primary language of `userLangId` is Slovenian (0x24), else English (0).
Language DefaultMainLanguage(unsigned userLangId);
// The stored "Language" setting reduced to the bits of the language offsets (mask 0xF800).
Language MaskStoredLanguage(unsigned long stored);
// Start-up language of the uninstaller: English 0x09 -> 0, Slovenian 0x24 -> 4096,
// Croatian 0x1A -> 8192, any other language Slovenian.
Language UninstallerLanguage(unsigned userLangId);

// Fills `buffer` (size bytes, at most size-1 characters) with string entry `fullId`
// (TextId | Language) of the running program; leaves it untouched when there is none.
// Provided by the build: string resources on Windows, the generated table natively.
void loadStringEntry(unsigned fullId, char* buffer, int size);
