// The driver against a small dialog program of its own (driver_fixture.exe):
// each helper must see what the program really shows, and each wait must
// fail when the program does not do what was waited for.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/scoped_handle.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/probe.h"
#include "testing/driver/program.h"
#include "testing/driver/text.h"
#include "testing/driver/window.h"

namespace tessark::driver {
namespace {

constexpr char kCaption[] = "Driver fixture";
// In the fixture, the open button leads to a file dialog and then a box with the chosen path; the
// stop button leads straight to a box.
constexpr int kOpenButton = 1000;
constexpr int kStopButton = 1001;

// Names a parameterised case after its `name` field.
struct CaseName {
  // Works for any parameter struct with a name field. GoogleTest needs these names unique within a
  // suite and without spaces, hence spellings such as CloseCommand.
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// Gives each test a fresh fixture process. Both members are optional because they can only be
// filled in SetUp; when the test object goes, the Program still held here ends its process, even
// after a failed assertion.
class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    program_.emplace(Program::Start(OwnFolder() / "driver_fixture.exe"));
    // The process exists before its dialog does, so the window has to be waited for.
    main_.emplace(WaitForDialog(program_->process_id(), kCaption));
  }

  // Must not be called once a test has reset program_, as the optional is then empty.
  Program& program() { return *program_; }
  const Window& main() { return *main_; }

