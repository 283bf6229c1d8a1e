/*
 * Exercises the application object's registration, names, help command and 3-D control set-up with
 * the system calls replaced. In the help tests Recorder collects what would go to WinHelp and the
 * message box, while scripts run inside modal dialogs decide when help is asked for. The key tests
 * send F1 through the thread's message filter instead of calling OnHelp directly. The Ctl3dTest
 * cases swap in a table of fakes and record what is loaded, looked up and registered. CurrentApp
 * is process-wide, so the tests rely on the previous application object being gone.
 */
#include "platform/framework/win_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/help_key.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/test_support-win32.h"

namespace tessark::testing {
namespace {

TEST(CWinApp, IsTheCurrentApplicationWhileItLives) {
  EXPECT_EQ(CurrentApp(), nullptr);
  {
    TestApp app;
    EXPECT_EQ(CurrentApp(), &app);
  }
  EXPECT_EQ(CurrentApp(), nullptr);
}

TEST(CWinApp, DerivesTitleAndHelpPathFromTheExecutablePath) {
  TestApp app;
  // Only the last extension goes: bmp.old.exe gives the title bmp.old and the help file
  // bmp.old.HLP.
  app.DeriveNames("C:\\Tools\\bmp.old.exe");
  EXPECT_STREQ(app.m_pszAppName, "bmp.old");
  EXPECT_STREQ(app.m_pszHelpFilePath, "C:\\Tools\\bmp.old.HLP");
  app.DeriveNames("C:\\Tools\\conv.exe");
  EXPECT_STREQ(app.m_pszAppName, "conv");
  EXPECT_STREQ(app.m_pszHelpFilePath, "C:\\Tools\\conv.HLP");
}

TEST(CWinApp, AGivenNameIsKept) {
  class Named : public CWinApp {
   public:
    Named() : CWinApp("Given") {}
  } app;
  app.DeriveNames("C:\\Tools\\conv.exe");
  EXPECT_STREQ(app.m_pszAppName, "Given");
  EXPECT_STREQ(app.m_pszHelpFilePath, "C:\\Tools\\conv.HLP");
}

// The recorder is declared after the application, so it is destroyed first and puts the saved
// functions back while the application still exists.
class HelpTest : public ::testing::Test {
 protected:
  TestApp app;
  Recorder recorder;
};

TEST_F(HelpTest, OpensTheHelpFileAtTheContextOfTheDialogInFront) {
  ScriptedDialog outer;
  ScriptedDialog inner(kInnerTemplate);
  // The main window stays the outer dialog throughout, so the window passed to WinHelp is the same
  // even when the inner dialog is in front.
  app.m_pMainWnd = &outer;
  HWND main_window = nullptr;
  inner.script = [&](ScriptedDialog& d) {
    app.OnHelp();
    d.EndDialog(IDOK);
  };
  outer.script = [&](ScriptedDialog& d) {
    main_window = d.m_hWnd;
    app.OnHelp();
    // Blocks until the inner script ends its dialog, so the next OnHelp finds the outer one in
    // front again: contexts base + 130, + 131, + 130.
    inner.DoModal();
    app.OnHelp();
    d.EndDialog(IDOK);
  };
  outer.DoModal();
  ASSERT_EQ(recorder.help_calls.size(), 3u);
  const ULONG_PTR expected[] = {HID_BASE_RESOURCE + kProbeTemplate,
                                HID_BASE_RESOURCE + kInnerTemplate,
                                HID_BASE_RESOURCE + kProbeTemplate};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.help_calls[i].window, main_window);
    EXPECT_EQ(recorder.help_calls[i].path, "C:\\Tools\\conv.HLP");
    EXPECT_EQ(recorder.help_calls[i].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(recorder.help_calls[i].data, expected[i]);
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(HelpTest, WhileAMessageBoxIsShownTheContextIsThatOfItsMessage) {
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  // Runs inside the recorder's box function, that is, while LayerMessageBox has not yet returned.
  recorder.during_box = [&] { app.OnHelp(); };
  dialog.script = [](ScriptedDialog& d) {
    LayerMessageBox(IDS_LAYER_OUT_OF_MEMORY);
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
  ASSERT_EQ(recorder.help_calls.size(), 1u);
  EXPECT_EQ(recorder.help_calls[0].data,
            static_cast<ULONG_PTR>(HID_BASE_MESSAGE + IDS_LAYER_OUT_OF_MEMORY));
}

TEST_F(HelpTest, FailureShowsABoxInWhichF1OpensNothing) {
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  recorder.help_result = FALSE;
  // Called from within the first OnHelp, whose helping_ flag is still set, so this nested call
  // returns at once.
  recorder.during_box = [&] { app.OnHelp(); };
  dialog.script = [&](ScriptedDialog& d) {
    app.OnHelp();
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
  EXPECT_EQ(recorder.help_calls.size(), 1u) << "F1 in the failure box started no second help";
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, Ansi(L"启动帮助失败。"));
  EXPECT_EQ(recorder.boxes[0].caption, "conv");
  EXPECT_EQ(recorder.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
}

// F1 arrives in the modal loops of dialogs and message boxes, which pass
// every message through the thread's message filter first; the filter sends
// ID_HELP to the main window, whose unhandled command reaches the
// application's map.
struct KeyCase {
  const char* what;
  // Values for the key state table, where 0x80, the high bit, means that the key is down.
  BYTE shift, control, alt;
  UINT message;
  bool opens_help;
};

class HelpKeyTest : public HelpTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HelpKeyTest, OnlyAPlainF1OpensHelp) {
  const KeyCase& c = GetParam();
  InstallHelpKeyFilter();
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  BOOL taken = FALSE;
  dialog.script = [&](ScriptedDialog& d) {
    // A keyboard message carries no Shift or Ctrl state, so the modifiers are set in the thread's
    // key table and the saved copy is put back before the dialog ends.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    BYTE saved[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(saved));
    keys[VK_SHIFT] = c.shift;
    keys[VK_CONTROL] = c.control;
    keys[VK_MENU] = c.alt;
    ::SetKeyboardState(keys);
    MSG key{::GetDlgItem(d.m_hWnd, static_cast<int>(kProbeButton)),
            c.message,
            VK_F1,
            0x003B0001,
            0,
            {}};
    // Hands the message to the filter as a dialog's modal loop would; a nonzero result means that
    // the filter consumed it.
    taken = ::CallMsgFilterA(&key, MSGF_DIALOGBOX);
    ::SetKeyboardState(saved);
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
  RemoveHelpKeyFilter();
  EXPECT_TRUE(taken) << "every F1 is taken by the filter";
  if (c.opens_help) {
    ASSERT_EQ(recorder.help_calls.size(), 1u) << c.what;
    EXPECT_EQ(recorder.help_calls[0].data,
              static_cast<ULONG_PTR>(HID_BASE_RESOURCE + kProbeTemplate));
  } else {
    EXPECT_TRUE(recorder.help_calls.empty()) << c.what;
  }
}

// Alt turns the press into WM_SYSKEYDOWN, so that row differs in the message as well as in the key
// state.
INSTANTIATE_TEST_SUITE_P(Keys, HelpKeyTest,
                         ::testing::Values(KeyCase{"F1", 0, 0, 0, WM_KEYDOWN, true},
                                           KeyCase{"Shift+F1", 0x80, 0, 0, WM_KEYDOWN, false},
                                           KeyCase{"Ctrl+F1", 0, 0x80, 0, WM_KEYDOWN, false},
                                           KeyCase{"Alt+F1", 0, 0, 0x80, WM_SYSKEYDOWN, false}));

TEST(HelpKey, IsAPressOfF1WithoutModifiers) {
  const MSG f1{nullptr, WM_KEYDOWN, VK_F1, 0, 0, {}};
  const MSG f2{nullptr, WM_KEYDOWN, VK_F2, 0, 0, {}};
  const MSG release{nullptr, WM_KEYUP, VK_F1, 0, 0, {}};
  const MSG alt{nullptr, WM_SYSKEYDOWN, VK_F1, 0, 0, {}};
  EXPECT_TRUE(IsHelpKeyPress(f1, false));
  EXPECT_FALSE(IsHelpKeyPress(f1, true));
  EXPECT_FALSE(IsHelpKeyPress(f2, false));
  EXPECT_FALSE(IsHelpKeyPress(release, false));
  EXPECT_FALSE(IsHelpKeyPress(alt, false));
}

// A stand-in for the system and the 3-D control library.
struct FakeCtl3d {
  // The members are static because Ctl3dCalls holds plain function pointers, which cannot carry an
  // object.
  static inline DWORD version = 4;
  static inline std::vector<std::string> loaded;
  static inline std::vector<std::string> looked_up;
  static inline bool library_present = false;
  static inline BOOL register_result = TRUE;
  static inline int registered = 0;
  static inline int subclassed = 0;

  static BOOL WINAPI Register(HINSTANCE) {
    ++registered;
    return register_result;
  }
  static BOOL WINAPI AutoSubclass(HINSTANCE) {
    ++subclassed;
    return TRUE;
  }
  static BOOL WINAPI Unregister(HINSTANCE) { return TRUE; }
};

class Ctl3dTest : public ::testing::Test {
 protected:
  // version and library_present are not reset here, so a test has to set them itself.
  void SetUp() override {
    saved_ = ActiveCtl3dCalls();
    FakeCtl3d::loaded.clear();
    FakeCtl3d::looked_up.clear();
    FakeCtl3d::registered = FakeCtl3d::subclassed = 0;
    FakeCtl3d::register_result = TRUE;
    ActiveCtl3dCalls() = Ctl3dCalls{
        [] { return FakeCtl3d::version; },
        [](const char* name) -> HMODULE {
          // LoadLibraryA takes a reference on kernel32.dll, so the FreeLibrary calls in the code
          // under test stay balanced.
          FakeCtl3d::loaded.push_back(name);
          // Any module will do as the handle; the functions come from us.
          return FakeCtl3d::library_present ? ::LoadLibraryA("kernel32.dll") : nullptr;
        },
        [](HMODULE, const char* name) -> FARPROC {
          // Recorded before the name is matched, so a lookup that finds nothing would show up too.
          FakeCtl3d::looked_up.push_back(name);
          const std::string n = name;
          if (n == "Ctl3dRegister")
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeCtl3d::Register));
          if (n == "Ctl3dAutoSubclass")
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeCtl3d::AutoSubclass));
          if (n == "Ctl3dUnregister")
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeCtl3d::Unregister));
          return nullptr;
        }};
  }
  void TearDown() override { ActiveCtl3dCalls() = saved_; }

  TestApp app;
  Ctl3dCalls saved_{};
};

