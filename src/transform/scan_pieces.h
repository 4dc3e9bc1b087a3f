// When and how a transform's scan is decoded in pieces on the worker threads: the limits below
// which the serial decoder is used (the tests lower them), and counts of how the pieces went.
#pragma once
#include <atomic>
#include <cstddef>

struct ScanPieceLimits {
  size_t minBytesPerPiece = 256 * 1024;  // entropy-coded data per piece
  size_t stepWindow = 4 * 1024;          // data a guessed start may take to fall into step
  int piecesPerThread = 3;               // more pieces than threads: the true part grows sooner
};
ScanPieceLimits& scanPieceLimits();

// Counted since the process started (the tests read them).
struct ScanPieceCounts {
  std::atomic<int> scansInPieces{0};     // scans decoded in pieces
  std::atomic<int> atRestarts{0};        // of them, split at restart markers
  std::atomic<int> leftToSerial{0};      // tried, and left to the serial decoder
  std::atomic<int> piecesDecoded{0};     // pieces of the scans decoded in pieces
};
ScanPieceCounts& scanPieceCounts();
