// How an adapter reaches its codec library: not linked into the program but
// loaded when the first picture of its format is opened. Linked, the codec
// libraries and what they pull in (15 shared objects, among them libtiff's
// seven and a second C++ runtime) were most of what every process paid
// before its first pixel, a BMP's or --version's included.
//
// An adapter lists the functions it calls and reaches them through one
// struct, loaded once per process:
//
//   #define SPNG_CALLS(X) X(spng_ctx_new) X(spng_ctx_free)
//   struct SpngCalls { SPNG_CALLS(TESSARK_CODEC_CALL) };
//   const SpngCalls& Spng() {
//     static const SpngCalls loaded = LoadCodecCalls<SpngCalls>(kFormat, [](SpngCalls& calls) {
//       const SharedLibrary library(TESSARK_SPNG_SONAME);
//       SPNG_CALLS(TESSARK_BIND_CODEC_CALL)
//     });
//     return loaded;
//   }
//
// and calls Spng().spng_ctx_new(0). The library's own header still gives
// every call its type; the sonames come from the build, read from the very
// files it compiled against (input/CMakeLists.txt).
#pragma once

#include "input/picture_error.h"
#include "platform/shared_library.h"

// A member of a calls struct: a pointer of the type the library's header
// declares for `name`.
#define TESSARK_CODEC_CALL(name) decltype(&::name) name = nullptr;
// Inside LoadCodecCalls's `bind`, with `library` and `calls` in scope.
#define TESSARK_BIND_CODEC_CALL(name) library.Bind(calls.name, #name);

namespace tessark {

// The calls `bind` fills in from the libraries it loads. A library that
// cannot be loaded, or lacks a call, refuses the picture (PictureError),
// naming the `format` and the loader's reason; the next picture tries again.
template <typename Calls, typename Bind>
Calls LoadCodecCalls(const char* format, Bind bind) {
  try {
    Calls calls;
    bind(calls);
    return calls;
  } catch (const SharedLibraryError& error) {
    RefusePicture(PictureFault::kNoLibrary, format, error.what());
  }
}

}  // namespace tessark