  std::optional<Program> program_;
  std::optional<Window> main_;
};

// A temporary folder of the test's own, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    // The process id keeps parallel test runs apart and the counter keeps folders within one run
    // apart, as in tessark-driver-1234-1 and tessark-driver-1234-2.
    path_ = std::filesystem::temp_directory_path() /
            ("tessark-driver-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++count_));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code does not throw on a file still in use; an exception leaving
    // a destructor would end the whole test run.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path File(const std::string& name, const std::string& content = "x") const {
    std::filesystem::path file = path_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another process is given the path.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

TEST_F(DriverTest, ReadsCaptionControlsStylesAndState) {
  EXPECT_EQ(main().text(), kCaption);
  EXPECT_EQ(main().class_name(), "#32770");
  EXPECT_EQ(main().control(kOpenButton).text(), "Open");
  EXPECT_EQ(main().control(kStopButton, L"Button").text(), "Stop");
  // The number exists but belongs to another class, so both must match for a control to be found.
  EXPECT_FALSE(main().find_control(kOpenButton, L"Edit").has_value());
  EXPECT_FALSE(main().find_control(IDOK).has_value());
  EXPECT_NE(main().style() & WS_SYSMENU, 0u);
  EXPECT_EQ(main().style() & WS_MINIMIZEBOX, 0u);
  EXPECT_TRUE(main().enabled());
  EXPECT_FALSE(main().owner().has_value());
  EXPECT_EQ(main().process_id(), program().process_id());
  // For an absent control, control() throws where find_control() above returns an empty optional.
  EXPECT_THROW(main().control(4242), DriverError);
}

TEST_F(DriverTest, FocusIsTheFirstTabStop) {
  // The focus belongs to another process and may not be set yet when the dialog appears, so it is
  // polled; an empty answer just means another try.
  WaitUntil(
      [&] {
        auto focus = FocusOf(main().thread_id());
        return focus && focus->control_id() == kOpenButton;
      },
      "the focus on the open button");
  PressKey(main(), VK_TAB);
  WaitUntil(
      [&] {
        auto focus = FocusOf(main().thread_id());
        return focus && focus->control_id() == kStopButton;
      },
      "the focus on the stop button after Tab");
}

TEST_F(DriverTest, ProbeReadsTheSystemMenuFromInside) {
  // From outside, the program's system menu is out of reach.
  EXPECT_EQ(GetSystemMenu(main().handle(), FALSE), nullptr);
  Probe probe = Probe::Attach(main());
  std::vector<MenuEntry> menu = probe.system_menu(main());
  // Fatal on failure, because the next lines index from the end of the list.
  ASSERT_GE(menu.size(), 3u);
  const MenuEntry& separator = menu[menu.size() - 2];
  const MenuEntry& about = menu.back();
  EXPECT_TRUE(separator.separator);
  EXPECT_EQ(separator.id, 0u);
  EXPECT_FALSE(about.separator);
  // The same number is posted as a system command in a later test. Windows uses the low four bits
  // of such commands itself, so a program's own ones are multiples of 0x10.
  EXPECT_EQ(about.id, 0x10u);
  EXPECT_EQ(about.text, "About the fixture");
  EXPECT_FALSE(about.disabled);
}

TEST_F(DriverTest, ProbeReadsIconsAndDragIcon) {
  Probe probe = Probe::Attach(main());
  WindowIcons icons = probe.icons(main());
  EXPECT_NE(icons.big.handle, 0u);
  EXPECT_NE(icons.small.handle, 0u);
  EXPECT_NE(icons.big.handle, icons.small.handle);
  // The icon shown while dragging must be the very handle of the big icon, not merely one of equal
  // size.
  EXPECT_EQ(icons.drag.handle, icons.big.handle);
  EXPECT_EQ(icons.big.width, 32);
  EXPECT_EQ(icons.big.height, 32);
  EXPECT_EQ(icons.small.width, 16);
  EXPECT_EQ(icons.small.height, 16);
  EXPECT_EQ(icons.shown.handle, 0u);  // a dialog is no static control
}

// The second probe attaches while the first is still alive and already used, so attaching must
// cope with a program that has a probe in it.
TEST_F(DriverTest, ASecondProbeOnTheSameProgramAnswersToo) {
  Probe first = Probe::Attach(main());
  first.system_menu(main());
  Probe second = Probe::Attach(main());
  EXPECT_EQ(second.system_menu(main()).back().id, 0x10u);
}

TEST_F(DriverTest, SystemCommandOpensAnOwnedBoxAndDisablesTheMain) {
  Probe probe = Probe::Attach(main());
  // The box runs its own modal loop inside the handling of this command, so the test has to go on
  // while the command is still being handled.
  main().post_syscommand(0x10);
  MessageDialog box = MessageDialog::Wait(program());
  EXPECT_EQ(box.caption(), "About the fixture");
  EXPECT_EQ(box.text(), "A dialog for the driver's tests.");
  EXPECT_EQ(box.icon(probe), StandardIcon::kQuestion);
  EXPECT_EQ(box.buttons(), std::vector<int>{IDOK});
  ASSERT_TRUE(box.window().owner().has_value());
  EXPECT_EQ(*box.window().owner(), main());
  EXPECT_FALSE(main().enabled());
  box.Press(IDOK);
  box.WaitClosed();
  // Beyond the box being gone, this checks that the main window has been enabled again.
  WaitSettled(program(), main());
}

// Only the stop branch of the test compares text. With the open button the box shows the path of a
// temporary file, which is known only at run time.
struct BoxCase {
  const char* name;
  int button;
  const char* text;
  StandardIcon icon;
};

class MessageBoxIconTest : public DriverTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxIconTest, TellsTheStandardIconsApart) {
  Probe probe = Probe::Attach(main());
  if (GetParam().button == kOpenButton) {
    TempFolder folder;
    // The file must really exist, or the dialog would refuse it and Choose would run out of time.
    std::filesystem::path file = folder.File("pick.txt");
    main().control(kOpenButton).click();
    FileDialog::Wait(program()).Choose(Utf8(file.wstring()));
    MessageDialog box = MessageDialog::Wait(program());
    EXPECT_EQ(box.text(), Utf8(file.wstring()));
    EXPECT_EQ(box.icon(probe), GetParam().icon);
    box.Press();
  } else {
    main().control(GetParam().button).click();
    MessageDialog box = MessageDialog::Wait(program());
    EXPECT_EQ(box.text(), GetParam().text);
    EXPECT_EQ(box.icon(probe), GetParam().icon);
    EXPECT_TRUE(box.has_icon());
    box.Press();
  }
  WaitSettled(program(), main());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxIconTest,
    testing::Values(BoxCase{"Stop", kStopButton, "Stopped.", StandardIcon::kHand},
                    BoxCase{"Information", kOpenButton, "", StandardIcon::kAsterisk}),
    CaseName());

TEST_F(DriverTest, FileDialogShowsFiltersAndTakesATypedName) {
  TempFolder folder;
  // The space in the name checks that an unquoted path is taken as one file and not split in two.
  std::filesystem::path file = folder.File("typed name.txt");
  main().control(kOpenButton).click();
  FileDialog dialog = FileDialog::Wait(program());
  EXPECT_FALSE(main().enabled());
  // These are display texts only, so a pattern appears just where the program wrote it into the
  // text, as in the first entry.
  EXPECT_EQ(dialog.filters(), (std::vector<std::string>{"Text files (*.txt)", "All files"}));
  EXPECT_EQ(dialog.name(), "");
  dialog.Type(Utf8(file.wstring()));
  EXPECT_EQ(dialog.name(), Utf8(file.wstring()));
  dialog.Open();
  dialog.WaitClosed();
  MessageDialog box = MessageDialog::Wait(program());
  EXPECT_EQ(box.caption(), "chosen");
  EXPECT_EQ(box.text(), Utf8(file.wstring()));
  box.Press();
  WaitSettled(program(), main());
}

TEST_F(DriverTest, FileDialogRefusesAMissingFile) {
  TempFolder folder;
  main().control(kOpenButton).click();
  FileDialog dialog = FileDialog::Wait(program());
  // Creating here.txt is only a way to get the folder's path: the folder exists and the file named
  // in it does not.
  dialog.Type(Utf8((folder.File("here.txt").parent_path() / "not-here.txt").wstring()));
  dialog.Open();
  // The dialog answers with a box of its own and stays open.
  MessageDialog refusal = MessageDialog::Wait(program());
  EXPECT_TRUE(dialog.window().visible());
  // The boxes are closed from the innermost outwards, the refusal first and then the file dialog
  // that owns the screen beneath it.
  refusal.Press();
  refusal.WaitClosed();
  dialog.Cancel();
  dialog.WaitClosed();
  WaitSettled(program(), main());
}

struct DismissCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas below capture nothing.
  void (*dismiss)(const FileDialog&);
};

