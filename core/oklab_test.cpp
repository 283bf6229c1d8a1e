#include "core/oklab.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

TEST(Oklab, LightnessFollowsTheEye) {
  EXPECT_NEAR(LabOf({0, 0, 0}).l, 0.0f, 1e-4f);
  EXPECT_NEAR(LabOf({255, 255, 255}).l, 1.0f, 1e-3f);
  const Lab grey = LabOf({119, 119, 119});
  EXPECT_NEAR(grey.l, 0.57f, 0.01f);
  EXPECT_NEAR(grey.a, 0.0f, 1e-3f);
  EXPECT_NEAR(grey.b, 0.0f, 1e-3f);
  // Yellow looks much lighter than blue of the same RGB strength.
  EXPECT_GT(LabOf({255, 255, 0}).l, LabOf({0, 0, 255}).l + 0.4f);
}

}  // namespace
}  // namespace tessark
