// The application object: one global instance of a class derived from
// CWinApp registers itself when it is constructed; the layer's WinMain finds
// it, derives its names, runs InitInstance and ExitInstance, and routes the
// help command to it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/framework/message_map.h"
#include "platform/framework/wnd.h"

class CDialog;

class CWinApp : public CCmdTarget {
 public:
  // `app_name` null lets the layer derive the title from the executable.
  // The new object becomes the current application.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  // Start-up. TRUE runs a message loop until WM_QUIT; FALSE ends the program.
  virtual BOOL InitInstance();
  // Clean-up; the result is the process exit code.
  virtual int ExitInstance();

  // The help command: WinHelpA on the main window with the help file at the
  // context of the dialog in front, or of the message box being shown.
  void OnHelp();

  // The 3-D look of dialog controls where the system lacks it (major version
  // below 4); there it does nothing and returns TRUE.
  BOOL Enable3dControlsStatic();

  // Sets the names from `module_path` (see DeriveAppNames), the title from
  // AFX_IDS_APP_TITLE instead where the string table has it and no name was
  // given to the constructor. Called by WinMain.
  void DeriveNames(const std::string& module_path);

  HINSTANCE m_hInstance = nullptr;
  const char* m_pszAppName = nullptr;
  const char* m_pszHelpFilePath = nullptr;
  CWnd* m_pMainWnd = nullptr;

 private:
  std::string given_name_;
  std::string app_name_;
  std::string help_path_;
  bool helping_ = false;
  HMODULE ctl3d_ = nullptr;
};

// The current application object, or null before one is constructed.
CWinApp* CurrentApp();
// The module that templates, strings and icons are loaded from.
HINSTANCE ResourceModule();

namespace tessark {

// The text of string `id` from the program's string table, converted to the
// ANSI code page; empty when there is none.
std::string LoadResourceString(UINT id);

// The main window's handle, or null when there is none.
HWND MainWindowHandle();

// The window that owns the layer's message boxes and of dialogs given no
// parent: the main window's last active pop-up, or the main window.
HWND DefaultOwner();

// The help context of the dialog in front: HID_BASE_RESOURCE plus its
// template number; 0 when no dialog of the layer runs.
DWORD FrontDialogHelpContext();

// The system's WinHelpA, replaceable by tests.
using WinHelpFunction = BOOL(WINAPI*)(HWND, LPCSTR, UINT, ULONG_PTR);
WinHelpFunction& ActiveWinHelp();

// What Enable3dControlsStatic needs of the system, replaceable by tests.
struct Ctl3dCalls {
  DWORD (*system_major_version)();
  HMODULE (*load_library)(const char* name);
  FARPROC (*find_function)(HMODULE module, const char* name);
};
Ctl3dCalls& ActiveCtl3dCalls();

}  // namespace tessark
