// The metadata rewrite: finds the EXIF and XMP APP1 segments with the file model's walk, hands
// their contents to the caller's changes and writes the file with the two segments replaced.
#include "metadata/metadata_rewrite.h"

#include <cstring>
#include <vector>

#include "exif/exif_transfer.h"
#include "xmp/xmp_reader.h"

namespace {
const char ExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

// One APP1 segment found: where its payload after the signature lies; length -1 when absent.
struct Found {
  int64_t offset = 0, length = -1;
  const char* signature = nullptr;
  size_t signatureLength = 0;
};

// Walks to the first EXIF and the first XMP segment (over every scan, as findExifSegment).
bool findSegments(JpegFile* file, JpegStream* s, Found* exif, Found* xmp) {
  for (;;) {
    SegmentHeader header;
    const SegmentStep step = readSegmentHeader(file, s, &header);
    if (step == SegmentBroken) return false;
    if (step != SegmentFound) return true;
    if (header.marker == 0xDA) {
      if (passScan(s) < 0) return true;
      continue;
    }
    for (Found* f : {exif, xmp}) {
      const size_t n = f->signatureLength;
      if (header.marker != 0xE1 || f->length >= 0 || header.length < int(n) + 2) continue;
      size_t available = 0;
      const unsigned char* id = streamView(s, n, &available);
      if (available == n && std::memcmp(id, f->signature, n) == 0) {
        f->offset = header.start + int64_t(n);
        f->length = header.length - 2 - int64_t(n);
      }
    }
    streamSeek(s, header.start + header.length - 2);
  }
}

bool readPayload(JpegFile* file, JpegStream* s, const Found& f, std::vector<uint8_t>* bytes) {
  bytes->assign(size_t(f.length), 0);
  streamSeek(s, f.offset);
  if (streamRead(s, bytes->data(), bytes->size()) == bytes->size()) return true;
  file->error = JpegErrorRead;
  return false;
}

// Writes one replaced APP1 segment: marker, length, signature, payload.
bool writeSegment(JpegFile* file, FILE* out, const Found& f, const uint8_t* payload, size_t size) {
  const size_t length = 2 + f.signatureLength + size;
  if (length > 0xFFFF) {
    file->error = JpegErrorExifMarker;
    return false;
  }
  const uint8_t head[4] = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
  std::fwrite(head, 1, 4, out);
  std::fwrite(f.signature, 1, f.signatureLength, out);
  if (size) std::fwrite(payload, 1, size, out);
  return true;
}

// The changes applied to the loaded contents; false with the error code to refuse the file.
struct Contents {
  ExifEdit exif;
  bool exifOpen = false;
  std::vector<uint8_t> xmpBytes;
  std::string xmp;
};

bool applyChanges(JpegFile* file, const MetadataChange& change, Contents* c, const Found& xmp, bool* changed) {
  bool exifChanged = false, xmpChanged = false;
  if (change.changeExif && !change.changeExif(change.context, file, c->exifOpen ? &c->exif : nullptr, &exifChanged))
    return false;
  if (change.changeXmp) {
    c->xmp.assign(c->xmpBytes.begin(), c->xmpBytes.end());
    if (!change.changeXmp(change.context, file, xmp.length >= 0 ? &c->xmp : nullptr, &xmpChanged)) return false;
  }
  *changed = exifChanged || xmpChanged;
  if (!xmpChanged) c->xmp.assign(c->xmpBytes.begin(), c->xmpBytes.end());
  return true;
}

// Copies the source with the two segments replaced (in file order) into the write's stream.
bool writeRewritten(JpegFile* file, JpegStream* source, FILE* out, const Found& exif, const Found& xmp,
                    const Contents& c) {
  const Found* order[2] = {&exif, &xmp};
  if (xmp.length >= 0 && (exif.length < 0 || xmp.offset < exif.offset)) std::swap(order[0], order[1]);
  int64_t at = 0;
  for (const Found* f : order) {
    if (f->length < 0) continue;
    const int64_t segmentStart = f->offset - int64_t(f->signatureLength) - 4;
    copyFileRange(file, out, source, at, segmentStart - at);
    const bool ok = f == &exif ? writeSegment(file, out, *f, c.exif.block.data(), c.exif.block.size())
                               : writeSegment(file, out, *f, reinterpret_cast<const uint8_t*>(c.xmp.data()),
                                              c.xmp.size());
    if (!ok) return false;
    at = f->offset + f->length;
  }
  copyFileRange(file, out, source, at, fileLength(source) - at);
  return true;
}
}  // namespace

