// quillmark-cli decode: a JPEG file decoded by the preview decoder, written as PPM, PGM or BMP.
// --scale picks the reduction, --fit the box that the preview's reduction rule fits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_console.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "display/decoder_kernels.h"
#include "display/jpeg_decoder.h"
#include "display/preview_bitmap.h"

namespace {

// Decodes one JPEG file at full or reduced size and writes the pixels to a file or to standard
// output. runDecode reads the arguments, checks the output before any decoding, picks the scale,
// lets the decoder fill one buffer of padded rows and hands that buffer to writeImageBytes, either
// directly for standard output or through writeImage for a file. The buffer holds rows top first
// with blue before red; the BMP branch relies on that byte order and the PPM branch reverses it.
// The decoder and the buffer are released by hand, so an early return has to free whatever is held
// at that point.
const char DecodeUsage[] =
    "usage: quillmark-cli decode [--scale 1|2|4|8] [--fit WxH] [--grey] [--kernels auto|sse2|avx2] [--force]\n"
    "                            FILE OUT\n\n"
    "Decodes FILE with the preview decoder and writes OUT: a BMP when OUT ends in .bmp,\n"
    "otherwise a PPM (colour) or PGM (grey).\n\n"
    "  --scale N   reduce by N (1, 2, 4 or 8); the default is full size\n"
    "  --fit WxH   reduce as the preview does for a W x H pane\n"
    "  --grey      write one grey channel even for a colour file\n"
    "  --kernels K the decoder's vector code: auto (AVX2 where the processor has it, the\n"
    "              default), sse2, or avx2 (SSE2 on a processor without AVX2); the image is\n"
    "              the same with each\n"
    "  --force     replace an existing OUT\n"
    "An existing OUT is left unchanged unless --force is given; an OUT that is a JPEG file (by its\n"
    "first bytes) or FILE itself is refused even with --force.\n"
    "A damaged file is written as far as it decodes (the rest grey) with a warning.\n"
    "OUT - writes the PPM or PGM to standard output.\n";

// The length test comes first because a shorter name would make the start position wrap round. The
// case is ignored, so "scan.BMP" counts too.
bool endsWithBmp(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = (char)std::tolower((unsigned char)c);
  return tail == ".bmp";
}

// Appends the lowest `bytes` bytes of `v`, least significant first, as BMP stores its numbers: 54
// in four bytes becomes 54, 0, 0, 0.
void putLe(std::vector<unsigned char>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}

// rows: top row first, stride bytes apart (a multiple of four), written to `file` as a BMP or as
// a PPM or PGM; false when a write failed.
bool writeImageBytes(FILE* file, bool bmp, int width, int height, int channels, const unsigned char* rows,
                     size_t stride) {
  bool ok = true;
  if (bmp) {
    // A grey BMP needs a palette of 256 entries of four bytes, so its pixels start at 14 + 40 +
    // 1024 = 1078; those of a colour one start at 54.
    uint32_t paletteBytes = channels == 1 ? 1024 : 0;
    uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<unsigned char> head;
    head.push_back('B');
    head.push_back('M');
    // The size of the whole file, padding included: a colour image of 5 x 2 has 15 bytes a row, a
    // stride of 16, and so 54 + 32 = 86 bytes.
    putLe(head, (uint32_t)(offset + stride * height), 4);
    putLe(head, 0, 4);
    putLe(head, offset, 4);
    BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;  // positive: rows bottom-up in the file
    h.biPlanes = 1;
    h.biBitCount = (uint16_t)(8 * channels);
    h.biClrUsed = channels == 1 ? 256 : 0;
    // The header goes out as it lies in memory, so the struct has to keep exactly the 40 bytes
    // counted in `offset`.
    const unsigned char* hb = (const unsigned char*)&h;
    head.insert(head.end(), hb, hb + sizeof h);
    // Entry i is the grey level i, which lets the grey samples serve as palette indexes unchanged.
    // For colour the count is 0 and nothing is added.
    for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
      unsigned char entry[4] = {(unsigned char)i, (unsigned char)i, (unsigned char)i, 0};
      head.insert(head.end(), entry, entry + 4);
    }
    ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    // The last row goes first, to match the positive height. Whole strides are written, since BMP
    // pads its rows to four bytes just as the buffer does.
    for (int y = height - 1; ok && y >= 0; --y) ok = std::fwrite(rows + stride * y, 1, stride, file) == stride;
  } else {
    // P5 is the binary grey format and P6 the colour one; 255 is the highest sample value.
    ok = std::fprintf(file, "P%c\n%d %d\n255\n", channels == 1 ? '5' : '6', width, height) > 0;
    // One row without its padding, which PPM and PGM do not have: 15 bytes for 5 colour pixels,
    // not the stride of 16.
    std::vector<unsigned char> rgb((size_t)width * channels);
    for (int y = 0; ok && y < height; ++y) {
      const unsigned char* src = rows + stride * y;
      if (channels == 1) {
        std::memcpy(rgb.data(), src, (size_t)width);
      } else {
        for (int x = 0; x < width; ++x) {
          // Swaps the first and third byte of each pixel, as the buffer has blue first and PPM
          // wants red first.
          rgb[3 * x] = src[3 * x + 2];
          rgb[3 * x + 1] = src[3 * x + 1];
          rgb[3 * x + 2] = src[3 * x];
        }
      }
      ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    }
  }
  return ok;
}

