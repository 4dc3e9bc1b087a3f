// The message of every JPEG/EXIF error code, and the codes that show nothing.
#include <gtest/gtest.h>

#include "shell/error_text.h"
#include "uikit/texts.h"

TEST(JpegErrorText, MapsEachCodeToItsMessage) {
  struct Case {
    int code;
    unsigned textId;
    const char* english;
  } cases[] = {
      {2, 655, "Invalid JPEG file header"},      {3, 656, "Invalid start of JFIF marker in JPEG file"},
      {4, 657, "No JFIF string in marker data in JPEG file"},
      {5, 658, "Invalid JPEG version"},          {6, 659, "JPEG not 8-bit per component"},
      {7, 660, "Invalid EXIF marker"},           {8, 661, "Invalid EXIF header"},
      {9, 662, "invalid EXIF version"},          {10, 663, "EXIF block not present"},
      {11, 664, "File read error"},              {12, 665, "Cannot open image file"},
      {13, 666, "Cannot open EXIF file"},        {14, 667, "Invalid value"},
      {20, 669, "Only baseline JPEGs are supported"},
  };
  Language saved = CurrentLanguage;
  CurrentLanguage = LanguageEnglish;
  for (const Case& c : cases) {
    EXPECT_EQ(JpegErrorText(c.code), c.textId) << "code " << c.code;
    EXPECT_STREQ(LoadText(JpegErrorText(c.code)), c.english) << "code " << c.code;
  }
  CurrentLanguage = saved;
  for (int code : {-1, 0, 1, 15, 16, 19, 21, 653, 0x7FFFFFFF}) EXPECT_EQ(JpegErrorText(code), 0u) << "code " << code;
}
