#include "platform/framework/file_dialog.h"

#include <cstring>

#include "platform/ansi_code_page.h"
#include "platform/framework/message_text.h"
#include "platform/framework/system_version.h"
#include "platform/framework/win_app.h"
#include "platform/path_name.h"

namespace {

// The layer's hook: every message gets the system's handling. Having one
// keeps the dialog's look the same whatever flags the caller gives.
UINT_PTR CALLBACK FileDialogHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

void CopyCut(char* destination, std::size_t capacity, const char* source) {
  if (source == nullptr) return;
  const std::string_view cut =
      tessark::CutAtCharacter(source, capacity - 1, &tessark::IsAnsiLeadByte);
  std::memcpy(destination, cut.data(), cut.size());
  destination[cut.size()] = '\0';
}

}  // namespace

namespace tessark {

FileDialogCalls& ActiveFileDialogCalls() {
  static FileDialogCalls calls = {&::GetOpenFileNameA, &::GetSaveFileNameA, &SystemMajorVersion};
  return calls;
}

}  // namespace tessark

CFileDialog::CFileDialog(BOOL open_file_dialog, const char* default_ext, const char* file_name,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_ofn{}, open_(open_file_dialog), path_{}, name_{} {
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hwndOwner = CWnd::HandleOf(parent);
  m_ofn.hInstance = ResourceModule();
  m_ofn.lpstrFile = path_;
  m_ofn.nMaxFile = sizeof(path_);
  m_ofn.lpstrFileTitle = name_;
  m_ofn.nMaxFileTitle = sizeof(name_);
  m_ofn.Flags = flags | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &FileDialogHook;
  if (tessark::ActiveFileDialogCalls().system_major_version() >= 4) {
    m_ofn.Flags |= OFN_EXPLORER;
  } else {
    // The application answers the help command, so the old-style dialog
    // offers its Help button.
    m_ofn.Flags |= OFN_SHOWHELP;
  }
  if (default_ext != nullptr) {
    default_ext_ = default_ext;
    m_ofn.lpstrDefExt = default_ext_.c_str();
  }
  CopyCut(path_, sizeof(path_), file_name);
  if (filter != nullptr) {
    filter_ = tessark::FilterFromBars(filter, &tessark::IsAnsiLeadByte);
    m_ofn.lpstrFilter = filter_.c_str();
  }
}

INT_PTR CFileDialog::DoModal() {
  if (m_ofn.hwndOwner == nullptr) m_ofn.hwndOwner = tessark::DefaultOwner();
  HWND focus = ::GetFocus();
  const auto& calls = tessark::ActiveFileDialogCalls();
  const BOOL confirmed =
      open_ ? calls.get_open_file_name(&m_ofn) : calls.get_save_file_name(&m_ofn);
  if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
  return confirmed ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const {
  return std::string(path_, strnlen(path_, sizeof(path_)));
}

std::string CFileDialog::GetFileName() const {
  const std::string path = GetPathName();
  const std::string_view from_path = tessark::FileNameOf(path);
  const std::string_view stored(name_, strnlen(name_, sizeof(name_)));
  // A name too long for the buffer comes back cut or empty; the full path
  // always holds the whole of it.
  if (stored.empty() || stored != from_path) {
    if (!from_path.empty()) return std::string(from_path);
  }
  return std::string(stored);
}

std::string CFileDialog::GetFileTitle() const {
  const std::string name = GetFileName();
  return std::string(tessark::FileTitleOf(name));
}