// Through the safe write path: an existing OUT is replaced only by a complete image; false with
// *outcome telling why.
bool writeImage(const std::string& path, int width, int height, int channels, const unsigned char* rows,
                size_t stride, SafeWriteOutcome* outcome) {
  SafeWrite output;
  if (!beginSafeWrite(&output, path.c_str(), SafeWriteDefaultWaitMs)) {
    reportSafeWriteOutcome(&output, outcome);
    return false;
  }
  bool ok = writeImageBytes(output.stream, endsWithBmp(path), width, height, channels, rows, stride);
  if (!ok) {
    // The error is noted and the outcome read out of `output` before the write is abandoned; the
    // caller builds its message from that outcome.
    noteSafeWriteError(&output);
    reportSafeWriteOutcome(&output, outcome);
    abandonSafeWrite(&output);
    return false;
  }
  ok = commitSafeWrite(&output);
  reportSafeWriteOutcome(&output, outcome);
  return ok;
}

// Accepts a whole decimal number from -1 to 1000000 and leaves *value alone otherwise. The test
// for an empty text is needed because strtol stops at its end at once, which would pass for a
// valid 0; "300x" is refused because of the character left over.
bool parseInt(const std::string& text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < -1 || v > 1000000) return false;
  *value = (int)v;
  return true;
}

// Declared ahead because the command entry points to the function, while the function needs the
// entry for its help text.
int runDecode(const std::vector<std::string>& args);
const CliCommand DecodeCommand{"decode", "decode a JPEG file to PPM, PGM or BMP with the preview decoder",
                               DecodeUsage, runDecode};
// Constructed at program start, after DecodeCommand, which stands above it in the same file.
const CliRegistration registerDecode(DecodeCommand);