class FileDialogDismissTest : public DriverTest, public testing::WithParamInterface<DismissCase> {};

TEST_P(FileDialogDismissTest, ClosesWithoutAChoice) {
  TempFolder folder;
  main().control(kOpenButton).click();
  FileDialog dialog = FileDialog::Wait(program());
  // An existing file is typed first, so a dismissal that wrongly acted as Open would bring up the
  // fixture's box with the path, which the last check would notice.
  dialog.Type(Utf8(folder.File("pick.txt").wstring()));
  GetParam().dismiss(dialog);
  dialog.WaitClosed();
  WaitSettled(program(), main());
  EXPECT_FALSE(MessageDialog::Find(program()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FileDialogDismissTest,
    testing::Values(DismissCase{"Cancel", [](const FileDialog& d) { d.Cancel(); }},
                    DismissCase{"Escape", [](const FileDialog& d) { d.Escape(); }},
                    DismissCase{"CloseCommand",
                                [](const FileDialog& d) { d.window().post_syscommand(SC_CLOSE); }}),
    CaseName());

TEST_F(DriverTest, SettlingFailsWhileABoxIsShown) {
  main().control(kStopButton).click();
  MessageDialog box = MessageDialog::Wait(program());
  try {
    // The box stays open throughout, so the 100 ms of quiet can never be reached and the wait must
    // fail after 600 ms.
    WaitSettled(program(), main(), Milliseconds(100), Milliseconds(600));
    ADD_FAILURE() << "settled with a box open";
  } catch (const DriverError& error) {
    // The quotes matter: the main window's "Driver fixture" does not contain the box's caption
    // with a quote directly before it, so only the box can match.
    EXPECT_NE(std::string(error.what()).find("\"fixture\""), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("disabled"), std::string::npos) << error.what();
  }
  box.Press();
  WaitSettled(program(), main());
}

TEST_F(DriverTest, WaitsRunOutWithTheirReason) {
  try {
    WaitForDialog(program().process_id(), "No such caption", Milliseconds(200));
    ADD_FAILURE() << "found a dialog that does not exist";
  } catch (const DriverError& error) {
    EXPECT_NE(std::string(error.what()).find("No such caption"), std::string::npos) << error.what();
  }
  // Nothing has asked the program to end, so waiting for its exit has to fail too.
  EXPECT_THROW(program().WaitForExit(Milliseconds(100)), DriverError);
}

TEST_F(DriverTest, HelpCallsAreRecordedAndFail) {
  Probe probe = Probe::Attach(main());
  // The probe is attached before the key is pressed, so that the help call it leads to is
  // recorded.
  EXPECT_EQ(probe.patched_imports(), 1);
  PressKey(main(), VK_F1);
  // The fixture shows this box once its help call has failed, so by now the call is in the probe's
  // record.
  MessageDialog box = MessageDialog::Wait(program());
  EXPECT_EQ(box.text(), "No help.");
  EXPECT_EQ(box.icon(probe), StandardIcon::kExclamation);
  std::vector<HelpCall> calls = probe.help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].window, main().handle());
  EXPECT_EQ(calls[0].file, "fixture.hlp");
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, 0x20001u);
  EXPECT_FALSE(calls[0].wide);
  box.Press();
  WaitSettled(program(), main());
}

