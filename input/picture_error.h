// Why a picture file was refused, for every format but BMP (whose decoder
// keeps its own texts): one table of causes, each in plain words without the
// file's name, for instance "PNG data is cut short".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessark {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PictureFault {
  kNotPicture,      // no format we know starts this way
  kCutShort,        // the file ends before its picture does
  kCorrupt,         // detail: what the codec library found wrong
  kUnsupported,     // detail: what kind of picture it is
  kTooLarge,        // detail: "W x H"
  kNoPixels,        // a side of zero
  kPaletteIndex,    // a pixel names a colour past its palette
  kNoPalette,       // an indexed picture without any colours
  kNotInThisBuild,  // a format this build has no decoder for
  kNoLibrary,       // detail: why the format's codec library cannot be loaded
};

// Throws PictureError with the text of `fault` for a `format` such as "PNG";
// `detail` fills in what the fault's text leaves open.
[[noreturn]] void RefusePicture(PictureFault fault, std::string_view format,
                                std::string_view detail = {});

}  // namespace tessark
