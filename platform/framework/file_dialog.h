// The system's file-open and file-save dialogs, with the layer's additions:
// its hook, the Explorer style from system version 4 on (the Help button
// below it), a 260-byte path buffer and a 64-byte name buffer.
#pragma once

#include <windows.h>

#include <string>

#include "platform/framework/wnd.h"

class CFileDialog {
 public:
  // `filter` uses '|' between entries and ends with "||"; the layer turns the
  // bars into zero bytes. `parent` null: the main window owns the dialog.
  CFileDialog(BOOL open_file_dialog, const char* default_ext = nullptr,
              const char* file_name = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
              const char* filter = nullptr, CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;
  virtual ~CFileDialog() = default;

  // IDOK when the user confirmed a file, IDCANCEL otherwise (also when the
  // system's dialog fails).
  virtual INT_PTR DoModal();

  // The confirmed file's full path.
  std::string GetPathName() const;
  // Its name without folder; taken from the full path when the system could
  // not store the whole name in the 64-byte buffer.
  std::string GetFileName() const;
  // GetFileName() cut before its last dot; all of it when it has none.
  std::string GetFileTitle() const;

  OPENFILENAMEA m_ofn;

 private:
  BOOL open_;
  std::string filter_;
  std::string default_ext_;
  char path_[MAX_PATH];
  char name_[64];
};

namespace tessark {

// The file dialogs of the system, replaceable by tests.
struct FileDialogCalls {
  BOOL(WINAPI* get_open_file_name)(LPOPENFILENAMEA);
  BOOL(WINAPI* get_save_file_name)(LPOPENFILENAMEA);
  DWORD (*system_major_version)();
};
FileDialogCalls& ActiveFileDialogCalls();

}  // namespace tessark
