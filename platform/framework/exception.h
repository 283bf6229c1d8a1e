// Failures that the layer reports to the user when they leave a message
// handler, and the report itself.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

// A failure with a message for the user. The layer's window procedure shows
// it with the stop icon when it leaves a handler.
class CException : public std::exception {
 public:
  // The text for the message box, in the ANSI code page.
  virtual std::string GetErrorMessage() const = 0;
  // Shows GetErrorMessage() in the layer's message box (see LayerMessageBox).
  int ReportError(UINT type = MB_OK, DWORD help_context = 0) const;
  const char* what() const noexcept override { return "CException"; }
};

// A failure told by one of the layer's texts, with a file's name in place
// of "%1"; for instance IDS_LAYER_BITMAP_UNREADABLE.
class CNamedFileException : public CException {
 public:
  CNamedFileException(UINT text_id, std::string file_name);
  std::string GetErrorMessage() const override;
  UINT text_id() const { return text_id_; }
  const std::string& file_name() const { return file_name_; }

 private:
  UINT text_id_;
  std::string file_name_;
};

namespace tessark {

// Reports the exception being handled, from inside a catch block: a
// CFileException, a CException or a ReportableFailure (reportable.h) with
// the stop icon, running out of memory (CMemoryException, std::bad_alloc)
// with "内存不足。", the exclamation icon and MB_SYSTEMMODAL, anything else
// with the layer's text for an unexpected error and the stop icon. Never
// throws.
void ReportCurrentException() noexcept;

// The message for the file failure `cause` with `file_name` in place of
// "%1" (the layer's text for an unnamed file when it is empty), at most 511
// bytes.
std::string FileErrorMessage(int cause, const std::string& file_name);

}  // namespace tessark
