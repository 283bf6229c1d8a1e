// The program's entry point: the layer runs the one application object.
#include <windows.h>

#include <string>

#include "platform/framework/exception.h"
#include "platform/framework/help_key.h"
#include "platform/framework/win_app.h"

namespace {

std::string ModulePath() {
  char buffer[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A path that does not fit makes GetModuleFileNameA return MAX_PATH, so the length is held to
  // 259 characters; a failed call returns 0 and gives an empty string.
  return std::string(buffer, length < MAX_PATH ? length : MAX_PATH - 1);
}

int RunApplication(CWinApp& app, HINSTANCE instance) {
  app.m_hInstance = instance;
  app.DeriveNames(ModulePath());
  tessark::InstallHelpKeyFilter();
  // A false InitInstance skips the message loop, but ExitInstance still runs and supplies the exit
  // code.
  if (app.InitInstance()) {
    MSG message;
    // GetMessageA returns 0 for WM_QUIT and -1 on failure; testing for more than 0 ends the loop
    // on both.
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  const int code = app.ExitInstance();
  tessark::RemoveHelpKeyFilter();
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  CWinApp* app = CurrentApp();
  if (app == nullptr) return -1;
  try {
    return RunApplication(*app, instance);
  } catch (...) {
    tessark::ReportCurrentException();
    return -1;
  }
}
