// Value formatting of EXIF entries (EXIF 2.2 tags): every component of a value as text, then the
// tag's rule: a unit suffix, a plain-language meaning, a letter code, or a GPS composite rebuild.
// The degree sign (0xB0) and en dash (0x96) are the 8-bit Western/Central European bytes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exif/exif_parser.h"

// Appends `length` bytes of piece (no zero byte among them), see appendValueText.
static size_t appendPiece(ValueText* t, const char* piece, size_t pieceLength, bool withSeparator) {
  // An empty piece adds nothing, not even a separator, so components without text leave no stray
  // commas.
  if (!piece || pieceLength == 0) return 0;
  size_t separator = (withSeparator && t->length > 0) ? 2 : 0;
  // The extra byte is for the terminating zero, which is written again after each append, so the
  // buffer can be read as a C string at any point.
  size_t need = t->length + separator + pieceLength + 1;
  if (need > t->capacity) {
    // Doubling keeps reallocations rare. A text of 30 bytes plus a separator and 5 new bytes needs
    // 38, so the capacity goes from 32 to 64.
    size_t capacity = t->capacity ? t->capacity : 32;
    while (capacity < need) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(t->text, capacity));
    if (!grown) return 0;  // the piece is dropped, the text stays as it was
    t->text = grown;
    t->capacity = capacity;
  }
  if (separator) {
    t->text[t->length++] = ',';
    t->text[t->length++] = ' ';
  }
  std::memcpy(t->text + t->length, piece, pieceLength);
  t->length += pieceLength;
  t->text[t->length] = 0;
  return separator + pieceLength;
}

// For zero-terminated strings only. Text straight from the EXIF block may lack the zero and goes
// to appendPiece with its length instead.
size_t appendValueText(ValueText* t, const char* piece, bool withSeparator) {
  return piece ? appendPiece(t, piece, std::strlen(piece), withSeparator) : 0;
}

