// A shared library loaded while the program runs, when something first
// needs it, rather than by the loader before main: a library the run never
// uses then costs it nothing. Once loaded it stays loaded until the process
// ends, as a linked library would, so what it hands out never dangles.
// POSIX only: what uses it, the codec adapters, is left out of the Windows
// build.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace tessark {

// Why a library or one of its symbols could not be had, in the loader's own
// words (they name the library).
class SharedLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SharedLibrary {
 public:
  // Loads the library that the loader knows as `soname` (or finds it loaded
  // already), resolving all its symbols now. Throws SharedLibraryError.
  explicit SharedLibrary(const char* soname);

  // Points `call` at the library's function `symbol`. Throws
  // SharedLibraryError when the library has none of that name.
  template <typename Function>
  void Bind(Function*& call, const char* symbol) const {
    void* address = Find(symbol);
    static_assert(sizeof(call) == sizeof(address));
    std::memcpy(&call, &address, sizeof(call));
  }

 private:
  void* Find(const char* symbol) const;

  void* handle_;
  std::string soname_;
};

}  // namespace tessark
