// Why a picture file was refused, for every format, BMP included: one table
// of causes, each in plain words without the file's name, for instance
// "PNG data is cut short" or "truncated pixel data at row 12". A cause that
// the program reading the file can lift (the pixel bound) says only what is
// wrong: how to lift it is for that program to add, from the fault.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessark {

enum class PictureFault {
  // Any format; "{f}" in the text is the format's name.
  kNotPicture,      // no format we know starts this way
  kCutShort,        // the file ends before its picture does
  kCorrupt,         // detail: what the codec library found wrong
  kUnsupported,     // detail: what kind of picture it is
  kOverPixelBound,  // detail: "W x H" (a TIFF's tiles: "tiles of W x H"); past the
                    // pixel bound the reader was given, or a side past 2^31 - 1
  kNoPixels,        // a side of zero
  kPaletteIndex,    // a pixel names a colour past its palette
  kNoPalette,       // an indexed picture without any colours
  kNotInThisBuild,  // a format this build has no decoder for
  kNoLibrary,       // detail: why the format's codec library cannot be loaded

  // BMP's own, from its decoder; the details are numbers.
  kNotBmp,                       // no "BM" at the start
  kBmpHeaderCut,                 // details: the bytes there, the bytes the headers need
  kBmpHeaderSize,                // detail: the header's size
  kBmpBitDepth,                  // detail: bits per pixel
  kBmpCompression,               // detail: the compression's number
  kBmpDepthForCompression,       // details: the compression's number, bits per pixel
  kBmpBadWidth,                  // detail: the width
  kBmpNoPixels,                  // details: width, height
  kBmpNoPlanes,                  // a plane count of 0
  kBmpPastLimits,                // details: width, height; past what any BMP may be
  kBmpTopDownRle,                // RLE rows stored top-down
  kBmpPixelOffset,               // detail: the pixel data's offset
  kBmpNoMasks,                   // bit fields whose masks are all 0
  kBmpTruncatedPixels,           // detail: the row
  kBmpTruncatedRle,              // detail: the row
  kBmpRleNoSize,                 // RLE with an image size of 0
  kBmpCompressedOverPixelBound,  // details: width, height, the bound the reader was given
  kBmpPaletteOverlap,            // details: row, palette entry, the entries there is room for
  kBmpFileChanged,               // detail: the byte at which the file ended early
};

// A refused picture file: what() is the cause, fault() which one it is.
class PictureError : public std::runtime_error {
 public:
  PictureError(PictureFault fault, const std::string& cause)
      : std::runtime_error(cause), fault_(fault) {}

  PictureFault fault() const noexcept { return fault_; }

 private:
  PictureFault fault_;
};

// Throws PictureError with the text of `fault` for a `format` such as "PNG":
// "{f}" in it becomes `format`, and each "{}" the next of `details` (nothing
// once they have run out).
[[noreturn]] void RefusePicture(PictureFault fault, std::string_view format,
                                std::initializer_list<std::string_view> details = {});
// The same with one detail.
[[noreturn]] void RefusePicture(PictureFault fault, std::string_view format,
                                std::string_view detail);

}  // namespace tessark
