/*
 * Turns a fault into the exception that carries it. The fault's number picks a text from a
 * constant table, the format's name and the details are filled into it from left to right, and the
 * result is thrown as a PictureError with the fault beside it. The table's order is checked while
 * compiling, so the lookup needs no search.
 */
#include "input/picture_error.h"

#include <cstddef>
#include <iterator>

namespace tessark {
namespace {

struct FaultText {
  PictureFault fault;
  const char* text;  // "{f}" is the format, each "{}" takes the next detail
};

// In the order of PictureFault, so that a fault's text is at its number.
constexpr FaultText kFaultTexts[] = {
    {PictureFault::kNotPicture, "not a picture file"},
    {PictureFault::kCutShort, "{f} data is cut short"},
    {PictureFault::kCorrupt, "{f} data is corrupt ({})"},
    {PictureFault::kUnsupported, "unsupported {f} picture: {}"},
    {PictureFault::kOverPixelBound, "picture too large: {}"},
    {PictureFault::kNoPixels, "{f} picture has no pixels"},
    {PictureFault::kPaletteIndex, "{f} data is corrupt (a pixel's palette index is out of range)"},
    {PictureFault::kNoPalette, "{f} picture has no colour table"},
    {PictureFault::kNotInThisBuild, "a {f} picture; this build of tessark reads BMP only"},
    {PictureFault::kNoLibrary, "{f} pictures need a library that cannot be loaded: {}"},

    {PictureFault::kNotBmp, "not a BMP file"},
    {PictureFault::kBmpHeaderCut, "header cut short: {} of {} bytes"},
    {PictureFault::kBmpHeaderSize, "unsupported header size {}"},
    {PictureFault::kBmpBitDepth, "unsupported bit depth {}"},
    {PictureFault::kBmpCompression, "unsupported compression {}"},
    {PictureFault::kBmpDepthForCompression, "compression {} with {} bits per pixel"},
    {PictureFault::kBmpBadWidth, "bad width {}"},
    {PictureFault::kBmpNoPixels, "picture has no pixels: {} x {}"},
    {PictureFault::kBmpNoPlanes, "plane count is 0"},
    {PictureFault::kBmpPastLimits, "picture too large: {} x {}"},
    {PictureFault::kBmpTopDownRle, "RLE picture stored top-down"},
    {PictureFault::kBmpPixelOffset, "pixel data offset {} points into the headers"},
    {PictureFault::kBmpNoMasks, "bit-field masks are all zero"},
    {PictureFault::kBmpTruncatedPixels, "truncated pixel data at row {}"},
    {PictureFault::kBmpTruncatedRle, "truncated RLE data at row {}"},
    {PictureFault::kBmpRleNoSize, "RLE data size is 0"},
    {PictureFault::kBmpCompressedOverPixelBound,
     "compressed picture too large: {} x {} is more than {} pixels"},
    {PictureFault::kBmpPaletteOverlap,
     "row {} uses palette entry {}, which lies inside the pixel data (the palette has room for "
     "{})"},
    {PictureFault::kBmpFileChanged, "the file changed while it was read (at byte {})"},
};

// A row out of place would give a fault its neighbour's words, so each row's own fault is compared
// with its index.
constexpr bool EveryFaultAtItsNumber() {
  for (std::size_t i = 0; i < std::size(kFaultTexts); ++i) {
    if (static_cast<std::size_t>(kFaultTexts[i].fault) != i) return false;
  }
  // The loop alone would pass a table that ends too soon. kBmpFileChanged stands here as the last
  // fault; one added after it must take its place in this line.
  return static_cast<std::size_t>(PictureFault::kBmpFileChanged) + 1 == std::size(kFaultTexts);
}
static_assert(EveryFaultAtItsNumber(), "kFaultTexts must list every fault, in order");

}  // namespace

void RefusePicture(PictureFault fault, std::string_view format,
                   std::initializer_list<std::string_view> details) {
  const char* text = kFaultTexts[static_cast<std::size_t>(fault)].text;
  std::string message;
  auto detail = details.begin();
  // Only the table's text is scanned: braces inside the format or a detail are copied as they are.
  for (const char* p = text; *p != '\0'; ++p) {
    // The tests run left to right and stop at the first mismatch, so none reads past the closing
    // zero of the text.
    if (p[0] == '{' && p[1] == 'f' && p[2] == '}') {
      message += format;
      // With the loop's own step this passes all three characters of "{f}".
      p += 2;
    } else if (p[0] == '{' && p[1] == '}') {
      if (detail != details.end()) message += *detail++;
      ++p;
    } else {
      message += *p;
    }
  }
  throw PictureError(fault, message);
}

// The braces choose the overload that takes a list; a bare `detail` would call this function again
// without end.
void RefusePicture(PictureFault fault, std::string_view format, std::string_view detail) {
  RefusePicture(fault, format, {detail});
}

}  // namespace tessark
