// F1 in Tessark.exe: the help call for the dialog in front, the failure box
// when no help can be started (the probe makes every help call fail, as it
// does where no help viewer exists), and the application title, taken from
// the executable's name, as the caption of that box.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/framework/layer_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/text.h"
#include "testing/e2e/tessark_session.h"

namespace tessark::e2e {
namespace {

using driver::MessageDialog;
using driver::Window;

std::string HelpFailed() { return Resources().String(IDS_LAYER_HELP_FAILED); }

// The executable's path with its extension replaced by ".HLP".
std::string HelpPathOf(const std::filesystem::path& executable) {
  std::filesystem::path help = executable;
  help.replace_extension(L".HLP");
  return driver::Utf8(help.wstring());
}

struct FrontCase {
  const char* name;
  bool about_in_front;
  std::uint32_t context;
};

class HelpKey : public testing::TestWithParam<FrontCase> {};

TEST_P(HelpKey, CallsHelpForTheDialogInFrontAndReportsTheFailure) {
  Session session;
  session.RequireHelpCapture();
  std::optional<Window> about;
  if (GetParam().about_in_front) about = session.OpenAbout();
  const Window& front = about ? *about : session.main();

  driver::PressKey(front, VK_F1);
  MessageDialog box = MessageDialog::Wait(session.program());
  EXPECT_EQ(box.text(), HelpFailed());
  EXPECT_EQ(box.caption(), ProgramTitle());
  EXPECT_EQ(box.icon(session.probe()), driver::StandardIcon::kExclamation);
  EXPECT_EQ(box.buttons(), std::vector<int>{IDOK});
  ASSERT_TRUE(box.window().owner().has_value());
  EXPECT_EQ(*box.window().owner(), front);
  EXPECT_FALSE(front.enabled());

  std::vector<driver::HelpCall> calls = session.probe().help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].window, session.main().handle());
  EXPECT_EQ(calls[0].file, HelpPathOf(session.program().executable()));
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, GetParam().context);

  // F1 while the failure box is shown opens nothing more.
  driver::PressKey(box.window(), VK_F1);
  session.probe().system_menu(session.main());  // answered after the key was handled
  EXPECT_EQ(session.probe().help_call_count(), 1);

  box.Press(IDOK);
  box.WaitClosed();
  if (about) {
    driver::WaitUntil([&] { return about->enabled(); }, "the About box enabled again");
    about->control(IDOK).click();
  }
  session.Settle();
  EXPECT_EQ(session.probe().help_call_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, HelpKey,
    testing::Values(FrontCase{"MainDialog", false, HID_BASE_RESOURCE + IDD_CONVERT},
                    FrontCase{"AboutBox", true, HID_BASE_RESOURCE + IDD_ABOUT}),
    CaseName());

struct ModifierCase {
  const char* name;
  unsigned modifiers;
};

class ModifiedHelpKey : public testing::TestWithParam<ModifierCase> {};

TEST_P(ModifiedHelpKey, OpensNothing) {
  Session session;
  session.RequireHelpCapture();
  session.probe().set_modifiers(GetParam().modifiers);
  driver::PressKey(session.main(), VK_F1, (GetParam().modifiers & driver::kAlt) != 0);
  session.probe().set_modifiers(driver::kNoModifiers);
  session.Settle();
  EXPECT_EQ(session.probe().help_call_count(), 0);
  EXPECT_TRUE(session.program().running());
}

INSTANTIATE_TEST_SUITE_P(Modifiers, ModifiedHelpKey,
                         testing::Values(ModifierCase{"Shift", driver::kShift},
                                         ModifierCase{"Ctrl", driver::kControl},
                                         ModifierCase{"Alt", driver::kAlt}),
                         CaseName());

struct NameCase {
  const char* name;
  const char* file_name;
  const char* title;
};

class ProgramName : public testing::TestWithParam<NameCase> {};

// A copy of the program under another name shows that name, without its
// extension, as the caption of its message boxes; the help file is named
// after it too.
TEST_P(ProgramName, GivesTheMessageBoxCaptionAndTheHelpFile) {
  ScratchFolder folder;
  std::filesystem::path copy = folder.CopyOfProgram(GetParam().file_name);
  {
    Session session(copy);
    session.RequireHelpCapture();
    EXPECT_EQ(session.main().text(), MainCaption());
    driver::PressKey(session.main(), VK_F1);
    MessageDialog box = MessageDialog::Wait(session.program());
    EXPECT_EQ(box.caption(), GetParam().title);
    EXPECT_EQ(box.text(), HelpFailed());
    std::vector<driver::HelpCall> calls = session.probe().help_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, HelpPathOf(copy));
    box.Press(IDOK);
    session.Settle();
    session.main().post_command(IDCANCEL);
    session.program().WaitForExit();
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, ProgramName,
                         testing::Values(NameCase{"Conv", "conv.exe", "conv"},
                                         NameCase{"TwoDots", "bmp.old.exe", "bmp.old"},
                                         // 乗 is 0x81 0x5C in code page 936: its second byte is a
                                         // backslash, which must not be taken for a separator.
                                         NameCase{"DoubleByteName", "表乗格.exe", "表乗格"}),
                         CaseName());

}  // namespace
}  // namespace tessark::e2e
