// A photograph turned upright as its EXIF orientation asks: the lossless transform of the tag, the
// tag set to normal, the thumbnail turned alike and the pixel dimensions set, in one safe write.
#pragma once
#include <cstdint>

#include "base/safe_write.h"
#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

struct CoefficientStore;

// The transform that brings a photograph of EXIF orientation 2-8 upright (2 mirror-x, 3 rotate-180,
// 4 mirror-y, 5 transpose, 6 rotate-right, 7 transverse, 8 rotate-left); null for 1 and any other.
const TransformCommand* orientationTransform(uint32_t orientation);

// The transform of the photograph's IFD0 Orientation (orientationTransform), read from the file;
// null when it is upright or cannot be read (the error code then says why).
const TransformCommand* uprightTransformOf(JpegFile* file, const char* path);

// What became of one photograph.
enum UprightResult : int {
  UprightTurned,                 // transformed, the orientation set to 1
  UprightTurnedWithoutThumbnail, // so, and its thumbnail did not fit the EXIF block: removed
  UprightAlready,                // orientation 1 or no orientation: nothing to turn
};

// Turns sourcePath upright into destinationPath (null: the file in place) through the safe write
// path: the transform of its IFD0 Orientation (partial edge blocks trimmed when `trim`), then in
// the same write Orientation 1 in IFD0, in IFD1 and in the XMP packet's tiff:Orientation where they
// are, the EXIF pixel dimensions of the output, and the EXIF thumbnail turned the same way (in
// place, moved to the end of the block, or removed when it fits nowhere; a thumbnail that cannot
// be turned is removed too). An upright file in place is left untouched; a destination gets an
// identical copy. False with the error code: those of transformJpegFile and rewriteMetadata
// (ExifEdit for an entry that cannot be changed in place, nothing written then).
bool transformUpright(JpegFile* file, const char* sourcePath, const char* destinationPath, bool trim,
                      UprightResult* result, SafeWriteOutcome* outcome = nullptr, CoefficientStore* store = nullptr);
