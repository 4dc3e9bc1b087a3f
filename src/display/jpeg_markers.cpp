// Marker segments of the preview decoder (T.81 B.1-B.2, JFIF APP0, Adobe APP14): frame,
// Huffman and quantization tables, restart interval, scan headers. Every length is checked
// against the segment and the segment against the data before a byte of it is used.
#include <cstring>

#include "display/jpeg_decoder_internal.h"

namespace jpegdec {

namespace {

// Bounded reader over one segment's payload with a sticky ok flag.
struct SegmentReader {
  const uint8_t* p;
  size_t left;
  // Once a read runs short this stays false and further missing bytes read as 0, so a caller may
  // read several fields and test it once.
  bool ok = true;
  int byte() {
    if (left < 1) { ok = false; return 0; }
    --left;
    return *p++;
  }
  // Big-endian: bytes 0x01, 0x2C give 300. The high byte needs its own statement, since C++ does
  // not fix the order in which two calls within one expression run.
  int word() {
    int hi = byte();
    return (hi << 8) | byte();
  }
};

// The sum is taken in 64 bits so it cannot overflow an int; 17 by 8 gives 3.
int divideRoundingUp(int a, int b) { return (int)(((long long)a + b - 1) / b); }

// Fields are stored as they are read, so a refused header leaves the frame half filled with
// frameSeen still false.
bool readFrameHeader(Frame* f, SegmentReader& in, bool progressive) {
  if (f->frameSeen) return false;  // one frame per file
  int precision = in.byte();
  f->height = in.word();
  f->width = in.word();
  f->componentCount = in.byte();
  if (!in.ok || precision != 8 || f->height <= 0 || f->width <= 0) return false;
  int n = f->componentCount;
  if (n != 1 && n != 3 && n != 4) return false;
  // The exact length means the three reads per component below cannot run short, so ok is not
  // tested again.
  if (in.left != (size_t)(3 * n)) return false;
  f->hMax = f->vMax = 1;
  for (int i = 0; i < n; ++i) {
    Component& c = f->comp[i];
    c.id = in.byte();
    int hv = in.byte();
    c.h = hv >> 4;
    c.v = hv & 15;
    c.quantIndex = in.byte();
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantIndex > 3) return false;
    // Scan headers name components by id, so a repeated id would make that lookup ambiguous.
    for (int j = 0; j < i; ++j)
      if (f->comp[j].id == c.id) return false;
  }
  // Must come before the maxima are taken: a lone 2x2 component would otherwise get 16x16 MCUs
  // instead of single blocks.
  if (n == 1) f->comp[0].h = f->comp[0].v = 1;  // a lone component is never subsampled
  for (int i = 0; i < n; ++i) {
    if (f->comp[i].h > f->hMax) f->hMax = f->comp[i].h;
    if (f->comp[i].v > f->vMax) f->vMax = f->comp[i].v;
  }
  // The block counts include the padding that completes the last MCU; the data counts cover only
  // the picture. Width 35 with hMax 2 gives 3 MCUs: a component with h = 2 has 6 blocks across, 5
  // with data, and one with h = 1 has 3 and 3.
  f->mcusX = divideRoundingUp(f->width, 8 * f->hMax);
  f->mcusY = divideRoundingUp(f->height, 8 * f->vMax);
  for (int i = 0; i < n; ++i) {
    Component& c = f->comp[i];
    c.blocksW = f->mcusX * c.h;
    c.blocksH = f->mcusY * c.v;
    c.dataBlocksW = divideRoundingUp(divideRoundingUp(f->width * c.h, f->hMax), 8);
    c.dataBlocksH = divideRoundingUp(divideRoundingUp(f->height * c.v, f->vMax), 8);
  }
  f->progressive = progressive;
  f->frameSeen = true;
  return true;
}

bool readHuffmanTables(Frame* f, SegmentReader& in) {
  while (in.left > 0) {
    int classAndId = in.byte();
    int tableClass = classAndId >> 4, id = classAndId & 15;
    if (tableClass > 1 || id > 3) return false;
    uint8_t counts[16];
    int total = 0;
    for (int i = 0; i < 16; ++i) {
      counts[i] = (uint8_t)in.byte();
      total += counts[i];
    }
    // Sixteen counts could add up to 4080. The symbols are handed on as a bare pointer, so their
    // presence must be established here.
    if (!in.ok || total > 256 || in.left < (size_t)total) return false;
    HuffmanTable* t = tableClass ? &f->acTables[id] : &f->dcTables[id];
    if (!buildHuffmanTable(t, counts, in.p, total, tableClass == 1)) return false;
    in.p += total;
    in.left -= total;
  }
  return in.ok;
}

bool readQuantTables(Frame* f, SegmentReader& in) {
  while (in.left > 0) {
    int precisionAndId = in.byte();
    int precision = precisionAndId >> 4, id = precisionAndId & 15;
    if (precision > 1 || id > 3) return false;
    // Values arrive in zigzag order, one or two bytes each, and NaturalOrder[k] gives the place of
    // the k-th.
    for (int k = 0; k < 64; ++k) f->quant[id][NaturalOrder[k]] = (uint16_t)(precision ? in.word() : in.byte());
    if (!in.ok) return false;
    f->quantDefined[id] = true;
  }
  return in.ok;
}

bool readScanHeader(Frame* f, SegmentReader& in) {
  if (!f->frameSeen) return false;
  int n = in.byte();
  // Two bytes per component and three for the band and bit positions: 9 bytes remain when n is 3.
  if (!in.ok || n < 1 || n > f->componentCount || in.left != (size_t)(2 * n + 3)) return false;
  int blocksInMcu = 0;
  for (int i = 0; i < n; ++i) {
    int id = in.byte(), tables = in.byte();
    int index = -1;
    for (int j = 0; j < f->componentCount; ++j)
      if (f->comp[j].id == id) index = j;
    if (index < 0) return false;
    for (int j = 0; j < i; ++j)
      if (f->scanComp[j] == index) return false;
    f->scanComp[i] = index;
    Component& c = f->comp[index];
    c.dcTable = tables >> 4;
    c.acTable = tables & 15;
    if (c.dcTable > 3 || c.acTable > 3) return false;
    blocksInMcu += c.h * c.v;
  }
  f->scanCount = n;
  f->ss = in.byte();
  f->se = in.byte();
  int a = in.byte();
  f->ah = a >> 4;
  f->al = a & 15;
  if (!in.ok) return false;
  // The limit concerns interleaved scans only; sampling 2x2, 1x1, 1x1 makes 6 blocks.
  if (n > 1 && blocksInMcu > McuMaxBlocks) return false;
  if (f->progressive) {
    if (f->ss > f->se || f->se > 63 || f->ah > 13 || f->al > 13) return false;
    if (f->ss == 0 && f->se != 0) return false;  // DC and AC never share a scan
    if (f->ss > 0 && n != 1) return false;       // AC scans hold one component
  } else {
    // A sequential scan covers the whole band whatever its header says, so the checks below ask
    // for both a DC and an AC table.
    f->ss = 0;
    f->se = 63;
    f->ah = f->al = 0;
  }
  for (int i = 0; i < n; ++i) {
    Component& c = f->comp[f->scanComp[i]];
    // A DC refinement scan (ah above 0) carries plain bits and needs no Huffman table.
    bool needDc = f->ss == 0 && f->ah == 0;
    bool needAc = f->se > 0;
    if (needDc && !f->dcTables[c.dcTable].defined) return false;
    if (needAc && !f->acTables[c.acTable].defined) return false;
    // The table is copied at the component's first scan, so a later segment that redefines the
    // same slot does not change a component already under way.
    if (!c.quantLatched) {
      if (!f->quantDefined[c.quantIndex]) return false;
      std::memcpy(c.quant, f->quant[c.quantIndex], sizeof c.quant);
      c.quantLatched = true;
    }
  }
  return true;
}

void readApplicationSegment(Frame* f, int marker, const uint8_t* p, size_t len) {
  if (marker == 0xE0 && len >= 5 && std::memcmp(p, "JFIF\0", 5) == 0) f->jfif = true;
  // The transform byte follows the 5-byte name, a 2-byte version and two 2-byte flag words, hence
  // offset 11 and at least 12 bytes.
  if (marker == 0xEE && len >= 12 && std::memcmp(p, "Adobe", 5) == 0) {
    f->adobe = true;
    f->adobeTransform = p[11];
  }
}

}  // namespace

