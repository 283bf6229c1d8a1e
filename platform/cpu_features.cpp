#include "platform/cpu_features.h"

namespace tessark {

// Asks the processor (and, for AVX2, the system: whether it saves the wide
// registers) through the compiler's own feature check.
#ifdef TESSARK_X86_SIMD
#define TESSARK_CPU_SUPPORTS(feature) (__builtin_cpu_init(), __builtin_cpu_supports(feature) != 0)
#else
#define TESSARK_CPU_SUPPORTS(feature) false
#endif

bool HasSsse3() {
  static const bool has = TESSARK_CPU_SUPPORTS("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = TESSARK_CPU_SUPPORTS("avx2");
  return has;
}

}  // namespace tessark
