// The text ring, the dialog-name buffer and the start-up language rules; the string entry
// itself comes from loadStringEntry (resources on Windows, a generated table natively).
#include "uikit/texts.h"

#include <cstring>

// Text ids and languages meet in one number: the language offset is OR-ed onto the id, and the
// result selects the string entry. CurrentLanguage steers both text lookup and dialog naming, so
// changing it affects later calls but not strings already returned.
Language CurrentLanguage = LanguageEnglish;

namespace {
char textRing[TextRingSize][TextBufferSize];
unsigned textRingIndex = 0;
char dialogName[DialogNameSize];
}  // namespace

const char* LoadText(TextId id) {
  if (textRingIndex >= TextRingSize) textRingIndex = 0;
  char* buffer = textRing[textRingIndex];
  // loadStringEntry leaves the buffer alone when there is no entry; without this zero, an older
  // text would show.
  buffer[0] = 0;
  loadStringEntry(id | CurrentLanguage, buffer, TextBufferSize);  // up to 2047 characters
  ++textRingIndex;
  return buffer;
}

const char* LocalizedDialogName(const char* name) {
  if (!name) return nullptr;
  const char* suffix = "";
  if (CurrentLanguage == LanguageEnglish) suffix = "Eng";
  else if (CurrentLanguage == LanguageSlovenian) suffix = "Slo";
  else if (CurrentLanguage == LanguageCroatian) suffix = "Cro";
  size_t keep = std::strlen(name);
  // 1020 characters at most, leaving room for three suffix letters and the zero.
  if (keep > DialogNameSize - 4) keep = DialogNameSize - 4;
  std::memcpy(dialogName, name, keep);
  std::strcpy(dialogName + keep, suffix);
  return dialogName;
}

Language DefaultMainLanguage(unsigned userLangId) {
  // The low ten bits drop the sublanguage: 0x0424 gives 0x24.
  return (userLangId & 0x3FF) == 0x24 ? LanguageSlovenian : LanguageEnglish;
}

Language MaskStoredLanguage(unsigned long stored) {
  return static_cast<Language>(stored & 0xF800);
}

Language UninstallerLanguage(unsigned userLangId) {
  switch (userLangId & 0x3FF) {
    case 0x09: return LanguageEnglish;
    case 0x24: return LanguageSlovenian;
    // Serbian and Bosnian share this primary id, so they get Croatian too.
    case 0x1A: return LanguageCroatian;
    default: return LanguageSlovenian;
  }
}
