// The location removed from a photograph: the GPS directory of its EXIF block (pointer removed,
// bytes blanked) and the GPS properties of its XMP packet, in one safe write.
#pragma once
#include "base/safe_write.h"
#include "jpeg/jpeg_file.h"
#include "metadata/metadata_rewrite.h"

// Writes destinationPath (null: the file in place) without the photograph's location. *changed
// (optional) is false when there was none: a file in place is then left untouched. Errors of
// rewriteMetadata, and ExifEdit when the GPS directory cannot be blanked without touching other
// data (nothing is written then). The mode as rewriteMetadata takes it.
bool stripLocation(JpegFile* file, const char* sourcePath, const char* destinationPath, bool* changed,
                   SafeWriteOutcome* outcome, MetadataWriteMode mode = MetadataWrite);
