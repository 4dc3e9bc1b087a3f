// The EXIF block commands of the main window on SelectedPath: save to a ".xif" file (IdSaveExif),
// copy to the clipboard (IdCopyExif), replace from a ".xif" file or from the clipboard.
#pragma once
#include <cstddef>
#include <cstdint>

void SaveExifFlow();
void CopyExifFlow();
// Both ask question 621 first; the file flow then asks for the ".xif" file ("Load EXIF data").
void ReplaceExifFromFileFlow();
void ReplaceExifFromClipboardFlow();

// The rewrite of the replace flows without their questions: SelectedPath rewritten from its
// temporary copy with the block of `xifPath` (or `block`), its times and attributes restored and
// its rows shown again, or left as it was and the error shown. True when it was rewritten.
bool ReplaceSelectedExifFromFile(const char* xifPath);
bool ReplaceSelectedExifFromBlock(const uint8_t* block, size_t size);
// The length of the EXIF block in a clipboard block of `size` bytes: the trailing zero byte that
// "Copy to clipboard" appends is not part of it.
size_t ClipboardExifLength(const uint8_t* data, size_t size);
