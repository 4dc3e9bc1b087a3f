// Mirror-x, negative, mirror-y and rotate-180 on the worker threads without the coefficient store:
// the scan's pieces are read as copied symbols in parallel, brought into step, and written in bands
// of MCU rows.
#pragma once
#include <cstdint>
#include <cstdio>

#include "transform/block_planes.h"

enum : int { CopyInPiecesGiveWay = -1, CopyInPiecesLacksCode = -2 };

// Copies the scan of d, of the file (after its SOS segment; the output header already written to stream under
// the transformed geometry) to stream for flags without a transpose. 1 done (the decoder's reader left after the scan's last MCU), 0 failed (error
// set: 19 cancelled, 21 writing), CopyInPiecesGiveWay where the copy does not apply or gives way
// (damage, a block it cannot copy, memory short: nothing is kept, the stream is to be started
// again), CopyInPiecesLacksCode where a DC difference lacks a code (every row was reported as
// decoded). *reportedRow: the last row reported as decoded (-1: none).
int copyMcuRowsInPieces(JpegFile* file, ScanDecoder* d, FILE* stream, int ns,
                        const ScanComponent scanComponents[ScanComponentSlots], TransformFlags flags,
                        int32_t* reportedRow);
