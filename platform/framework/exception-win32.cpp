/*
 * Turns exceptions into message boxes for the user. The exception classes build their texts from
 * string resources, with the file's name put into the pattern. ReportCurrentException sorts the
 * exception being handled by its type, shows the matching box and lets nothing escape.
 */
#include "platform/framework/exception.h"

#include <new>
#include <utility>

#include "platform/ansi_code_page.h"
#include "platform/file.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/message_box.h"
#include "platform/framework/message_text.h"
#include "platform/framework/reportable.h"
#include "platform/framework/win_app.h"

int CException::ReportError(UINT type, DWORD help_context) const {
  return tessark::LayerMessageBox(GetErrorMessage(), type, help_context);
}

CNamedFileException::CNamedFileException(UINT text_id, std::string file_name)
    : text_id_(text_id), file_name_(std::move(file_name)) {}

std::string CNamedFileException::GetErrorMessage() const {
  return tessark::FormatMessageText(tessark::LoadResourceString(text_id_), file_name_,
                                    &tessark::IsAnsiLeadByte);
}

std::string CFileException::GetErrorMessage() const {
  return tessark::FileErrorMessage(cause(), file_name());
}

int CFileException::ReportError(unsigned int type, unsigned long help_context) const {
  return tessark::LayerMessageBox(GetErrorMessage(), type, help_context);
}

namespace tessark {

std::string FileErrorMessage(int cause, const std::string& file_name) {
  // The cause is added to a resource number below, so one out of range would load some unrelated
  // text.
  if (cause < 0 || cause >= CFileException::kCauseCount) cause = CFileException::generic;
  const std::string pattern =
      LoadResourceString(static_cast<UINT>(IDS_LAYER_FILE_ERROR_BASE + cause));
  const std::string name =
      file_name.empty() ? LoadResourceString(IDS_LAYER_UNNAMED_FILE) : file_name;
  return FormatMessageText(pattern, name, &IsAnsiLeadByte);
}

namespace {

void ReportOutOfMemory() {
  std::string text;
  try {
    // Loading can fail for the same lack of memory; the box is then asked for with an empty text.
    text = LoadResourceString(IDS_LAYER_OUT_OF_MEMORY);
  } catch (...) {
  }
  LayerMessageBox(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL,
                  HID_BASE_MESSAGE + IDS_LAYER_OUT_OF_MEMORY);
}

}  // namespace

// Call it only from a catch block: the bare throw ends the program when no exception is being
// handled.
void ReportCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const CFileException& failure) {
      failure.ReportError(MB_ICONSTOP);
    } catch (const CException& failure) {
      failure.ReportError(MB_ICONSTOP);
    } catch (const ReportableFailure& failure) {
      // This exception is not thrown; it is made only to form the message and show it.
      CNamedFileException(failure.ReportTextId(), failure.ReportSubject()).ReportError(MB_ICONSTOP);
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
    } catch (...) {
      LayerMessageBox(IDS_LAYER_UNEXPECTED_ERROR, MB_ICONSTOP);
    }
  } catch (const std::bad_alloc&) {
    // Forming the message itself ran out of memory.
    try {
      // A second failure here is dropped, as there is nothing left to report it with.
      ReportOutOfMemory();
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace tessark
