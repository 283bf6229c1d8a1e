/*
 * Runs refusals through closures, one for each case, and compares both the words and the fault of
 * the error thrown. Between them the cases have one detail, none, several in order, and fewer than
 * the text asks for.
 */
#include "input/picture_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessark {
namespace {

struct FillCase {
  std::function<void()> refuse;
  PictureFault fault;
  std::string text;
};

// "{f}" takes the format, each "{}" the next detail in turn, and a "{}"
// past the last detail takes nothing; the error keeps its fault.
TEST(RefusePicture, FillsTheFaultsTextAndKeepsTheFault) {
  // The header case gives one detail for two places: the second stays empty, which leaves two
  // spaces in "17 of  bytes".
  const FillCase cases[] = {
      {[] { RefusePicture(PictureFault::kCorrupt, "PNG", "bad CRC"); }, PictureFault::kCorrupt,
       "PNG data is corrupt (bad CRC)"},
      {[] { RefusePicture(PictureFault::kNotInThisBuild, "JPEG"); }, PictureFault::kNotInThisBuild,
       "a JPEG picture; this build of tessark reads BMP only"},
      {[] {
         RefusePicture(PictureFault::kBmpPaletteOverlap, "BMP", {"3", "7", "5"});
       },
       PictureFault::kBmpPaletteOverlap,
       "row 3 uses palette entry 7, which lies inside the pixel data (the palette has room for "
       "5)"},
      {[] { RefusePicture(PictureFault::kBmpHeaderCut, "BMP", {"17"}); },
       PictureFault::kBmpHeaderCut, "header cut short: 17 of  bytes"},
      {[] { RefusePicture(PictureFault::kBmpFileChanged, "BMP", {"4096"}); },
       PictureFault::kBmpFileChanged, "the file changed while it was read (at byte 4096)"},
  };
  for (const FillCase& c : cases) {
    try {
      c.refuse();
      // A call that returned would otherwise pass unnoticed, as the checks sit in the handler.
      ADD_FAILURE() << c.text << ": nothing thrown";
    } catch (const PictureError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
      EXPECT_EQ(e.fault(), c.fault) << c.text;
    }
  }
}

}  // namespace
}  // namespace tessark
