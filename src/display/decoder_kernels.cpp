// The choice of the preview decoder's vector kernels: the processor's AVX2 support, asked once
// (the instruction set and the system's saving of the wide registers), and the forced choice.
#include "display/decoder_kernels.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "display/jpeg_avx2.h"

namespace {

// Relaxed order is enough, as the value stands alone and publishes no other data.
std::atomic<int> chosenKernels{(int)DecoderKernels::Automatic};

bool detectAvx2() {
#if QM_DECODER_AVX2
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace

bool processorHasAvx2() {
  // The local static runs the detection on the first call only; concurrent first callers wait for
  // its result.
  static const bool has = detectAvx2();
  return has;
}

void setDecoderKernels(DecoderKernels kernels) { chosenKernels.store((int)kernels, std::memory_order_relaxed); }

DecoderKernels decoderKernelsInUse() {
  DecoderKernels chosen = (DecoderKernels)chosenKernels.load(std::memory_order_relaxed);
  // Past this line the choice is Automatic or Avx2, and the processor has AVX2.
  if (chosen == DecoderKernels::Sse2 || !processorHasAvx2()) return DecoderKernels::Sse2;
  return DecoderKernels::Avx2;
}

bool parseDecoderKernels(const char* text, DecoderKernels* kernels) {
  if (!text) return false;
  char lower[8] = {};
  size_t n = std::strlen(text);
  // At most seven characters pass, so the zeroed buffer keeps a terminator for strcmp.
  if (n >= sizeof lower) return false;
  // A plain char may be negative, which tolower does not accept; hence the cast.
  for (size_t i = 0; i < n; ++i) lower[i] = (char)std::tolower((unsigned char)text[i]);
  static const DecoderKernels Every[] = {DecoderKernels::Automatic, DecoderKernels::Sse2, DecoderKernels::Avx2};
  // Comparing with decoderKernelsName keeps parsing and naming in step; an empty text matches
  // none.
  for (DecoderKernels k : Every) {
    if (std::strcmp(lower, decoderKernelsName(k)) == 0) {
      *kernels = k;
      return true;
    }
  }
  return false;
}

const char* decoderKernelsName(DecoderKernels kernels) {
  switch (kernels) {
    case DecoderKernels::Sse2: return "sse2";
    case DecoderKernels::Avx2: return "avx2";
    default: return "auto";
  }
}
