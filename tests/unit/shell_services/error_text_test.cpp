// The message of every JPEG/EXIF error code in every language, the codes that show nothing, and
// the messages of the safe write's refusals.
#include <gtest/gtest.h>

#include "shell/error_text.h"
#include "uikit/texts.h"

// Checks two lookups that turn a failure code into a text id, and the texts behind those ids.
// jpegErrorText and SafeWriteFailureText give an id, with 0 for no message, and LoadText turns the
// id into words in the language held by the global CurrentLanguage. Each test therefore sets that
// global before loading a text and puts the old value back at the end.
TEST(jpegErrorText, MapsEachCodeToItsMessageAndTheOthersToNone) {
  // Every code of the table, in order: its text id and English message, or 0 where it shows none
  // (a lack of memory, the transform's scan faults and the cancel have their own reports).
  struct Case {
    int code;
    // Codes 2 to 14 map to code + 653, so 2 gives 655 and 14 gives 667. Later codes follow no such
    // step (20 gives 669, 22 gives 765, 25 gives 719), so a new code needs its own row here.
    unsigned textId;
    const char* english;
  } cases[] = {
      {0, 0, nullptr},
      {1, 0, nullptr},
      {2, 655, "Invalid JPEG file header"},
      {3, 656, "Invalid start of JFIF marker in JPEG file"},
      {4, 657, "No JFIF string in marker data in JPEG file"},
      {5, 658, "Invalid JPEG version"},
      {6, 659, "JPEG not 8-bit per component"},
      {7, 660, "Invalid EXIF marker"},
      {8, 661, "Invalid EXIF header"},
      {9, 662, "invalid EXIF version"},
      {10, 663, "EXIF block not present"},
      {11, 664, "File read error"},
      {12, 665, "Cannot open image file"},
      {13, 666, "Cannot open EXIF file"},
      {14, 667, "Invalid value"},
      {15, 0, nullptr},
      {16, 0, nullptr},
      {17, 0, nullptr},
      {18, 0, nullptr},
      {19, 0, nullptr},
      {20, 669, "Only baseline JPEGs are supported"},
      {21, 700, "The file cannot be written"},
      {22, 765,
       "The block is not an EXIF block (it does not begin with a complete TIFF header); the file was left unchanged"},
      {23, 714, "The EXIF data cannot be changed in place (an entry has an unexpected form or lies outside the block); "
                "the file was left unchanged"},
      {24, 715, "An EXIF date is not a valid date, or the change would take it outside the years 1 to 9999; the file "
                "was left unchanged"},
      {25, 719, "The photograph holds no EXIF date to change"},
  };
  // CurrentLanguage is shared by the whole test program. The loop uses EXPECT, not ASSERT, so a
  // failed check still reaches the line that restores it.
  Language saved = CurrentLanguage;
  for (const Case& c : cases) {
    EXPECT_EQ(jpegErrorText(c.code), c.textId) << "code " << c.code;
    // A null English text marks a code without a message; its id is 0, so there is nothing to load
    // or translate.
    if (!c.english) continue;
    CurrentLanguage = LanguageEnglish;
    EXPECT_STREQ(LoadText(jpegErrorText(c.code)), c.english) << "code " << c.code;
    for (Language other : {LanguageSlovenian, LanguageCroatian}) {
      CurrentLanguage = other;
      EXPECT_STRNE(LoadText(c.textId), "") << "code " << c.code << " in " << other;
      // A text that is present but equal to the English one counts as untranslated, which the
      // check for an empty text would miss.
      EXPECT_STRNE(LoadText(c.textId), c.english) << "code " << c.code << " translated in " << other;
    }
  }
  CurrentLanguage = saved;
  // Outside the table: none.
  for (int code : {-1, 26, 653, 655, 0x7FFFFFFF, -0x7FFFFFFF - 1})
    EXPECT_EQ(jpegErrorText(code), 0u) << "code " << code;
}

TEST(SafeWriteFailureText, EachRefusalHasItsOwnMessageInEveryLanguage) {
  const struct {
    // SafeWriteFailed shares id 700 with JPEG error code 21, so rewording that text changes both
    // reports.
    SafeWriteFailure failure;
    unsigned textId;
    const char* english;
  } cases[] = {
      {SafeWriteFailed, 700, "The file cannot be written"},
      {SafeWriteReadOnly, 701, "The file is read-only and was left unchanged"},
      {SafeWriteIsFolder, 702, "The path names a folder, not a file"},
      {SafeWriteNotRegular, 703, "The path names a device or a pipe, not a file"},
      {SafeWriteBusy, 704, "The file is in use by another operation; try again later"},
      {SafeWriteLockTaken, 770,
       "Another file, folder or link already has the name of this file's lock file (its name followed by .~qmlock); "
       "it was left alone and the file was left unchanged"},
  };
  Language saved = CurrentLanguage;
  for (const auto& c : cases) {
    EXPECT_EQ(SafeWriteFailureText(c.failure), c.textId) << c.english;
    CurrentLanguage = LanguageEnglish;
    EXPECT_STREQ(LoadText(c.textId), c.english);
    for (Language other : {LanguageSlovenian, LanguageCroatian}) {
      CurrentLanguage = other;
      EXPECT_STRNE(LoadText(c.textId), "") << c.textId << " in " << other;
      EXPECT_STRNE(LoadText(c.textId), c.english) << c.textId << " translated in " << other;
    }
  }
  CurrentLanguage = saved;
  // Success and an unknown code both give 0, so a zero id alone does not prove that the write
  // succeeded.
  EXPECT_EQ(SafeWriteFailureText(SafeWriteOk), 0u);
  EXPECT_EQ(SafeWriteFailureText(99), 0u);
}