namespace {
// The segments found in a source (after SOI) and their contents with the changes applied.
struct Rewrite {
  Found exif, xmp;
  Contents contents;
  bool changed = false;
};

bool loadAndChange(JpegFile* file, JpegStream* source, const MetadataChange& change, Rewrite* r) {
  r->exif.signature = ExifSignature, r->exif.signatureLength = sizeof ExifSignature;
  r->xmp.signature = XmpSignature, r->xmp.signatureLength = sizeof XmpSignature;
  bool ok = findSegments(file, source, &r->exif, &r->xmp);
  std::vector<uint8_t> exifBytes;
  if (ok && r->exif.length >= 0) ok = readPayload(file, source, r->exif, &exifBytes);
  if (ok && r->xmp.length >= 0) ok = readPayload(file, source, r->xmp, &r->contents.xmpBytes);
  if (!ok) return false;
  // openExifEdit keeps the bytes even of a block that is no TIFF structure, to be written back.
  r->contents.exifOpen = openExifEdit(&r->contents.exif, std::move(exifBytes)) && r->exif.length >= 0;
  return applyChanges(file, change, &r->contents, r->xmp, &r->changed);
}

// Writes the rewritten file; JpegErrorWrite (its reason noted) when the stream failed.
bool writeOut(JpegFile* file, JpegStream* source, SafeWrite* output, const Rewrite& r) {
  if (!writeRewritten(file, source, output->stream, r.exif, r.xmp, r.contents)) return false;
  if (!std::ferror(output->stream)) return true;
  noteSafeWriteError(output);
  file->error = JpegErrorWrite;
  return false;
}
}  // namespace

bool rewriteMetadataInto(JpegFile* file, JpegStream* source, SafeWrite* output, const MetadataChange& change,
                         bool* changed) {
  Rewrite r;
  streamSeek(source, 2);
  const bool ok = loadAndChange(file, source, change, &r) && writeOut(file, source, output, r);
  if (changed) *changed = ok && r.changed;
  return ok;
}

bool rewriteMetadata(JpegFile* file, const char* sourcePath, const char* destinationPath,
                     const MetadataChange& change, bool* changed, SafeWriteOutcome* outcome) {
  resetJpegFile(file);
  if (changed) *changed = false;
  SafeWrite output;
  output.stream = nullptr;
  const bool write = change.mode != MetadataPlanOnly;
  if (write && !beginSafeWrite(&output, destinationPath ? destinationPath : sourcePath, SafeWriteDefaultWaitMs)) {
    file->error = JpegErrorWrite;
    reportSafeWriteOutcome(&output, outcome);
    return false;
  }
  Rewrite r;
  JpegStream* source = openJpegFile(file, sourcePath);
  bool ok = source && loadAndChange(file, source, change, &r);
  const bool inPlace = !destinationPath || change.mode == MetadataFromCopy;
  const bool writes = ok && write && (r.changed || !inPlace);
  if (writes) ok = writeOut(file, source, &output, r);
  closeStream(source);  // closed before the commit replaces it
  if (writes && ok) {
    ok = commitSafeWrite(&output);
    if (!ok) file->error = JpegErrorWrite;
  } else if (write) {
    abandonSafeWrite(&output);
  }
  if (write) reportSafeWriteOutcome(&output, outcome);
  if (changed) *changed = ok && r.changed;
  return ok;
}
