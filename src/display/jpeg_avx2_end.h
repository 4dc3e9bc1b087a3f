// Ends the AVX2 code that jpeg_avx2_begin.h began: what follows is compiled for the build's own
// instruction set again. No include guard: each AVX2 file includes it once.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
