/*
 * Keeps the current application in one file-wide pointer, set by the constructor and cleared by
 * the destructor, from which the resource, window and help functions start. DeriveNames has to run
 * before OnHelp, as it fills in the help file's path. OnHelp picks a context from the message box
 * or dialog in front and passes it to WinHelp; Enable3dControlsStatic loads a library that
 * ExitInstance later unregisters and frees. Calls to WinHelp and to the 3-D library go through
 * replaceable function pointers.
 */
#include "platform/framework/win_app.h"

#include <vector>

#include "platform/ansi_code_page.h"
#include "platform/framework/app_names.h"
#include "platform/framework/dialog.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/message_box.h"
#include "platform/framework/system_version.h"

namespace {

CWinApp* g_current_app = nullptr;

}  // namespace

CWinApp* CurrentApp() { return g_current_app; }

HINSTANCE ResourceModule() {
  CWinApp* app = CurrentApp();
  if (app != nullptr && app->m_hInstance != nullptr) return app->m_hInstance;
  return ::GetModuleHandleA(nullptr);
}

CWinApp::CWinApp(const char* app_name) {
  if (app_name != nullptr) {
    // Kept apart from app_name_, so that a title derived by one DeriveNames call is not taken for
    // a given name by the next.
    given_name_ = app_name;
    app_name_ = app_name;
    m_pszAppName = app_name_.c_str();
  }
  g_current_app = this;
}

CWinApp::~CWinApp() {
  // A newer application object may have taken the pointer over; it then stays registered.
  if (g_current_app == this) g_current_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() {
  if (ctl3d_ != nullptr) {
    using Unregister = BOOL(WINAPI*)(HINSTANCE);
    auto unregister = reinterpret_cast<Unregister>(reinterpret_cast<void*>(
        tessark::ActiveCtl3dCalls().find_function(ctl3d_, "Ctl3dUnregister")));
    // Unregistering comes before FreeLibrary, because the function lives in the library being
    // freed.
    if (unregister != nullptr) unregister(m_hInstance);
    ::FreeLibrary(ctl3d_);
    ctl3d_ = nullptr;
  }
  return 0;
}

void CWinApp::DeriveNames(const std::string& module_path) {
  const tessark::AppNames names = tessark::DeriveAppNames(module_path, &tessark::IsAnsiLeadByte);
  help_path_ = names.help_path;
  m_pszHelpFilePath = help_path_.c_str();
  if (given_name_.empty()) {
    const std::string title = tessark::LoadResourceString(AFX_IDS_APP_TITLE);
    app_name_ = title.empty() ? names.title : title;
  }
  // Assigning to app_name_ can move its buffer, so the public pointer is fetched again.
  m_pszAppName = app_name_.c_str();
}

void CWinApp::OnHelp() {
  // F1 in the box that says help failed, or while help is being started,
  // opens nothing.
  if (helping_) return;
  DWORD context = 0;
  // A box has precedence over the dialog behind it; a box without a context of its own gets no
  // help at all.
  if (tessark::MessageBoxShown()) {
    context = tessark::MessageBoxHelpContext();
    if (context == 0) return;
  } else {
    context = tessark::FrontDialogHelpContext();
  }
  // Lives to the end of OnHelp, so the flag still blocks F1 while the failure box below is up.
  struct Helping {
    explicit Helping(bool& flag) : flag_(flag) { flag_ = true; }
    ~Helping() { flag_ = false; }
    Helping(const Helping&) = delete;
    Helping& operator=(const Helping&) = delete;
    bool& flag_;
  } helping(helping_);
  const HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  const BOOL started = tessark::ActiveWinHelp()(tessark::MainWindowHandle(), m_pszHelpFilePath,
                                                HELP_CONTEXT, context);
  ::SetCursor(previous);
  if (!started) {
    tessark::LayerMessageBox(tessark::LoadResourceString(IDS_LAYER_HELP_FAILED),
                             MB_OK | MB_ICONEXCLAMATION, 0);
  }
}

BOOL CWinApp::Enable3dControlsStatic() {
  const tessark::Ctl3dCalls& calls = tessark::ActiveCtl3dCalls();
  if (calls.system_major_version() >= 4) return TRUE;
  if (ctl3d_ != nullptr) return TRUE;
  HMODULE library = calls.load_library("CTL3D32.DLL");
  if (library == nullptr) return FALSE;
  using Call = BOOL(WINAPI*)(HINSTANCE);
  auto find = [&](const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(calls.find_function(library, name)));
  };
  const Call register_app = find("Ctl3dRegister");
  const Call auto_subclass = find("Ctl3dAutoSubclass");
  // Registration is tried only once both functions are found, so a failure here leaves nothing to
  // unregister.
  if (register_app == nullptr || auto_subclass == nullptr || !register_app(m_hInstance)) {
    ::FreeLibrary(library);
    return FALSE;
  }
  auto_subclass(m_hInstance);
  ctl3d_ = library;
  return TRUE;
}

namespace tessark {

std::string LoadResourceString(UINT id) {
  // A string table entry holds at most 65535 UTF-16 units; read it wide and
  // convert, so that a long text is never cut inside a character.
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself, which need not
  // end in a zero; hence the explicit length in both conversions.
  const int length = ::LoadStringW(ResourceModule(), id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
  return out;
}

HWND MainWindowHandle() {
  CWinApp* app = CurrentApp();
  return app == nullptr ? nullptr : CWnd::HandleOf(app->m_pMainWnd);
}

HWND DefaultOwner() {
  HWND main = MainWindowHandle();
  if (main == nullptr || !::IsWindow(main)) return nullptr;
  HWND popup = ::GetLastActivePopup(main);
  return popup != nullptr ? popup : main;
}

DWORD FrontDialogHelpContext() {
  CDialog* front = FrontDialog();
  // Template 130, for example, gives HID_BASE_RESOURCE + 130.
  return front == nullptr ? 0 : HID_BASE_RESOURCE + front->GetTemplateId();
}

WinHelpFunction& ActiveWinHelp() {
  static WinHelpFunction function = &::WinHelpA;
  return function;
}

Ctl3dCalls& ActiveCtl3dCalls() {
  static Ctl3dCalls calls = {
      &SystemMajorVersion,
      [](const char* name) { return ::LoadLibraryA(name); },
      [](HMODULE module, const char* name) { return ::GetProcAddress(module, name); },
  };
  return calls;
}

}  // namespace tessark
