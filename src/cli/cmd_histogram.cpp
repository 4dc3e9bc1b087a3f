// quillmark-cli histogram: the four histogram arrays of a JPEG file decoded at full size, as the
// histogram pane counts them: red, green, blue and luminance, one line of 256 counts each.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "display/histogram.h"
#include "display/preview_bitmap.h"

namespace {

// Prints how often each of the 256 levels occurs in a JPEG file, for three colours and luminance.
// runHistogram loads the file as a full-size bitmap, lets computeHistogram fill four arrays and
// prints them. The header and pixels from the loader belong to this code and are freed once on
// each path, after their last use.
const char HistogramUsage[] =
    "usage: quillmark-cli histogram FILE\n\n"
    "Decodes FILE at full size and prints four lines of 256 counts: red, green, blue and\n"
    "luminance (0.3 R + 0.59 G + 0.11 B). A grey file has counts in the luminance line only.\n"
    "A damaged file is counted as far as it decodes (the rest grey) with a warning.\n";

int runHistogram(const std::vector<std::string>& args);
const CliCommand HistogramCommand{"histogram", "print the red, green, blue and luminance histograms of a JPEG file",
                                  HistogramUsage, runHistogram};
const CliRegistration registerHistogram(HistogramCommand);

int runHistogram(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, HistogramCommand)) return 0;
  // Arguments starting with a dash are refused as options, except a lone "-", which is taken as a
  // file name.
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
    return cliFail("histogram needs exactly one FILE (see quillmark-cli histogram --help)", 2);
  BitmapHeaderBlock* header = nullptr;
  unsigned char* pixels = nullptr;
  BitmapLoad load = loadJpegBitmapReporting(args[0].c_str(), -1, -1, &header, &pixels);
  if (load != BitmapLoad::Decoded && load != BitmapLoad::Damaged) {
    // A failed load may still have set the header, which then supplies the declared size for the
    // message; otherwise the size is "?". The text is built before the header is freed.
    std::string size = header ? std::to_string(header->header.biWidth) + " x " + std::to_string(header->header.biHeight)
                              : std::string("?");
    freeJpegBitmap(header, pixels);
    if (load == BitmapLoad::ExceedsData)
      return cliFail(args[0] + ": declares " + size + " pixels, more than the file can hold; not decoded");
    if (load == BitmapLoad::NoMemory) return cliFail(args[0] + ": not enough memory for a " + size + " image");
    return cliFail(args[0] + ": could not be decoded");
  }
  if (load == BitmapLoad::Damaged)
    std::fprintf(stderr, "quillmark-cli: warning: %s is damaged or truncated; its missing part counts as grey\n",
                 args[0].c_str());
  int32_t counts[4][256];
  // Bits per pixel divided by 8 gives the bytes per pixel: 24 becomes 3 and 8 becomes 1. The order
  // of the four arrays fixes the order of the printed lines.
  computeHistogram(header->header.biWidth, header->header.biHeight, header->header.biBitCount / 8, pixels,
                   counts[0], counts[1], counts[2], counts[3]);
  // The bitmap can go before printing because the counts are held in the local array.
  freeJpegBitmap(header, pixels);
  for (const auto& line : counts) {
    // The space comes before each number except the first, so a line has no blank at either end.
    for (int i = 0; i < 256; ++i) std::printf(i ? " %d" : "%d", (int)line[i]);
    std::printf("\n");
  }
  return 0;
}

}  // namespace