namespace {
// Keeps the buffer for the text that replaces the old one; the buffer is null if nothing was
// appended yet.
void clearValueText(ValueText* t) {
  t->length = 0;
  if (t->text) t->text[0] = 0;
}


// Decimal digits of an unsigned number into out (no terminator); returns the length.
size_t unsignedText(uint32_t value, char* out) {
  // Ten digits hold the largest value, 4294967295. They come out lowest first and are reversed at
  // the end; the do loop runs at least once, so 0 gives "0".
  char digits[10];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}
size_t signedText(int32_t value, char* out) {
  if (value >= 0) return unsignedText(static_cast<uint32_t>(value), out);
  out[0] = '-';
  // Negating in unsigned arithmetic makes INT32_MIN come out as 2147483648, where negating the
  // signed value would overflow.
  return 1 + unsignedText(0u - static_cast<uint32_t>(value), out + 1);
}
// "%.2x" of a byte.
size_t hexText(uint8_t value, char* out) {
  static const char Hex[] = "0123456789abcdef";
  out[0] = Hex[value >> 4];
  out[1] = Hex[value & 15];
  return 2;
}

// Truncation toward zero, held inside the 32-bit range (huge rationals do not overflow).
int32_t truncateToInt(double d) {
  // Only NaN differs from itself. It needs its own answer because it passes both range tests below
  // and its conversion to int is undefined.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

struct Meaning {
  int32_t value;
  const char* text;
};
// Ends each table with a null text. The end is recognised by that text and not by the value 0,
// which several tables use as a real key.
#define MEANINGS(name, ...) const Meaning name[] = {__VA_ARGS__, {0, nullptr}}

MEANINGS(ExposurePrograms, {1, "Manual"}, {2, "Normal program"}, {3, "Aperture priority"},
         {4, "Shutter priority"}, {5, "Creative program"}, {6, "Action program"},
         {7, "Portrait mode"}, {8, "Landscape mode"});
MEANINGS(MeteringModes, {1, "Average"}, {2, "CenterWeightedAverage"}, {3, "Spot"},
         {4, "MultiSpot"}, {5, "Pattern"}, {6, "Partial"});
// The space after \x96 also ends the escape; digits directly behind it would be read as part of
// the hex number.
MEANINGS(LightSources, {1, "Daylight"}, {2, "Fluorescent"}, {3, "Tungsten (incandescent light)"},
         {4, "Flash"}, {9, "Fine weather"}, {10, "Cloudy weather"}, {11, "Shade"},
         {12, "Daylight fluorescent (D 5700 \x96 7100K)"},
         {13, "Day white fluorescent (N 4600 \x96 5400K)"},
         {14, "Cool white fluorescent (W 3900 \x96 4500K)"},
         {15, "White fluorescent (WW 3200 \x96 3700K)"}, {17, "Standard light A"},
         {18, "Standard light B"}, {19, "Standard light C"}, {20, "D55"}, {21, "D65"},
         {22, "D75"}, {23, "D50"}, {24, "ISO studio tungsten"}, {255, "other light source"});
MEANINGS(FlashModes, {0, "Flash did not fire"}, {1, "Flash fired"},
         {5, "Strobe return light not detected"}, {7, "Strobe return light detected"},
         {9, "Flash fired, compulsory flash mode"},
         {13, "Flash fired, compulsory flash mode, return light not detected"},
         {15, "Flash fired, compulsory flash mode, return light detected"},
         {16, "Flash did not fire, compulsory flash mode"}, {24, "Flash did not fire, auto mode"},
         {25, "Flash fired, auto mode"}, {29, "Flash fired, auto mode, return light not detected"},
         {31, "Flash fired, auto mode, return light detected"}, {32, "No flash function"},
         {65, "Flash fired, red-eye reduction mode"},
         {69, "Flash fired, red-eye reduction mode, return light not detected"},
         {71, "Flash fired, red-eye reduction mode, return light detected"},
         {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
         {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
         {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
         {89, "Flash fired, auto mode, red-eye reduction mode"},
         {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
         {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"});
MEANINGS(SensingMethods, {2, "One-chip color area sensor"}, {3, "Two-chip color area sensor"},
         {4, "Three-chip color area sensor"}, {5, "Color sequential area sensor"},
         {7, "Trilinear sensor"}, {8, "Color sequential linear sensor"});
MEANINGS(SceneCaptureTypes, {0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"});
MEANINGS(GainControls, {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"},
         {4, "High gain down"});
MEANINGS(SubjectDistanceRanges, {0, "Unknown"}, {1, "Macro"}, {2, "Close view"}, {3, "Distant view"});
MEANINGS(ResolutionUnits, {2, "inches"}, {3, "cm"});
MEANINGS(YCbCrPositions, {1, "centered"}, {2, "co-sitted"});
MEANINGS(ColorSpaces, {1, "sRGB"}, {0xFFFF, "Uncalibrated"});
MEANINGS(SceneTypes, {1, "A directly photographed image"});
MEANINGS(ExposureModes, {0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"});
MEANINGS(WhiteBalances, {0, "Auto white balance"}, {1, "Manual white balance"});
MEANINGS(ContrastLevels, {0, "Normal"}, {1, "Soft"}, {2, "Hard"});
MEANINGS(SaturationLevels, {0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"});
MEANINGS(AltitudeReferences, {0, "Above sea"}, {1, "Below sea"});

// The key is compared with the value's text, not its number, so the measure modes use the
// characters '2' and '3'.
struct LetterCode {
  char letter;
  const char* text;
};
const LetterCode LatitudeRefs[] = {{'N', "North"}, {'S', "South"}, {0, nullptr}};
const LetterCode LongitudeRefs[] = {{'E', "East"}, {'W', "West"}, {0, nullptr}};
const LetterCode GpsStatuses[] = {{'A', "Measurement in progress"}, {'V', "Measurement Interoperability"}, {0, nullptr}};
const LetterCode MeasureModes[] = {{'2', "2-dimensional measurement"}, {'3', "3-dimensional measurement"}, {0, nullptr}};
const LetterCode DirectionRefs[] = {{'T', "True direction"}, {'M', "Magnetic direction"}, {0, nullptr}};

enum Composite { NoComposite, DegreesMinutesSeconds, HoursMinutesSeconds, GpsVersion };

// The rule of one tag, by name id.
struct TagRule {
  const Meaning* meanings;  // v -> meaning
  bool replaces;            // a matched meaning replaces the value text
  const LetterCode* letters;  // text -> meaning, replacing it
  // Added directly after each component without a space, so 50 becomes "50mm".
  const char* suffix;
  Composite composite;
};

// An id without a case gets an empty rule, and its value is shown as plain text.
TagRule ruleOf(uint8_t nameId) {
  TagRule r{nullptr, false, nullptr, nullptr, NoComposite};
  switch (nameId) {
    case 15: r.meanings = ResolutionUnits; break;
    case 22: r.meanings = YCbCrPositions; break;
    case 24: case 35: r.suffix = "s"; break;
    case 26: r.meanings = ExposurePrograms; break;
    case 40: case 84: r.suffix = "m"; break;
    case 41: r.meanings = MeteringModes; break;
    case 42: r.meanings = LightSources; break;
    case 43: r.meanings = FlashModes; break;
    case 44: r.suffix = "mm"; break;
    case 49: r.meanings = ColorSpaces; break;
    case 60: r.meanings = SensingMethods; break;
    case 62: r.meanings = SceneTypes; break;
    case 65: r.meanings = ExposureModes; break;
    case 66: r.meanings = WhiteBalances; break;
    case 68: r.meanings = SceneCaptureTypes; break;
    case 69: r.meanings = GainControls; break;
    case 70: case 72: r.meanings = ContrastLevels; break;
    case 71: r.meanings = SaturationLevels; break;
    case 74: r.meanings = SubjectDistanceRanges; break;
    case 78: r.composite = GpsVersion; break;
    case 79: case 97: r.letters = LatitudeRefs; break;
    case 80: case 82: case 98: case 100: r.composite = DegreesMinutesSeconds; break;
    case 81: case 99: r.letters = LongitudeRefs; break;
    // The one rule that replaces the number: 0 shows as "Above sea", while an exposure program of
    // 2 shows as "2 - Normal program".
    case 83: r.meanings = AltitudeReferences; r.replaces = true; break;
    case 85: r.composite = HoursMinutesSeconds; break;
    case 87: r.letters = GpsStatuses; break;
    case 88: r.letters = MeasureModes; break;
    case 92: case 94: case 101: r.letters = DirectionRefs; break;
    default: break;
  }
  return r;
}

// Returns null for a value the table does not list, which leaves the bare number in the text.
const char* findMeaning(const Meaning* meanings, int32_t v) {
  for (; meanings->text; ++meanings)
    if (meanings->value == v) return meanings->text;
  return nullptr;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

const char* findLetter(const LetterCode* letters, const ValueText& t) {
  // Only a text of exactly one character is a code; anything longer stays as it is. Lower case is
  // accepted, so "n" also gives "North".
  if (t.length != 1) return nullptr;
  for (; letters->text; ++letters)
    if (upperAscii(t.text[0]) == letters->letter) return letters->text;
  return nullptr;
}

// The numeric components collected for the composites; only the first four are ever used.
struct ValueArray {
  double values[4];
  int count;
};

// The count goes on past the four stored values, so the test for the needed number of components
// is true for a single component, not for all later ones.
void storeValue(ValueArray* a, double value) {
  if (a->count < 4) a->values[a->count] = value;
  ++a->count;
}

// Rebuilds the text of a composite from the stored values.
void rebuildComposite(Composite c, const ValueArray& a, ValueText* t) {
  char piece[96];
  // Drops the comma-separated list built so far; the composite is written from the stored numbers
  // in its place.
  clearValueText(t);
  if (c == DegreesMinutesSeconds) {
    std::snprintf(piece, sizeof piece, "%d\xB0 %.2d' %.8g\"", truncateToInt(a.values[0]),
                  truncateToInt(a.values[1]), a.values[2]);
  } else if (c == HoursMinutesSeconds) {
    // Only the minutes are padded: 14, 5 and 7 give "14:05:7".
    std::snprintf(piece, sizeof piece, "%d:%.2d:%.8g", truncateToInt(a.values[0]),
                  truncateToInt(a.values[1]), a.values[2]);
  } else {
    std::snprintf(piece, sizeof piece, "%d.%d.%d.%d", truncateToInt(a.values[0]),
                  truncateToInt(a.values[1]), truncateToInt(a.values[2]), truncateToInt(a.values[3]));
  }
  appendValueText(t, piece, false);
}
}  // namespace

bool formatExifEntry(JpegFile* file, uint32_t, uint8_t nameId, const ExifBlock& block,
                     const ExifEntry& entry, uint64_t* valueBudget) {
  // Each component is turned into text and appended, and the tag's rule is then applied to the
  // text so far; one row is added after the last. An entry whose data give no row still returns
  // true, and false means that addPropertyRow failed.
  const unsigned typeSize = exifTypeSize(entry.type);
  // Multiplied in 64 bits, so a huge count cannot wrap round to a small size and pass the checks
  // below.
  const uint64_t size = static_cast<uint64_t>(typeSize) * entry.count;
  const uint8_t* bytes = entry.value;
  // TIFF keeps values of up to four bytes in the entry itself; for larger ones the field holds an
  // offset into the block. Two shorts fit, three take 6 bytes and lie elsewhere.
  if (size > 4) {
    // The value must lie inside the block; values past its end (or sizes beyond 32 bits) give no row.
    uint32_t offset = tiffRead32(entry.value, block.byteOrder);
    // Subtracting after the first test avoids a sum that could wrap. In a block of 100 bytes,
    // offset 90 leaves 10, so a size of 20 is refused.
    if (offset > block.size || size > block.size - offset) return true;
    // The budget limits the total size of values read through offsets; a null pointer means no
    // limit. A value that exceeds what is left is skipped without being charged, so smaller ones
    // later can still fit.
    if (valueBudget) {
      if (size > *valueBudget) return true;
      *valueBudget -= size;
    }
    bytes = block.data + offset;
  }
  // Types without a size are one component with no text: only a meaning of 0 can show.
  uint32_t count = entry.count;
  // An ASCII value is one text however many bytes it has, so the loop must run once and not once
  // per byte.
  if (entry.type == ExifTypeAscii || typeSize == 0) count = 1;

  const TagRule rule = ruleOf(nameId);
  ValueText t{nullptr, 0, 0};
  ValueArray stored{{0, 0, 0, 0}, 0};
  int32_t v = 0;
  char piece[48];
  bool justStored = false;
  const TiffByteOrder order = block.byteOrder;
  for (uint32_t i = 0; i < count; ++i) {
    size_t pieceLength = 0;
    const int storedBefore = stored.count;
    // A type without a size is sent to the default case, so none of its bytes are read and v stays
    // 0.
    switch (typeSize == 0 ? 0 : entry.type) {
      case ExifTypeByte:
        v = bytes[i];
        pieceLength = unsignedText(bytes[i], piece);
        storeValue(&stored, v);
        break;
      case ExifTypeAscii: {
        // The text ends at the first zero byte, or at the value's size when there is none, so an
        // unterminated string is not read past its end.
        const void* zero = std::memchr(bytes, 0, static_cast<size_t>(size));
        size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes)
                             : static_cast<size_t>(size);
        // Appended here because the text can be longer than piece; pieceLength stays 0, so the
        // common append after the switch adds nothing.
        appendPiece(&t, reinterpret_cast<const char*>(bytes), length, true);
        break;
      }
      case ExifTypeShort:  // unsigned 0-65535: an ISO of 40000 is 40000
        v = tiffRead16(bytes + 2 * i, order);
        pieceLength = unsignedText(static_cast<uint32_t>(v), piece);
        storeValue(&stored, v);
        break;
      case ExifTypeLong:
      case ExifTypeSLong: {
        uint32_t raw = tiffRead32(bytes + 4 * i, order);
        // v keeps the raw bits for the meaning lookup, while the text and the stored number follow
        // the type: 0xFFFFFFFF shows as 4294967295 for a LONG and as -1 for an SLONG.
        v = static_cast<int32_t>(raw);
        pieceLength = entry.type == ExifTypeLong ? unsignedText(raw, piece) : signedText(v, piece);
        storeValue(&stored, entry.type == ExifTypeLong ? double(raw) : double(v));
        break;
      }
      case ExifTypeRational:
      case ExifTypeSRational: {
        uint32_t num = tiffRead32(bytes + 8 * i, order);
        uint32_t den = tiffRead32(bytes + 8 * i + 4, order);
        double d = 0;
        // A zero denominator leaves d at 0, so the text reads "0" and not an infinity or NaN.
        if (den != 0) {
          // Both halves of a signed rational are reinterpreted before the division: 0xFFFFFFFF
          // over 3 is -1/3 and shows as -0.33333333.
          d = entry.type == ExifTypeRational
                  ? double(num) / double(den)
                  : double(static_cast<int32_t>(num)) / double(static_cast<int32_t>(den));
        }
        v = truncateToInt(d);
        int n = std::snprintf(piece, sizeof piece, "%.8g", d);
        pieceLength = n > 0 ? static_cast<size_t>(n) : 0;
        // Rounded to single precision, so the seconds of a composite carry about seven significant
        // digits, whereas the plain text above is made from the double.
        storeValue(&stored, static_cast<double>(static_cast<float>(d)));
        break;
      }
      case ExifTypeUndefined:
        // Shown as hex and not stored as a number, so a composite tag of this type keeps its list
        // of bytes.
        v = bytes[i];
        pieceLength = hexText(bytes[i], piece);
        break;
      default:
        break;
    }
    appendPiece(&t, piece, pieceLength, true);
    justStored = stored.count > storedBefore;

    // The tag's rule: at most one of meaning, suffix or composite.
    const char* meaning = nullptr;
    if (rule.meanings) {
      // Looks up the current component alone, so each one is followed by its own meaning: contrast
      // values 0 and 1 give "0 - Normal, 1 - Soft".
      meaning = findMeaning(rule.meanings, v);
      if (meaning && rule.replaces) clearValueText(&t);
    } else if (rule.letters) {
      meaning = findLetter(rule.letters, t);
      if (meaning) clearValueText(&t);
    } else if (rule.suffix) {
      if (t.length > 0) appendValueText(&t, rule.suffix, false);  // no bare unit for a value without text
    } else if (rule.composite != NoComposite) {
      int need = rule.composite == GpsVersion ? 4 : 3;
      if (justStored && stored.count == need) rebuildComposite(rule.composite, stored, &t);
    }
    if (meaning) {
      // The text is empty here when a rule has just cleared it, and the meaning then stands alone
      // without a dash.
      if (t.length > 0) appendValueText(&t, " - ", false);
      appendValueText(&t, meaning, false);
    }
  }

  // The buffer is freed here only when no row was added. A text can be empty and still have a
  // buffer, so the free covers that case too, and it accepts null.
  if (t.length == 0 || !addPropertyRow(file, RowListExif, nameId, nullptr, t.text)) {
    std::free(t.text);
    return t.length == 0;
  }
  return true;
}
