// Whether this build runs under AddressSanitizer, whose shadow memory and
// quarantine of freed blocks count in a process's resident memory: tests
// that bound a peak skip the bound there. GCC says so by a macro, clang by
// __has_feature.
#pragma once

namespace tessark {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace tessark