// Returns 0 when the image was written, also for a damaged file, and 2 for bad arguments. OUT is
// checked before FILE is opened, so a refused output costs no decoding.
int runDecode(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, DecodeCommand)) return 0;
  std::vector<std::string> args = options;
  // Has to be taken out of the copy first, as the loop below would reject --force as an unknown
  // option.
  const bool force = takeForceOption(&args);
  // A scale of 0 means that --scale was not given; the option itself cannot set it, since 0 is not
  // among the accepted values.
  int scale = 0, fitW = 0, fitH = 0;
  bool fit = false, grey = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scale") {
      // The bounds test stands before ++i, so a trailing --scale is reported and nothing is read
      // past the end of the list.
      if (i + 1 >= args.size() || !parseInt(args[++i], &scale) || (scale != 1 && scale != 2 && scale != 4 && scale != 8))
        return cliFail("--scale takes 1, 2, 4 or 8", 2);
    } else if (a == "--fit") {
      if (i + 1 >= args.size()) return cliFail("--fit takes WxH", 2);
      std::string box = args[++i];
      size_t x = box.find_first_of("xX");
      // "400x300" splits at index 3 into 400 and 300. With "400x" the second part is empty, which
      // parseInt refuses.
      if (x == std::string::npos || !parseInt(box.substr(0, x), &fitW) || !parseInt(box.substr(x + 1), &fitH))
        return cliFail("--fit takes WxH, for example 400x300", 2);
      fit = true;
    } else if (a == "--kernels") {
      DecoderKernels kernels = DecoderKernels::Automatic;
      if (i + 1 >= args.size() || !parseDecoderKernels(args[++i].c_str(), &kernels))
        return cliFail("--kernels takes auto, sse2 or avx2", 2);
      // Takes effect while the arguments are still being read, so it is in place before the
      // decoder is opened; a later --kernels replaces an earlier one.
      setDecoderKernels(kernels);
    } else if (a == "--grey" || a == "--gray") {
      // A single "-" is shorter than this test asks for and passes as a file name, which is how
      // OUT comes to mean standard output.
      grey = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return cliFail("unknown option '" + a + "' (see quillmark-cli decode --help)", 2);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return cliFail("decode needs FILE and OUT (see quillmark-cli decode --help)", 2);
  if (fit && scale) return cliFail("--scale and --fit exclude each other", 2);
  const bool toStandardOutput = files[1] == "-";
  // FILE is passed along so that OUT cannot overwrite it. Standard output has no path to check.
  if (!toStandardOutput && checkCliOutput(files[1], {files[0]}, CliOutputRules{force, true})) return 1;

  SafeWriteOutcome readable{SafeWriteOk, 0};
  // Tested ahead of the decoder so that a file which cannot be opened gets its own message, not
  // the one about the format.
  if (!checkReadableFile(files[0].c_str(), &readable)) return cliFail(files[0] + ": " + openFailureMessage(files[0]));
  JpegDecoder* decoder = openJpegDecoder(files[0].c_str());
  if (!decoder) return cliFail(files[0] + ": not a JPEG file this decoder reads");
  const JpegImageInfo& info = jpegImageInfo(decoder);
  // Made into text now because `info` refers to the decoder's data and the message below is built
  // after the decoder is closed.
  std::string size = std::to_string(info.width) + " x " + std::to_string(info.height);
  // The declared size is checked against the file before memory is reserved for it, so a tiny file
  // with huge dimensions stops here.
  if (!info.fitsData) {
    closeJpegDecoder(decoder);
    return cliFail(files[0] + ": declares " + size + " pixels, more than the file can hold; not decoded");
  }
  if (!scale) scale = fit ? previewScaleFor(info.width, info.height, fitW, fitH) : 1;
  JpegPixelTarget target;
  target.width = jpegScaledSize(info.width, scale);
  target.height = jpegScaledSize(info.height, scale);
  target.channels = grey ? 1 : info.channels;
  int stride = bitmapStride(target.width, target.channels);
  // What the decoder skips after each row: a stride of 16 for 5 colour pixels leaves 1. A stride
  // of zero or less never reaches the decoder, as the allocation below is then skipped.
  target.padBytes = stride - target.width * target.channels;
  // Allocated, not filled: the decoder writes every row.
  unsigned long long bytes = (unsigned long long)(stride < 0 ? 0 : stride) * (unsigned long long)target.height;
  // The size is multiplied in 64 bits so that it does not wrap as an int, and compared with
  // SIZE_MAX for systems whose size_t is narrower.
  unsigned char* pixels =
      stride > 0 && bytes <= (unsigned long long)SIZE_MAX ? (unsigned char*)std::malloc((size_t)bytes) : nullptr;
  if (!pixels) {
    closeJpegDecoder(decoder);
    return cliFail(files[0] + ": not enough memory for a " + std::to_string(target.width) + " x " +
                   std::to_string(target.height) + " image");
  }
  target.pixels = pixels;
  JpegDecodeStatus status = decodeJpegImage(decoder, scale, target);
  closeJpegDecoder(decoder);
  // Failed leaves nothing to write, while Damaged still goes on to the output with a warning.
  if (status == JpegDecodeStatus::Failed) {
    std::free(pixels);
    return cliFail(files[0] + ": could not be decoded");
  }
  if (status == JpegDecodeStatus::Damaged)
    std::fprintf(stderr, "quillmark-cli: warning: %s is damaged or truncated; the rest is grey\n", files[0].c_str());
  if (toStandardOutput) {  // the PPM or PGM bytes as they are
    // Text mode would turn line feed bytes in the pixels into CR LF on Windows.
    cliBinaryStream(stdout);
    bool written = writeImageBytes(stdout, false, target.width, target.height, target.channels, pixels, (size_t)stride);
    std::free(pixels);
    // Buffered bytes may fail only when flushed, so the flush counts towards success.
    return written && std::fflush(stdout) == 0 ? 0 : cliFail("-: the image could not be written to standard output");
  }
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  bool written = writeImage(files[1], target.width, target.height, target.channels, pixels, (size_t)stride, &outcome);
  std::free(pixels);
  if (!written) return cliFail(files[1] + ": " + safeWriteMessage(outcome));
  return 0;
}

}  // namespace
