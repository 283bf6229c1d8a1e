// The system dialogs a program under test shows, driven as a user would:
// the Explorer-style file dialog, message boxes, and the rest state a run
// must come back to.
#pragma once

#include <string>
#include <vector>

#include "testing/driver/probe.h"
#include "testing/driver/program.h"
#include "testing/driver/window.h"

namespace tessark::driver {

// Control identifiers of the system's dialogs under Wine.
inline constexpr int kFileNameBox = 0x47C;  // ComboBoxEx32 > ComboBox > Edit, all 0x47C
inline constexpr int kFileTypeList = 0x470;
inline constexpr int kMessageText = 0xFFFF;  // the static with a message box's text
inline constexpr int kMessageIcon = 0x440;   // the static with its icon

// The Explorer-style open dialog of a program.
class FileDialog {
 public:
  // Waits for a visible dialog of the process that has the file-name box.
  static FileDialog Wait(const Program& program, Milliseconds timeout = kDefaultTimeout);

  const Window& window() const { return window_; }
  std::string title() const { return window_.text(); }

  // The edit control inside the name box.
  Window name_edit() const;
  std::string name() const { return name_edit().text(); }
  // The display texts of the file-type list, in order.
  std::vector<std::string> filters() const;

  // Puts `path` into the name box as if typed.
  void Type(const std::string& path) const;
  // Open (button 1), Cancel (button 2), or Esc in the name box.
  void Open() const;
  void Cancel() const;
  void Escape() const;
  // Types `path`, presses Open and waits until the dialog is gone.
  void Choose(const std::string& path, Milliseconds timeout = kDefaultTimeout) const;

  void WaitClosed(Milliseconds timeout = kDefaultTimeout) const;

 private:
  explicit FileDialog(Window window) : window_(window) {}
  Window window_;
};

// A message box of a program.
class MessageDialog {
 public:
  // Waits for a visible dialog of the process with a message text static.
  static MessageDialog Wait(const Program& program, Milliseconds timeout = kDefaultTimeout);
  // The message box of the process if one is shown now.
  static std::optional<MessageDialog> Find(const Program& program);

  const Window& window() const { return window_; }
  std::string caption() const { return window_.text(); }
  std::string text() const;
  bool has_icon() const { return window_.find_control(kMessageIcon).has_value(); }
  // Which standard icon the box shows (needs the probe in the program).
  StandardIcon icon(Probe& probe) const;
  // The identifiers of its buttons, in z order.
  std::vector<int> buttons() const;

  // Presses the button with this identifier (IDOK for an OK box).
  void Press(int button = IDOK) const;
  void WaitClosed(Milliseconds timeout = kDefaultTimeout) const;

 private:
  explicit MessageDialog(Window window) : window_(window) {}
  Window window_;
};

// Waits until a run is over: `main` is enabled and is the only visible
// top-level window of the program, without a break for `quiet` (a box that
// appears late still counts as a failure). Throws DriverError naming the
// windows still shown.
void WaitSettled(const Program& program, const Window& main, Milliseconds quiet = Milliseconds(300),
                 Milliseconds timeout = kDefaultTimeout);

// The captions of the program's visible top-level windows other than
// `main`, for failure messages and checks that nothing else is shown.
std::vector<std::string> OtherWindows(const Program& program, const Window& main);

}  // namespace tessark::driver
