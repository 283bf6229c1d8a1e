// What the processor offers beyond the baseline the program is built for,
// asked of the processor once per process, so that a fast path can be
// chosen at run time.
#pragma once

// Defined where the build has x86 vector paths: an x86 processor and a
// compiler with its intrinsics and __builtin_cpu_supports. Code under it
// still asks HasSsse3() / HasAvx2() before taking a path.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TESSARK_X86_SIMD 1
#endif

namespace tessark {

// Whether the processor has SSSE3 (byte shuffles). False where the build has
// no x86 vector paths (another processor, or a compiler without
// __builtin_cpu_supports).
bool HasSsse3();

// Whether the processor has AVX2 (the byte and word operations on 32 bytes)
// and the system saves its registers; false where HasSsse3() is false for
// want of x86 vector paths.
bool HasAvx2();

}  // namespace tessark
