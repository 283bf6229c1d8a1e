// The main dialog of Tessark.exe as a user meets it: caption, its one button,
// the system menu's About entry, the window icons, and every way it ends.
#include <gtest/gtest.h>
#include <windows.h>

#include "testing/driver/dialogs.h"
#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

using driver::Window;

// The expected texts come from the program's own resources, so rewording the dialog needs no
// change here, while a changed style or a second control does.
TEST(MainDialog, HasTheCaptionAndOneButton) {
  Session session;
  const Window& main = session.main();
  const driver::DialogTexts texts = Resources().Dialog(IDD_CONVERT);
  EXPECT_EQ(main.text(), texts.caption);
  // The template's style; the system adds WS_CLIPSIBLINGS to a top-level window.
  constexpr DWORD kTemplateStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // Only the template's bits are compared, so a style that the system adds does not fail the test.
  EXPECT_EQ(main.style() & kTemplateStyle, kTemplateStyle);
  EXPECT_EQ(main.style() & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD), 0u);
  EXPECT_NE(main.ex_style() & WS_EX_APPWINDOW, 0u);
  EXPECT_FALSE(main.owner().has_value());
  EXPECT_TRUE(main.enabled());

  std::vector<Window> children = main.children();
  // ASSERT, because children[0] is read next.
  ASSERT_EQ(children.size(), 1u);
  const Window& button = children[0];
  EXPECT_EQ(button.control_id(), kConvertButton);
  EXPECT_EQ(button.class_name(), "Button");
  EXPECT_EQ(button.text(), texts.control(kConvertButton));
  // The button type is a number within these bits, not a flag. BS_PUSHBUTTON is 0, so the whole
  // field has to be compared; a default push button would give 1 and fail.
  EXPECT_EQ(button.style() & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_NE(button.style() & WS_TABSTOP, 0u);
  EXPECT_TRUE(button.visible());
  EXPECT_TRUE(button.enabled());

  // The system gives the focus to the first tab stop as the dialog opens.
  driver::WaitUntil(
      [&] {
        auto focus = driver::FocusOf(main.thread_id());
        return focus && *focus == button;
      },
      "the keyboard focus on the convert button");
}

TEST(MainDialog, SystemMenuEndsWithSeparatorAndAbout) {
  Session session;
  std::vector<driver::MenuEntry> menu = session.probe().system_menu(session.main());
  // Close, the separator and About make three at least. This also keeps menu.size() - 2 from
  // wrapping below zero.
  ASSERT_GE(menu.size(), 3u);
  const driver::MenuEntry& separator = menu[menu.size() - 2];
  const driver::MenuEntry& about = menu.back();
  EXPECT_TRUE(separator.separator);
  EXPECT_FALSE(about.separator);
  EXPECT_EQ(about.id, kAboutCommand);
  EXPECT_EQ(about.text, Resources().String(IDS_ABOUT_ITEM));
  EXPECT_FALSE(about.disabled);
  // The platform's own Close entry stays in front of them.
  bool has_close = false;
  // Leaves out the last two entries, checked above: of 9 entries it looks at 0 to 6. Adding to i
  // avoids an unsigned subtraction.
  for (std::size_t i = 0; i + 2 < menu.size(); ++i) has_close |= menu[i].id == SC_CLOSE;
  EXPECT_TRUE(has_close);
}

TEST(MainDialog, WindowIconsAreTheDragIcon) {
  Session session;
  driver::WindowIcons icons = session.probe().icons(session.main());
  // Comes first because three missing icons would compare equal to each other.
  EXPECT_NE(icons.big.handle, 0u);
  EXPECT_EQ(icons.small.handle, icons.big.handle);
  EXPECT_EQ(icons.drag.handle, icons.big.handle);
  EXPECT_EQ(icons.big.width, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icons.big.height, GetSystemMetrics(SM_CYICON));
  EXPECT_GT(icons.big.bits_per_pixel, 0);
}

// A plain function pointer, so the lambdas in the list of cases must not capture anything.
struct EndCase {
  const char* name;
  void (*end)(const Window& main);
};

class MainDialogEnd : public testing::TestWithParam<EndCase> {};

// After the exit the main window must be gone, and so must any other top-level window of the
// process, such as a message box left open.
TEST_P(MainDialogEnd, EndsTheProgram) {
  Session session;
  GetParam().end(session.main());
  session.program().WaitForExit();
  EXPECT_FALSE(session.main().exists());
  EXPECT_TRUE(driver::TopWindows(session.program().process_id()).empty());
}

// The dialog has no OK button, so OkCommand posts IDOK to it directly.
INSTANTIATE_TEST_SUITE_P(
    Ways, MainDialogEnd,
    testing::Values(
        EndCase{"Escape", [](const Window& main) { driver::PressKey(main, VK_ESCAPE); }},
        EndCase{"AltF4", [](const Window& main) { driver::PressKey(main, VK_F4, true); }},
        EndCase{"CloseCommand", [](const Window& main) { main.post_syscommand(SC_CLOSE); }},
        EndCase{"CloseBox", [](const Window& main) { driver::ClickCloseBox(main); }},
        EndCase{"OkCommand", [](const Window& main) { main.post_command(IDOK); }}),
    CaseName());

}  // namespace
}  // namespace tessark::e2e