class ModifiedHelpKeyTest : public DriverTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ModifiedHelpKeyTest, ModifiersSetByTheProbeReachTheProgram) {
  Probe probe = Probe::Attach(main());
  probe.set_modifiers(GetParam());
  PressKey(main(), VK_F1);
  // Put back before the second F1 below, which must arrive as a plain key.
  probe.set_modifiers(kNoModifiers);
  // The key was handled: a request posted after it has been answered.
  probe.system_menu(main());
  WaitSettled(program(), main());
  EXPECT_EQ(probe.help_call_count(), 0);
  // Without the modifier the same key calls help.
  PressKey(main(), VK_F1);
  // Waiting for the box makes sure that the help call has happened before it is counted.
  MessageDialog::Wait(program()).Press();
  EXPECT_EQ(probe.help_call_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, ModifiedHelpKeyTest, testing::Values(kShift, kControl, kAlt));

// The process belongs to one Program at a time: a moved-from one ends
// nothing, and the last owner ends a program that still runs.
TEST_F(DriverTest, TheLastOwnerOfAProgramEndsIt) {
  // Taken now, because program() cannot be used after the move and reset below.
  const DWORD process_id = program().process_id();
  // SYNCHRONIZE is all that waiting needs. The open handle also keeps the process id from being
  // reused, so the later waits are about this same process.
  const KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, process_id));
  ASSERT_TRUE(process.valid()) << GetLastError();
  std::optional<Program> owner(std::move(*program_));
  // Destroys the moved-from Program, which must leave the process running.
  program_.reset();
  EXPECT_TRUE(owner->running());
  // A timeout of 0 only asks for the state: WAIT_TIMEOUT means still running, WAIT_OBJECT_0 means
  // ended.
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(owner->process_id(), process_id);
  owner.reset();
  // There is no time allowed here, so the reset must not return before the process has really
  // ended.
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

struct EndCase {
  const char* name;
  void (*end)(const Window& main);
  // The fixture exits with its dialog's result, so the code tells how it was closed: 1 for IDOK, 2
  // for IDCANCEL.
  DWORD exit_code;
};

class EndTest : public DriverTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, ProgramEndsAndTheDriverSeesIt) {
  GetParam().end(main());
  EXPECT_EQ(program().WaitForExit(), GetParam().exit_code);
  EXPECT_FALSE(program().running());
  // The process id can still be asked for after the exit, and no window may be listed under it.
  EXPECT_TRUE(TopWindows(program().process_id()).empty());
}

// Enter and OkCommand end with IDOK although the dialog has no control of that number, as the
// first test checks.
INSTANTIATE_TEST_SUITE_P(
    Ways, EndTest,
    testing::Values(EndCase{"Escape", [](const Window& w) { PressKey(w, VK_ESCAPE); }, IDCANCEL},
                    EndCase{"Enter", [](const Window& w) { PressKey(w, VK_RETURN); }, IDOK},
                    EndCase{"AltF4", [](const Window& w) { PressKey(w, VK_F4, true); }, IDCANCEL},
                    EndCase{"CloseCommand", [](const Window& w) { w.post_syscommand(SC_CLOSE); },
                            IDCANCEL},
                    EndCase{"CloseBox", [](const Window& w) { ClickCloseBox(w); }, IDCANCEL},
                    EndCase{"OkCommand", [](const Window& w) { w.post_command(IDOK); }, IDOK}),
    CaseName());

}  // namespace
}  // namespace tessark::driver
