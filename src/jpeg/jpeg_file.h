// The in-memory model of one JPEG file: what the marker-segment reader found (frame, JFIF header,
// comment, quantization and Huffman tables, where each segment lies), transform state, metadata rows.
#pragma once
#include <cstdint>
#include <cstdio>

#include "jpeg/huffman_table.h"
#include "jpeg/jpeg_error.h"
#include "jpeg/jpeg_stream.h"

// Process-wide character-set class stored into every JpegFile before it reads (CodePageClass).
enum : int32_t {
  CodePageCentralEurope = 2,  // Windows-1250
  CodePageWestern = 3,        // any other code page (Windows-1252)
};

// One metadata row. A null name means the label is the localized text 1000 + nameId.
struct PropertyRow {
  uint8_t nameId;  // EXIF/GPS tag name id (0-108); 0 for rows with their own name
  char* name;      // heap text or null, owned by the JpegFile
  char* value;     // heap text, never null, owned by the JpegFile
};

struct FrameComponent {
  int32_t id;          // Ci
  int32_t v;           // Vi, low nibble of the sampling byte
  int32_t h;           // Hi, high nibble of the sampling byte
  int32_t quantTable;  // Tqi
};

struct QuantTable {
  uint8_t defined;      // nonzero once read
  int32_t position;     // file offset of the table's Pq/Tq byte
  int32_t pqTq;         // that byte as read (Pq >= 1 means 16-bit values)
  int32_t count;        // always 64
  uint16_t values[64];  // natural (row-major) order: value (r, c) at values[8*r + c]
};

// Where the last segment of each marker code lies.
struct MarkerIndex {
  int32_t offsets[256];  // file offset of the 0xFF byte of the last segment with code m
  int32_t lengths[256];  // its length field as read (for SOS the header length, not the scan's)
};

// The first eight DHT segments in file order and the table slots each one filled.
struct DhtIndex {
  int32_t offsets[8];   // file offset of the 0xFF byte of the n-th DHT segment
  int32_t lengths[8];   // its length field
  int8_t slots[8][8];   // HuffmanTable slots filled by the n-th segment in segment order; -1 none
};

// Progress of the transform: (user value, stage 0 decoding or 1 encoding, percent); false cancels.
typedef bool (*JpegProgressCallback)(uintptr_t user, int stage, int percent);

enum : int {
  FrameComponentSlots = 4,
  QuantTableSlots = 4,
  DhtIndexSlots = 8,
  RowListExif = 0,
  RowListXmp = 1,
};

struct JpegFile {
  // Metadata rows: list 0 EXIF, list 1 XMP; appended by the parsers, kept across resets.
  PropertyRow* rows[2];   // null while empty
  int32_t rowCount[2];
  JpegError error;        // JpegErrorNone or the code of the last failure (jpeg_error.h)
  // Frame header (SOF0).
  uint8_t hasFrame;       // nonzero once an SOF0 segment was read
  int32_t width;          // X
  int32_t height;         // Y
  int32_t componentCount; // Nf (may exceed 4 when the file was read without requireBaseline)
  int32_t planeCount;     // Nf as well ("Number of planes")
  int32_t mcuColumns;     // (width - 1) / (8 * maxH) + 1; 0 when maxH is 0
  int32_t mcuRows;        // (height - 1) / (8 * maxV) + 1; 0 when maxV is 0
  int32_t precision;      // P
  int32_t maxV;           // largest Vi
  int32_t maxH;           // largest Hi
  FrameComponent components[FrameComponentSlots];  // the first four components in SOF0 order
  char* comment;          // text of the last COM segment, or null
  // JFIF header (APP0).
  uint8_t hasJfif;
  int32_t densityUnits;   // 0 none, 1 dots per inch, 2 dots per cm
  int32_t xDensity;
  int32_t yDensity;
  int32_t thumbWidth;
  int32_t thumbHeight;
  char jfifVersion[8];    // "%d.%d" of major, minor
  // Tables.
  HuffmanTable huffman[HuffmanSlotCount];  // read only with readHuffman
  int32_t DcPredictors[4];                 // scan decoder state
  QuantTable quant[QuantTableSlots];       // table Tq in slot Tq
  // Transform: set by the caller, kept by reset.
  JpegProgressCallback ProgressCallback;   // null after construction
  uintptr_t progressUser;                  // handed to ProgressCallback
  // Set by the caller before reading, kept by reset.
  int32_t codePage;                        // CodePageClass (2 or 3); 0 after construction
  uint8_t utf8Rows;                        // nonzero: EXIF and XMP rows keep the file's UTF-8 (see loadJpegFile)
  // Segment index.
  MarkerIndex markerIndex;
  DhtIndex dhtIndex;
  int32_t dhtCount;                        // DHT segments indexed (never more than 8)
  int32_t restartInterval;                 // Ri of the last DRI; -1 when none
};

