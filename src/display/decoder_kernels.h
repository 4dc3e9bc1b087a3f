// Which vector kernels the preview decoder runs (inverse DCT, upsampling, colour conversion):
// SSE2, the floor of every build, or AVX2, chosen at run time where the processor has it.
#pragma once

enum class DecoderKernels {
  Automatic,  // AVX2 where the processor and the system support it, else SSE2
  Sse2,       // SSE2 (the portable forms in a build for a processor without it)
  Avx2,       // AVX2; on a processor without it, SSE2
};

// The choice for every following decode: the window's setting "DecoderKernels", the command
// line's `decode --kernels`, and the tests, which run each set and compare the results.
void setDecoderKernels(DecoderKernels kernels);
// The set a decode starting now runs: Sse2 or Avx2, never Automatic.
DecoderKernels decoderKernelsInUse();
// True when this build has AVX2 kernels and the processor and system can run them.
bool processorHasAvx2();
// "auto", "sse2" or "avx2" in any case; false (and *kernels unchanged) for anything else.
bool parseDecoderKernels(const char* text, DecoderKernels* kernels);
// "auto", "sse2" or "avx2".
const char* decoderKernelsName(DecoderKernels kernels);
