/*
 * Recognises a program's #32770 windows by the controls they hold and drives them through window
 * messages and posted keys. FileDialog and MessageDialog each wrap one Window that Wait has found.
 * Their members look the child controls up again on each call, and WaitClosed waits for that same
 * window to go. WaitSettled checks that a run has left the main window alone and enabled, and puts
 * what OtherWindows lists into its error.
 */
#include "testing/driver/dialogs.h"

#include "testing/driver/text.h"

namespace tessark::driver {
namespace {

constexpr UINT kSendTimeoutMs = 2000;

bool IsFileDialog(const Window& window) {
  return window.find_control(kFileNameBox, L"ComboBoxEx32").has_value() ||
         window.find_control(kFileNameBox, L"Edit").has_value();
}

// A message box has one static numbered 0xFFFF, its text; a dialog of the
// program may have several (every unnumbered static is -1), or an icon there.
bool IsMessageBox(const Window& window) {
  // One wrong child with this number rejects the window at once. Otherwise the statics are
  // counted, so two unnumbered labels give 2 and are refused, as is a window with none.
  int texts = 0;
  for (const Window& child : window.children()) {
    if (child.control_id() != kMessageText) continue;
    if (child.class_name() != "Static" || (child.style() & SS_TYPEMASK) == SS_ICON) return false;
    ++texts;
  }
  return texts == 1;
}

std::string Join(const std::vector<std::string>& items) {
  std::string joined;
  // The items a and b give "a", "b"; an empty list reads none.
  for (const std::string& item : items) joined += (joined.empty() ? "\"" : ", \"") + item + "\"";
  return joined.empty() ? "none" : joined;
}

}  // namespace

FileDialog FileDialog::Wait(const Program& program, Milliseconds timeout) {
  return FileDialog(
      WaitForWindow(program.process_id(), L"#32770", IsFileDialog, "the file dialog", timeout));
}

Window FileDialog::name_edit() const { return window_.control(kFileNameBox, L"Edit"); }

std::vector<std::string> FileDialog::filters() const {
  Window list = window_.control(kFileTypeList);
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(list.handle(), CB_GETCOUNT, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &count))
    throw DriverError("the file-type list did not answer CB_GETCOUNT");
  std::vector<std::string> texts;
  for (WPARAM i = 0; i < count; ++i) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(list.handle(), CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, kSendTimeoutMs, &length);
    // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes: "All files" has
    // length 9 and needs a buffer of 10.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(list.handle(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, kSendTimeoutMs, &copied);
    // Cuts the null off again. CB_ERR read as unsigned is larger than a real length, so taking the
    // smaller value keeps resize from growing the text.
    text.resize(copied <= length ? copied : length);
    texts.push_back(Utf8(text));
  }
  return texts;
}

void FileDialog::Type(const std::string& path) const {
  Window edit = name_edit();
  edit.set_text(path);
  // Reading the text back before returning means that a following Open acts on the whole path.
  WaitUntil([&] { return edit.text() == path; }, "the file name box to hold \"" + path + "\"");
}

void FileDialog::Open() const { window_.control(IDOK, L"Button").click(); }

void FileDialog::Cancel() const { window_.control(IDCANCEL, L"Button").click(); }

void FileDialog::Escape() const { PostKey(name_edit(), VK_ESCAPE); }

// Only for a path the dialog accepts: a refusal leaves it open, and WaitClosed then runs out.
void FileDialog::Choose(const std::string& path, Milliseconds timeout) const {
  Type(path);
  Open();
  WaitClosed(timeout);
}

void FileDialog::WaitClosed(Milliseconds timeout) const {
  WaitGone(window_, "the file dialog", timeout);
}

MessageDialog MessageDialog::Wait(const Program& program, Milliseconds timeout) {
  return MessageDialog(
      WaitForWindow(program.process_id(), L"#32770", IsMessageBox, "a message box", timeout));
}

std::optional<MessageDialog> MessageDialog::Find(const Program& program) {
  for (const Window& window : TopWindows(program.process_id())) {
    // A window can vanish between the listing and the questions put to it; the error then skips
    // that window and the search goes on.
    try {
      if (window.class_name() == "#32770" && IsMessageBox(window)) return MessageDialog(window);
    } catch (const DriverError&) {
      // closing while looked at
    }
  }
  return std::nullopt;
}

std::string MessageDialog::text() const { return window_.control(kMessageText).text(); }

StandardIcon MessageDialog::icon(Probe& probe) const {
  auto icon = window_.find_control(kMessageIcon);
  if (!icon) return StandardIcon::kNone;
  return probe.icons(*icon).shown_kind;
}

std::vector<int> MessageDialog::buttons() const {
  std::vector<int> ids;
  for (const Window& child : window_.children())
    if (child.class_name() == "Button" && child.visible()) ids.push_back(child.control_id());
  return ids;
}

void MessageDialog::Press(int button) const { window_.control(button, L"Button").click(); }

void MessageDialog::WaitClosed(Milliseconds timeout) const {
  WaitGone(window_, "the message box", timeout);
}

std::vector<std::string> OtherWindows(const Program& program, const Window& main) {
  std::vector<std::string> captions;
  for (const Window& window : TopWindows(program.process_id())) {
    if (window == main) continue;
    try {
      captions.push_back(window.class_name() + " \"" + window.text() + "\"");
    } catch (const DriverError&) {
      captions.push_back(window.class_name() + " (not answering)");
    }
  }
  return captions;
}

void WaitSettled(const Program& program, const Window& main, Milliseconds quiet,
                 Milliseconds timeout) {
  try {
    WaitSteady(
        [&] {
          // A modal box disables its owner, so a disabled main window already counts as unsettled.
          if (!main.exists() || !main.enabled()) return false;
          for (const Window& window : TopWindows(program.process_id()))
            if (!(window == main)) return false;
          return true;
        },
        "the main window alone and enabled", quiet, timeout);
  } catch (const DriverError& error) {
    // The windows are asked again after the wait has failed, so the text gives their state at this
    // moment.
    throw DriverError(std::string(error.what()) + "; main window " +
                      (main.exists() ? (main.enabled() ? "enabled" : "disabled") : "gone") +
                      ", other windows: " + Join(OtherWindows(program, main)));
  }
}

}  // namespace tessark::driver
