// Driver of the preview decoder: reads the file in one piece, parses its headers, and decodes
// either straight through (one interleaved sequential scan) or scan by scan into coefficient
// planes (progressive and multi-scan files) before the output stage runs over them.
#include "display/jpeg_decoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/safe_write.h"
#include "base/worker_pool.h"
#include "display/jpeg_decoder_internal.h"
#include "display/jpeg_output.h"

struct JpegDecoder {
  std::vector<uint8_t> bytes;  // the whole file
  JpegImageInfo info;
};

namespace {

using jpegdec::Frame;

// Blocks that one byte of entropy-coded data can hold at most: every block takes a DC code of at
// least one bit.
enum : unsigned long long { EntropyBlocksPerByte = 8 };

// The frame's blocks that hold samples, over all components (a non-interleaved scan codes just
// these; an interleaved one codes more).
unsigned long long frameBlocks(const Frame& f) {
  unsigned long long blocks = 0;
  for (int i = 0; i < f.componentCount; ++i)
    blocks += (unsigned long long)f.comp[i].dataBlocksW * (unsigned long long)f.comp[i].dataBlocksH;
  return blocks;
}

// The coefficient planes of a multi-scan decode: bounded through fitsData by the file's size
// (128 bytes a block), and refused when memory cannot hold them.
bool allocatePlanes(Frame* f) {
  unsigned long long total = 0;
  for (int i = 0; i < f->componentCount; ++i)
    total += (unsigned long long)f->comp[i].blocksW * f->comp[i].blocksH * 64 * sizeof(int16_t);
  if (total > (unsigned long long)SIZE_MAX) return false;
  try {
    for (int i = 0; i < f->componentCount; ++i)
      f->comp[i].coefs.assign((size_t)f->comp[i].blocksW * f->comp[i].blocksH * 64, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// True when this scan can be passed over at this size: AC bands of a component whose output
// is the DC value alone.
bool scanUnneeded(const Frame& f) {
  return f.progressive && f.ss > 0 && f.comp[f.scanComp[0]].dcOnly;
}

}  // namespace

namespace {

// Parses the headers of the bytes the decoder holds; null when they are not a JPEG we decode.
JpegDecoder* readHeaders(std::unique_ptr<JpegDecoder> d) {
  std::unique_ptr<Frame> f(new (std::nothrow) Frame);
  if (!f) return nullptr;
  f->data = d->bytes.data();
  f->size = d->bytes.size();
  if (d->bytes.size() < 4 || jpegdec::readSegmentsToScan(f.get()) != 1) return nullptr;
  d->info.width = f->width;
  d->info.height = f->height;
  d->info.components = f->componentCount;
  d->info.channels = f->componentCount == 1 ? 1 : 3;
  d->info.progressive = f->progressive;
  d->info.fitsData = frameBlocks(*f) <= EntropyBlocksPerByte * (unsigned long long)(f->size - f->pos);
  return d.release();
}

}  // namespace

JpegDecoder* openJpegDecoderMemory(const unsigned char* data, size_t size) {
  if (!data || size < 4) return nullptr;
  std::unique_ptr<JpegDecoder> d(new (std::nothrow) JpegDecoder);
  if (!d) return nullptr;
  try {
    d->bytes.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return readHeaders(std::move(d));
}

JpegDecoder* openJpegDecoder(const char* path) {
  if (!path || !checkReadableFile(path, nullptr)) return nullptr;  // no pipe or device: it would block
  std::unique_ptr<JpegDecoder> d(new (std::nothrow) JpegDecoder);
  if (!d) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = ok && length > 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      d->bytes.resize((size_t)length);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && std::fread(d->bytes.data(), 1, d->bytes.size(), file) == d->bytes.size();
  std::fclose(file);
  if (!ok) return nullptr;
  return readHeaders(std::move(d));
}

void closeJpegDecoder(JpegDecoder* decoder) { delete decoder; }

const JpegImageInfo& jpegImageInfo(const JpegDecoder* decoder) { return decoder->info; }

int jpegScaledSize(int fullSize, int scale) {
  if (scale <= 0) return 0;
  return (int)(((long long)fullSize + scale - 1) / scale);
}

JpegDecodeStatus decodeJpegImage(JpegDecoder* decoder, int scale, const JpegPixelTarget& target) {
  if (!decoder || (scale != 1 && scale != 2 && scale != 4 && scale != 8)) return JpegDecodeStatus::Failed;
  const JpegImageInfo& info = decoder->info;
  if (!info.fitsData) return JpegDecodeStatus::Failed;
  if (!target.pixels || target.padBytes < 0 || (target.channels != 1 && target.channels != 3) ||
      target.width != jpegScaledSize(info.width, scale) || target.height != jpegScaledSize(info.height, scale))
    return JpegDecodeStatus::Failed;

  std::unique_ptr<Frame> f(new (std::nothrow) Frame);
  std::unique_ptr<jpegdec::OutputStage> out(new (std::nothrow) jpegdec::OutputStage);
  if (!f || !out) return JpegDecodeStatus::Failed;
  f->data = decoder->bytes.data();
  f->size = decoder->bytes.size();
  if (jpegdec::readSegmentsToScan(f.get()) != 1) return JpegDecodeStatus::Failed;

  const bool streaming = !f->progressive && f->scanCount == f->componentCount;
  if (!out->init(f.get(), scale, target, streaming)) return JpegDecodeStatus::Failed;
  const int threads = workerThreadCount();
  if (streaming) {
    jpegdec::prepareScanTables(f.get());
    if (!jpegdec::decodeScanInParallel(f.get(), scale, target, threads)) jpegdec::decodeScan(f.get(), out.get());
  } else {
    if (!allocatePlanes(f.get())) return JpegDecodeStatus::Failed;
    int next = 1;
    while (next == 1) {
      if (scanUnneeded(*f)) {
        jpegdec::skipToMarker(f.get());
      } else {
        jpegdec::prepareScanTables(f.get());
        jpegdec::decodeScan(f.get(), nullptr);
      }
      next = jpegdec::readSegmentsToScan(f.get());
    }
    if (next < 0) f->damaged = true;
    if (!jpegdec::emitPlanesInParallel(f.get(), scale, target, threads)) out->emitFromPlanes();
  }
  return f->damaged ? JpegDecodeStatus::Damaged : JpegDecodeStatus::Complete;
}
