// The driver's reading of Tessark.exe's resources, where the end-to-end
// tests do not reach it: what is not there is an error naming it, never an
// empty text that a test would then look for on screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/driver/resources.h"
#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

TEST(ProgramResources, ReadsBothKindsOfDialogTemplate) {
  // The About box is a plain template, the main dialog an extended one.
  const driver::DialogTexts about = Resources().Dialog(IDD_ABOUT);
  const driver::DialogTexts main = Resources().Dialog(IDD_CONVERT);
  EXPECT_FALSE(about.caption.empty());
  EXPECT_FALSE(main.caption.empty());
  ASSERT_EQ(main.controls.size(), 1u);
  EXPECT_EQ(main.controls[0].id, IDC_CONVERT);
  EXPECT_EQ(main.controls[0].window_class, "Button");
  ASSERT_FALSE(about.controls.empty());
  // The icon control names its picture by number.
  EXPECT_EQ(about.controls[0].window_class, "Static");
  std::string icon = "#";
  icon += std::to_string(IDI_APP);  // appended: GCC 12's -Wrestrict false alarm
  EXPECT_EQ(about.controls[0].text, icon);
  EXPECT_FALSE(about.control(IDOK).empty());
}

TEST(ProgramResources, WhatIsNotThereIsAnError) {
  EXPECT_THROW(Resources().String(0x7FFF), driver::DriverError);
  EXPECT_THROW(Resources().Dialog(IDD_ABOUT + 1000), driver::DriverError);
  EXPECT_THROW(Resources().Dialog(IDD_CONVERT).control(IDOK), driver::DriverError);
  ScratchFolder folder;
  EXPECT_THROW(driver::ProgramResources(folder.path() / L"missing.exe"), driver::DriverError);
}

}  // namespace
}  // namespace tessark::e2e
