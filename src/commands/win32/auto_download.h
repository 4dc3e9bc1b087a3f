// The automatic download of a new volume (a camera card, a USB key) into a dated sub-folder of
// the download folder, with the batch frame's progress window, and the queue that keeps a
// second volume from starting a download inside a running operation.
#pragma once
#include <windows.h>

// A volume arrived at `root` ("X:\"): downloads it now, or, while the main window is disabled
// (a batch operation, a download or a modal box is running) queues its drive until the main
// window is enabled again. Always true, the result of the arrival message.
bool RequestAutoDownload(const char* root);
// The main window was enabled or disabled (WM_ENABLE): when enabled with volumes queued, posts
// DownloadQueueMessage so that the next queued download starts from the main loop, once the
// operation that ends has returned.
void DownloadQueueMainWindowEnabled(bool enabled);
// The registered message that starts the next queued download (0 before the first request).
extern UINT DownloadQueueMessage;
// Starts the next queued download when nothing else runs; otherwise it stays queued.
void StartQueuedDownload();

// Copies every JPEG file found on the volume at `root` into the sub-folder of
// AutoDownloadFolder named by SubfolderFormat from the local date of the first image's
// modification time; never replaces a file (one already there with the same bytes is skipped). Shows that folder afterwards (title, file list,
// tree; the selection, preview and metadata emptied) unless nothing was found, Cancel was
// pressed during the scan, the first image could not be opened or the folder could not be made
// (then a box says so). Always true.
bool AutoDownload(const char* root);

// Depth-first scan of `folder` into the heap array `*list` of `*count` heap paths, grown by one
// entry per image (an entry stays null when its copy could not be had); the progress window
// shows the folder being scanned. False when Cancel was pressed; the list holds what was found.
bool ScanForImages(HWND window, const char* folder, char*** list, int* count);
