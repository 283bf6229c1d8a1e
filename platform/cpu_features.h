// What the processor offers beyond the baseline the program is built for,
// asked of the processor once per process, so that a fast path can be
// chosen at run time.
#pragma once

namespace tessark {

// Whether the processor has SSSE3 (byte shuffles). False where the build has
// no x86 vector paths (another processor, or a compiler without
// __builtin_cpu_supports).
bool HasSsse3();

}  // namespace tessark