TEST_F(Ctl3dTest, FromVersionFourOnItDoesNothing) {
  for (DWORD version : {4u, 5u, 6u, 10u}) {
    FakeCtl3d::version = version;
    FakeCtl3d::library_present = true;
    EXPECT_TRUE(app.Enable3dControlsStatic());
  }
  EXPECT_TRUE(FakeCtl3d::loaded.empty());
  EXPECT_TRUE(FakeCtl3d::looked_up.empty());
}

TEST_F(Ctl3dTest, BelowVersionFourItRegistersAndSubclassesWhenTheLibraryIsThere) {
  FakeCtl3d::version = 3;
  FakeCtl3d::library_present = true;
  EXPECT_TRUE(app.Enable3dControlsStatic());
  ASSERT_EQ(FakeCtl3d::loaded.size(), 1u);
  EXPECT_EQ(FakeCtl3d::loaded[0], "CTL3D32.DLL");
  EXPECT_EQ(FakeCtl3d::registered, 1);
  EXPECT_EQ(FakeCtl3d::subclassed, 1);
  // The fake Unregister keeps no count; the last name looked up is what shows that ExitInstance
  // got that far.
  app.ExitInstance();  // undoes the registration
  EXPECT_EQ(FakeCtl3d::looked_up.back(), "Ctl3dUnregister");
}

TEST_F(Ctl3dTest, BelowVersionFourAMissingLibraryOrAFailedRegistrationIsIgnored) {
  FakeCtl3d::version = 3;
  FakeCtl3d::library_present = false;
  EXPECT_FALSE(app.Enable3dControlsStatic());
  // The failed load left no library handle behind, so this second call tries again instead of
  // returning TRUE early.
  FakeCtl3d::library_present = true;
  FakeCtl3d::register_result = FALSE;
  EXPECT_FALSE(app.Enable3dControlsStatic());
  EXPECT_EQ(FakeCtl3d::subclassed, 0);
}

}  // namespace
}  // namespace tessark::testing