// Stops on the 0xFF itself, where readSegmentsToScan can resume. Stuffed zeros, fill bytes and
// restart markers are passed over; with no marker left, pos becomes size and the next call there
// returns -1.
void skipToMarker(Frame* f) {
  while (f->pos + 1 < f->size) {
    if (f->data[f->pos] == 0xFF && f->data[f->pos + 1] != 0x00 && f->data[f->pos + 1] != 0xFF &&
        !(f->data[f->pos + 1] >= 0xD0 && f->data[f->pos + 1] <= 0xD7))
      return;
    ++f->pos;
  }
  f->pos = f->size;
}

// Returns 1 after a scan header with pos on the first byte of entropy-coded data, 0 at EOI, and -1
// on bad or exhausted input. Tables and settings persist in the frame between calls.
int readSegmentsToScan(Frame* f) {
  if (f->pos == 0) {
    if (f->size < 4 || f->data[0] != 0xFF || f->data[1] != 0xD8) return -1;
    f->pos = 2;
  }
  for (;;) {
    // Find the marker: stray bytes before it are passed over, fill bytes 0xFF collapse.
    while (f->pos < f->size && f->data[f->pos] != 0xFF) ++f->pos;
    while (f->pos < f->size && f->data[f->pos] == 0xFF) ++f->pos;
    if (f->pos >= f->size) return -1;  // the data ends without EOI
    int marker = f->data[f->pos++];
    if (marker == 0xD9) return 0;
    // These codes carry no length field, so they must be dropped before one is read.
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (f->size - f->pos < 2) return -1;
    size_t length = ((size_t)f->data[f->pos] << 8) | f->data[f->pos + 1];
    // The length counts its own two bytes: 67 leaves a payload of 65, one 8-bit quantization
    // table.
    if (length < 2 || length > f->size - f->pos) return -1;
    SegmentReader in{f->data + f->pos + 2, length - 2};
    // Moved on before parsing, so a segment that is ignored or only partly read is still stepped
    // over whole.
    f->pos += length;
    switch (marker) {
      case 0xC0:
      case 0xC1:
        if (!readFrameHeader(f, in, false)) return -1;
        break;
      case 0xC2:
        if (!readFrameHeader(f, in, true)) return -1;
        break;
      case 0xC3: case 0xC5: case 0xC6: case 0xC7:  // lossless and hierarchical
      case 0xC9: case 0xCA: case 0xCB:             // arithmetic coding
      case 0xCD: case 0xCE: case 0xCF:
        return -1;
      case 0xC4:
        if (!readHuffmanTables(f, in)) return -1;
        break;
      case 0xDB:
        if (!readQuantTables(f, in)) return -1;
        break;
      case 0xDD:
        if (in.left != 2) return -1;
        f->restartInterval = in.word();
        break;
      case 0xDA:
        if (!readScanHeader(f, in)) return -1;
        return 1;
      default:
        if (marker >= 0xE0 && marker <= 0xEF) readApplicationSegment(f, marker, in.p, in.left);
        break;
    }
  }
}

// The Adobe marker outranks JFIF, and component ids count only when both are absent. With three
// components any nonzero transform means YCbCr; with four, only 2 means Ycck.
ColorModel colorModelOf(const Frame& f) {
  if (f.componentCount == 1) return ColorModel::Grey;
  if (f.componentCount == 4) return (f.adobe && f.adobeTransform == 2) ? ColorModel::Ycck : ColorModel::Cmyk;
  if (f.adobe) return f.adobeTransform == 0 ? ColorModel::Rgb : ColorModel::YCbCr;
  if (f.jfif) return ColorModel::YCbCr;
  if (f.comp[0].id == 'R' && f.comp[1].id == 'G' && f.comp[2].id == 'B') return ColorModel::Rgb;
  return ColorModel::YCbCr;
}

}  // namespace jpegdec
