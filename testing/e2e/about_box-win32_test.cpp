// The About box of Tessark.exe: opened from the main dialog's system menu,
// modal over it, and closed every way a user closes it.
#include <gtest/gtest.h>
#include <windows.h>

#include "testing/driver/dialogs.h"
#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

using driver::Window;

// Opens the About box in a fresh Session for each test, looks at it from outside through Window,
// and closes it again. Its look is compared with the program's own dialog template and window
// icon, so the expected values follow the resources. The parameterised tests run one body over a
// table, of ways to close the box or of system commands to post. Closing is asynchronous, since
// clicks and keys are posted, so a test waits or calls Settle before it checks what is left.
TEST(AboutBox, OpensOwnedByTheMainDialogWhichWaitsDisabled) {
  Session session;
  Window about = session.OpenAbout();
  ASSERT_TRUE(about.owner().has_value());
  EXPECT_EQ(*about.owner(), session.main());
  EXPECT_FALSE(session.main().enabled());
  EXPECT_TRUE(about.enabled());
  const driver::DialogTexts texts = Resources().Dialog(IDD_ABOUT);
  EXPECT_EQ(about.control(IDOK, L"Button").text(), texts.control(IDOK));
  EXPECT_EQ(about.control(IDOK).style() & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));

  // Every control of the template is there, in its order, with its text.
  const std::vector<Window> children = about.children();
  // The loop indexes both lists with one counter, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(children.size(), texts.controls.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const driver::TemplateControl& control = texts.controls[i];
    SCOPED_TRACE(control.text);
    EXPECT_EQ(children[i].class_name(), control.window_class);
    // Compares the low 16 bits as a signed number, so an identifier reported as 65535 counts as
    // -1.
    EXPECT_EQ(static_cast<std::int16_t>(children[i].control_id()), control.id);
    // The style alone does not identify an icon, as type bits mean different things per class: 3
    // is SS_ICON for a Static but BS_AUTOCHECKBOX for a Button. The text of an icon control is
    // left out of the comparison.
    const bool icon =
        (children[i].style() & SS_TYPEMASK) == SS_ICON && control.window_class == "Static";
    if (!icon) {
      EXPECT_EQ(children[i].text(), control.text);
    }
  }
  EXPECT_FALSE(driver::MessageDialog::Find(session.program()).has_value());

  about.control(IDOK).click();
  driver::WaitGone(about, "the About box");
  session.Settle();
}

TEST(AboutBox, ShowsTheApplicationIcon) {
  Session session;
  Window about = session.OpenAbout();
  std::optional<Window> picture;
  for (const Window& child : about.children())
    if (child.class_name() == "Static" && (child.style() & SS_TYPEMASK) == SS_ICON) picture = child;
  ASSERT_TRUE(picture.has_value());
  driver::WindowIcons shown = session.probe().icons(*picture);
  driver::WindowIcons window_icons = session.probe().icons(session.main());
  // Checked separately because two missing icons, both 0, would pass the equality below.
  EXPECT_NE(shown.shown.handle, 0u);
  EXPECT_EQ(shown.shown.handle, window_icons.big.handle);
  about.control(IDOK).click();
  session.Settle();
}

struct CloseCase {
  const char* name;
  // A plain function pointer, which works because the lambdas in the table capture nothing.
  void (*close)(const Window& about);
};

class AboutBoxClose : public testing::TestWithParam<CloseCase> {};

TEST_P(AboutBoxClose, LeavesTheMainDialogEnabledAndActive) {
  Session session;
  Window about = session.OpenAbout();
  // Shows that the main dialog really was blocked before the box is closed.
  ASSERT_FALSE(session.main().enabled());
  GetParam().close(about);
  driver::WaitGone(about, "the About box");
  session.Settle();
  EXPECT_TRUE(session.program().running());
  EXPECT_EQ(session.main().text(), MainCaption());
  // Activation follows the box's end; the focus comes back to the button.
  const Window button = session.main().control(kConvertButton);
  // Polled, because the focus may return after the box has gone. FocusOf falls back to the active
  // window when nothing has the focus, so only equality with the button counts.
  driver::WaitUntil(
      [&] {
        auto focus = driver::FocusOf(session.main().thread_id());
        return focus && *focus == button;
      },
      "the keyboard focus back on the convert button");
}

// The ways take different paths: a button click message, keys posted to the box's focus window, a
// posted system command, and real mouse input for the close box. Alt+F4 passes true so that it
// arrives as WM_SYSKEYDOWN.
INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBoxClose,
    testing::Values(
        CloseCase{"OkButton", [](const Window& about) { about.control(IDOK).click(); }},
        CloseCase{"Enter", [](const Window& about) { driver::PressKey(about, VK_RETURN); }},
        CloseCase{"Escape", [](const Window& about) { driver::PressKey(about, VK_ESCAPE); }},
        CloseCase{"CloseCommand", [](const Window& about) { about.post_syscommand(SC_CLOSE); }},
        CloseCase{"CloseBox", [](const Window& about) { driver::ClickCloseBox(about); }},
        CloseCase{"AltF4", [](const Window& about) { driver::PressKey(about, VK_F4, true); }}),
    CaseName());

struct CommandCase {
  const char* name;
  WPARAM command;
  bool opens_about;
};

class SystemCommand : public testing::TestWithParam<CommandCase> {};

// The system keeps the low four bits of a system command for itself.
TEST_P(SystemCommand, OpensAboutOnlyForItsIdentifierWithAnyLowBits) {
  Session session;
  session.main().post_syscommand(GetParam().command);
  // A command that should open nothing has no window to wait for; Settle and the running check
  // cover that case.
  if (GetParam().opens_about) {
    Window about = driver::WaitForDialog(session.program().process_id(), AboutCaption());
    about.control(IDOK).click();
  }
  session.Settle();
  EXPECT_TRUE(session.program().running());
}

// Setting the low four bits must not change the command, while adding 0x10 makes a different one.
// If the identifier were 0x0010, then 0x001F masked with 0xFFF0 would still be 0x0010, but 0x0020
// would not.
INSTANTIATE_TEST_SUITE_P(Identifiers, SystemCommand,
                         testing::Values(CommandCase{"About", ID_SYS_ABOUT, true},
                                         CommandCase{"AboutLowBits", ID_SYS_ABOUT | 0xF, true},
                                         CommandCase{"Next", ID_SYS_ABOUT + 0x10, false}),
                         CaseName());

}  // namespace
}  // namespace tessark::e2e
