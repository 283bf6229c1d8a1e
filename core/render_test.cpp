#include "core/render.h"

#include <gtest/gtest.h>

#include "core/memory_raster.h"

namespace tessark {
namespace {

TEST(RenderCharPicture, TwoByTwoExample) {
  MemoryRaster r(2, 2);
  r.set_pixel(0, 0, {0, 0, 0});
  r.set_pixel(1, 0, {255, 255, 255});
  r.set_pixel(0, 1, {255, 0, 0});
  r.set_pixel(1, 1, {128, 128, 128});
  EXPECT_EQ(RenderCharPicture(r), std::string("# \r\nX/\r\n"));
}

}  // namespace
}  // namespace tessark
