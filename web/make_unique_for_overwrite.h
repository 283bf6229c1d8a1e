// std::make_unique_for_overwrite for a standard library that lacks it
// (emscripten's libc++ 13), for arrays, the one form core/ uses: forced
// into core/'s sources in the page's build only.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif
