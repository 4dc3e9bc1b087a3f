// The upright transform: the orientation and thumbnail read with the metadata rewrite, the image
// transformed into the destination's safe write, then that output read back from memory and
// written again with its EXIF block and XMP packet changed, so that one rename puts it in place.
#include "transform/transform_upright.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exif/exif_thumbnail_edit.h"
#include "exif/exif_transfer.h"
#include "metadata/metadata_rewrite.h"
#include "xmp/xmp_edit.h"

namespace {
enum : uint16_t { OrientationTag = 0x0112, PixelWidthTag = 0xA002, PixelHeightTag = 0xA003 };

// What the source holds: read by a change that changes nothing.
struct SourceState {
  uint32_t orientation = 0;
  std::vector<uint8_t> thumbnail;  // empty when none
  bool hasThumbnail = false;
};

bool readState(void* context, JpegFile*, ExifEdit* edit, bool*) {
  SourceState* s = static_cast<SourceState*>(context);
  if (!edit) return true;
  s->orientation = exifNumber(*edit, ExifDirIfd0, OrientationTag);
  uint32_t offset = 0, length = 0;
  s->hasThumbnail = findExifThumbnail(*edit, &offset, &length);
  if (s->hasThumbnail) s->thumbnail.assign(edit->block.begin() + offset, edit->block.begin() + offset + length);
  return true;
}

// A path in the system's temporary folder that no other call of this process uses.
std::string temporaryName(const char* what) {
  std::error_code error;
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  static unsigned calls = 0;
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char name[96];
  std::snprintf(name, sizeof name, "/qm-%s-%llx-%x.jpg", what, ticks, ++calls);
  return folder + name;
}

// The thumbnail transformed as the photograph, through two files of the temporary folder (the
// engine reads and writes files); false when it cannot be (it is then removed, never kept turned
// another way than the photograph).
bool turnThumbnail(const std::vector<uint8_t>& bytes, const TransformOptions& options, std::vector<uint8_t>* out) {
  const std::string source = temporaryName("thumbnail"), turned = temporaryName("turned");
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  bool ok = std::fclose(f) == 0 && written;
  JpegFile* file = createJpegFile();
  SafeWrite output;
  ok = ok && file && beginSafeWrite(&output, turned.c_str(), SafeWriteDefaultWaitMs);
  if (ok) {
    ok = transformJpegInto(file, source.c_str(), &output, options) && std::fflush(output.stream) == 0;
    JpegStream* result = ok ? openReadStream(output.temporaryPath) : nullptr;
    ok = result && streamLoadWhole(result);
    if (ok) out->assign(streamWholeData(result), streamWholeData(result) + result->length);
    closeStream(result);
    abandonSafeWrite(&output);
  }
  destroyJpegFile(file);
  std::remove(source.c_str());
  return ok;
}

// The changes of the second pass.
struct UprightChange {
  uint32_t width, height;          // the output's size
  const SourceState* source;
  const std::vector<uint8_t>* turned;  // the turned thumbnail, or null to remove it
  bool thumbnailRemoved = false;
};

bool refused(JpegFile* file) {
  file->error = JpegErrorExifEdit;
  return false;
}

bool uprightExif(void* context, JpegFile* file, ExifEdit* edit, bool* changed) {
  UprightChange* c = static_cast<UprightChange*>(context);
  if (!edit || setExifShort(edit, ExifDirIfd0, OrientationTag, 1) != ExifEditChanged) return refused(file);
  if (setExifShort(edit, ExifDirIfd1, OrientationTag, 1) == ExifEditRefused) return refused(file);
  for (auto dimension : {std::make_pair(PixelWidthTag, c->width), std::make_pair(PixelHeightTag, c->height)})
    if (setExifCount(edit, ExifDirExif, dimension.first, dimension.second) == ExifEditRefused) return refused(file);
  if (c->source->hasThumbnail) {
    const ExifThumbnailResult r =
        c->turned ? replaceExifThumbnail(edit, c->turned->data(), uint32_t(c->turned->size()), ExifBlockMaxSize)
                  : removeExifThumbnail(edit);
    if (r == ExifThumbnailRefused) return refused(file);
    c->thumbnailRemoved = r == ExifThumbnailRemoved;
  }
  *changed = true;
  return true;
}

bool uprightXmp(void*, JpegFile*, std::string* packet, bool* changed) {
  *changed = packet && setXmpProperty(packet, XmpTiffNamespace, "Orientation", "1");
  return true;
}

// The transformed output in the write's temporary file read back whole and written again with
// the changed metadata; false with the error code.
bool rewriteOutput(JpegFile* file, SafeWrite* output, UprightChange* change) {
  if (std::fflush(output->stream) != 0) {
    noteSafeWriteError(output);
    file->error = JpegErrorWrite;
    return false;
  }
  JpegStream* transformed = openReadStream(output->temporaryPath);
  if (!transformed || !streamLoadWhole(transformed)) {
    closeStream(transformed);
    file->error = transformed ? JpegErrorNoMemory : JpegErrorWrite;
    return false;
  }
  streamReleaseFile(transformed);
  bool ok = restartSafeWrite(output);
  if (!ok) file->error = JpegErrorWrite;
  const MetadataChange rewrite{uprightExif, uprightXmp, change, MetadataWrite};
  ok = ok && rewriteMetadataInto(file, transformed, output, rewrite);
  closeStream(transformed);
  return ok;
}
}  // namespace

