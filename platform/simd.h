// Whether a source may use SSE2, and how it asks the compiler for it.
//
// Every processor the library runs on has SSE2, but compilers for 32-bit x86
// do not assume it by default. There a function that uses it is compiled for
// it alone (VAREZ_SSE2_FUNCTION before its declaration) rather than the
// whole library. VAREZ_HAS_SSE2 is defined where a source may use the SSE2
// intrinsics of <emmintrin.h> in such a function; elsewhere it takes its
// plain loop, and VAREZ_SSE2_FUNCTION stands for nothing.
#ifndef VAREZ_PLATFORM_SIMD_H
#define VAREZ_PLATFORM_SIMD_H

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VAREZ_HAS_SSE2 1
#define VAREZ_SSE2_FUNCTION
#elif defined(__GNUC__) && defined(__i386__)
#define VAREZ_HAS_SSE2 1
#define VAREZ_SSE2_FUNCTION __attribute__((target("sse2")))
#else
#define VAREZ_SSE2_FUNCTION
#endif

#endif  // VAREZ_PLATFORM_SIMD_H
