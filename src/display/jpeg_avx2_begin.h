// Included after a file's other headers: the code from here to jpeg_avx2_end.h is compiled for
// AVX2. It may use no template or inline function of a shared header, so that no AVX2 copy of
// shared code can stand in for the SSE2 one elsewhere in the program; where it spills values,
// the compiler realigns the stack to 32 bytes on entry (MinGW's i686 callers may leave it
// aligned to 4). No include guard: each AVX2 file includes it once.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