const TransformCommand* orientationTransform(uint32_t orientation) {
  static const char* const names[9] = {nullptr,     nullptr,        "mirror-x",   "rotate-180", "mirror-y",
                                       "transpose", "rotate-right", "transverse", "rotate-left"};
  return orientation < 9 && names[orientation] ? findTransformCommand(names[orientation]) : nullptr;
}

const TransformCommand* uprightTransformOf(JpegFile* file, const char* path) {
  SourceState state;
  const MetadataChange read{readState, nullptr, &state, MetadataPlanOnly};
  return rewriteMetadata(file, path, nullptr, read) ? orientationTransform(state.orientation) : nullptr;
}

bool transformUpright(JpegFile* file, const char* sourcePath, const char* destinationPath, bool trim,
                      UprightResult* result, SafeWriteOutcome* outcome, CoefficientStore* store) {
  *result = UprightAlready;
  SourceState state;
  MetadataChange read{readState, nullptr, &state, MetadataPlanOnly};
  if (!rewriteMetadata(file, sourcePath, nullptr, read)) return false;
  const TransformCommand* command = orientationTransform(state.orientation);
  if (!command) {  // upright already: a destination gets an identical copy
    if (!destinationPath) return true;
    read.changeExif = nullptr, read.mode = MetadataWrite;
    return rewriteMetadata(file, sourcePath, destinationPath, read, nullptr, outcome);
  }
  const TransformOptions options{command->flags, trim};
  std::vector<uint8_t> turned;
  const bool thumbnailTurned = state.hasThumbnail && turnThumbnail(state.thumbnail, options, &turned);
  SafeWrite output;
  if (!beginSafeWrite(&output, destinationPath ? destinationPath : sourcePath, SafeWriteDefaultWaitMs)) {
    resetJpegFile(file);
    file->error = JpegErrorWrite;
    reportSafeWriteOutcome(&output, outcome);
    return false;
  }
  bool ok = transformJpegInto(file, sourcePath, &output, options, store);
  UprightChange change{uint32_t(file->width), uint32_t(file->height), &state, thumbnailTurned ? &turned : nullptr};
  ok = ok && rewriteOutput(file, &output, &change);
  if (ok) {
    ok = commitSafeWrite(&output);
    if (!ok) file->error = JpegErrorWrite;
  } else {
    reportSafeWriteOutcome(&output, outcome);
    abandonSafeWrite(&output);
  }
  if (ok) reportSafeWriteOutcome(&output, outcome);
  if (ok) *result = change.thumbnailRemoved || (state.hasThumbnail && !thumbnailTurned) ? UprightTurnedWithoutThumbnail
                                                                                       : UprightTurned;
  return ok;
}
