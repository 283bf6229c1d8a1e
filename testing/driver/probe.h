// The driver's side of the probe DLL: loads the probe into the user-interface
// thread of a program under test and asks it for what only that thread can
// read. From the moment it is attached, the program's WinHelp calls are
// recorded (and by default fail, so no help viewer starts under test).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scoped_handle.h"
#include "testing/driver/owners.h"
#include "testing/driver/probe_protocol.h"
#include "testing/driver/wait.h"
#include "testing/driver/window.h"

namespace tessark::driver {

struct MenuEntry {
  UINT id = 0;
  bool separator = false;
  bool disabled = false;  // MFS_DISABLED or MFS_GRAYED
  std::string text;       // UTF-8, empty for a separator
};

struct IconImage {
  std::uint32_t handle = 0;  // as the program sees it; 0 for none
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
};

// The system's standard message-box icons, told apart by handle.
enum class StandardIcon { kNone, kHand, kExclamation, kAsterisk, kQuestion, kOther };

struct WindowIcons {
  IconImage big;    // WM_GETICON ICON_BIG
  IconImage small;  // WM_GETICON ICON_SMALL
  IconImage drag;   // WM_QUERYDRAGICON
  IconImage shown;  // STM_GETICON: the icon a static control shows
  StandardIcon shown_kind = StandardIcon::kNone;
};

struct HelpCall {
  HWND window = nullptr;
  UINT command = 0;
  std::uint32_t data = 0;
  bool wide = false;       // WinHelpW rather than WinHelpA
  std::string file;        // UTF-8
  std::string file_bytes;  // as passed: ANSI bytes (WinHelpA) or UTF-16 (WinHelpW)
};

using HelpMode = protocol::HelpMode;

class Probe {
 public:
  // Loads the probe DLL (tessark_probe.dll beside the test program) into the
  // thread that owns `window` and waits until it answers there.
  static Probe Attach(const Window& window, Milliseconds timeout = kDefaultTimeout);

  Probe(Probe&& other) noexcept = default;
  Probe& operator=(Probe&&) = delete;
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // GetSystemMenu(window, FALSE)'s items, in order; throws when the window
  // has no system menu.
  std::vector<MenuEntry> system_menu(const Window& window);

  // The icons the window answers with inside its own process.
  WindowIcons icons(const Window& window);

  // Makes the thread's key state show exactly these modifiers down, so that
  // keys posted afterwards read them with GetKeyState.
  void set_modifiers(unsigned modifiers);

  // The program's WinHelpA/WinHelpW calls so far, oldest first.
  std::vector<HelpCall> help_calls() const;
  long help_call_count() const;
  void set_help_mode(HelpMode mode);

  // How many WinHelp imports of the executable were redirected (0 when it
  // imports neither, and its help calls cannot be seen).
  long patched_imports() const;

 private:
  Probe(DWORD process_id, HWND window, KernelHandle mapping, MappedView view, KernelHandle reply,
        Hook hook);
  void Ask(protocol::Request request, HWND window, std::uint32_t argument, Milliseconds timeout);
  protocol::Shared* shared() const { return static_cast<protocol::Shared*>(view_.get()); }

  DWORD process_id_;
  HWND window_;  // where requests are posted
  // Given back in the reverse order: the hook first, the mapping last.
  KernelHandle mapping_;
  KernelHandle reply_;
  MappedView view_;
  Hook hook_;
  UINT request_message_;
  long sequence_ = 0;
};

}  // namespace tessark::driver
