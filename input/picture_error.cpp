#include "input/picture_error.h"

namespace tessark {
namespace {

struct FaultText {
  PictureFault fault;
  const char* text;  // {f} is the format, {d} the detail
};

constexpr FaultText kFaultTexts[] = {
    {PictureFault::kNotPicture, "not a picture file"},
    {PictureFault::kCutShort, "{f} data is cut short"},
    {PictureFault::kCorrupt, "{f} data is corrupt ({d})"},
    {PictureFault::kUnsupported, "unsupported {f} picture: {d}"},
    {PictureFault::kTooLarge, "picture too large: {d} (see --max-pixels)"},
    {PictureFault::kNoPixels, "{f} picture has no pixels"},
    {PictureFault::kPaletteIndex, "{f} data is corrupt (a pixel's palette index is out of range)"},
    {PictureFault::kNoPalette, "{f} picture has no colour table"},
    {PictureFault::kNotInThisBuild, "a {f} picture; this build of tessark reads BMP only"},
    {PictureFault::kNoLibrary, "{f} pictures need a library that cannot be loaded: {d}"},
};

}  // namespace

void RefusePicture(PictureFault fault, std::string_view format, std::string_view detail) {
  const char* text = "unreadable picture";
  for (const FaultText& entry : kFaultTexts) {
    if (entry.fault == fault) text = entry.text;
  }
  std::string message;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '{' && (p[1] == 'f' || p[1] == 'd') && p[2] == '}') {
      message += p[1] == 'f' ? format : detail;
      p += 2;
    } else {
      message += *p;
    }
  }
  throw PictureError(message);
}

}  // namespace tessark
