// The location removal: the EXIF editor's GPS removal and the XMP editor's removal of the EXIF
// schema's GPS properties, handed to the metadata rewrite as its two changes.
#include "metadata/location_strip.h"

#include "metadata/metadata_rewrite.h"
#include "xmp/xmp_edit.h"

namespace {
bool stripExif(void*, JpegFile* file, ExifEdit* edit, bool* changed) {
  if (!edit) return true;
  const ExifEditResult result = removeExifGps(edit);
  if (result == ExifEditRefused) {
    file->error = JpegErrorExifEdit;
    return false;
  }
  *changed = result == ExifEditChanged;
  return true;
}

bool stripXmp(void*, JpegFile*, std::string* packet, bool* changed) {
  *changed = packet && removeXmpGps(packet);
  return true;
}
}  // namespace

bool stripLocation(JpegFile* file, const char* sourcePath, const char* destinationPath, bool* changed,
                   SafeWriteOutcome* outcome, MetadataWriteMode mode) {
  const MetadataChange change{stripExif, stripXmp, nullptr, mode};
  return rewriteMetadata(file, sourcePath, destinationPath, change, changed, outcome);
}