// A fresh record on the heap (every field cleared, DhtIndex slots -1, restartInterval -1); null
// when memory is short. destroyJpegFile releases rows, tables and comment, then the record.
JpegFile* createJpegFile();
void destroyJpegFile(JpegFile* file);
// The same for a record the caller holds (construct / destroy without the heap record itself).
void initJpegFile(JpegFile* file);
void releaseJpegFile(JpegFile* file);

// Clears everything a read fills; keeps the row lists, codePage, utf8Rows, ProgressCallback, progressUser.
bool resetJpegFile(JpegFile* file);

// Opens path for binary reading and checks SOI. Null with JpegErrorOpenImage (cannot open; also a
// folder, a pipe or a device, refused without being opened) or JpegErrorHeader (no SOI, the
// stream is closed). On success the stream stands at the byte after SOI; closeStream ends it.
JpegStream* openJpegFile(JpegFile* file, const char* path);
// The length of the stream's file; the position is unchanged.
int64_t fileLength(JpegStream* stream);
// Positions source at offset and copies count bytes to destination's current position in chunks
// of at most 4096 bytes; ends early when the source ends. Always true.
bool copyFileRange(JpegFile* file, FILE* destination, JpegStream* source, int64_t offset, int64_t count);

// One step of the marker-segment walk that the file model and the EXIF block operations share.
// The header of one segment as readSegmentHeader found it.
struct SegmentHeader {
  int64_t markerPosition;  // file offset of the 0xFF that begins it
  int marker;              // the marker code; -1 when the file ends before it
  int length;              // the length field; -1 when the file ends inside it
  int64_t start;           // file offset of the byte after the length field
};
typedef int SegmentStep;
enum : SegmentStep {
  SegmentFound,       // a segment with a length of 2 or more; the stream stands at `start`
  SegmentEndOfImage,  // EOI (its length field read as though it had one)
  SegmentEndOfFile,   // the file ends before a marker, inside its code or inside its length field
  SegmentBroken,      // no 0xFF where a marker must begin, or a length below 2: JpegErrorMarker set
};
// Reads the marker and the length field at the stream's position into *header (the fields it
// reached; marker -1 and length -1 for the rest).
SegmentStep readSegmentHeader(JpegFile* file, JpegStream* stream, SegmentHeader* header);
// After an SOS header at `start`: passes over the scan header and the entropy-coded data behind
// it and leaves the stream at the 0xFF of the marker that ends the scan. That position, or -1
// when the file ends inside the scan.
int64_t passScan(JpegStream* stream);

// A parser of one kind of APP1 segment, handed to the walk by its caller: the file model knows
// the metadata parsers only through this (the EXIF parser and the XMP reader are rooms above it;
// metadata/load_jpeg_file.h puts them together). The walk compares the first signatureLength
// bytes of an APP1 payload with `signature` and on a match calls parse with the stream just
// after them and remaining = the payload's bytes after the signature; parse leaves its failures
// in the record's error code, and the walk goes on at the segment's end.
struct App1Parser {
  const char* signature;
  int32_t signatureLength;
  bool (*parse)(JpegFile* file, JpegStream* stream, int32_t remaining);
};
enum : int { App1ParserSlots = 2 };
// The APP1 parsers of one walk, each tried in slot order on every APP1 segment; null slots are
// passed over.
struct SegmentParsers {
  const App1Parser* app1[App1ParserSlots];
};

// Walks the marker segments of a stream positioned after SOI and fills the record (see
// segment_reader.cpp), handing each APP1 segment to `parsers` (null: no metadata is read). False
// with the error code set on a failure; metadata parse errors leave their code but do not stop
// the walk.
bool readJpegSegments(JpegFile* file, JpegStream* stream, const SegmentParsers* parsers, bool readHuffman,
                      bool requireBaseline);

// Appends {nameId, name, value} to row list `list` (0 or 1); the row takes over both heap texts
// (allocated with malloc). False and nothing added when value is null or the list cannot grow
// (the texts then stay the caller's).
bool addPropertyRow(JpegFile* file, int list, uint8_t nameId, char* name, char* value);

