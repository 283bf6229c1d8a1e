// Failures of the program's own that the layer reports like its file
// failures when they leave a message handler: the stop icon, and one of the
// layer's texts with a name (usually a file's path) in place of "%1".
// Plain C++, so that modules below the layer can mix it into their own
// exception classes beside their std::exception base without linking the
// layer.
#pragma once

#include <string>

namespace tessark {

class ReportableFailure {
 public:
  virtual ~ReportableFailure() = default;

  // The number of the layer's text to show (see layer_ids.h), for instance
  // IDS_LAYER_BITMAP_UNREADABLE.
  virtual unsigned ReportTextId() const noexcept = 0;
  // What takes the place of "%1" in that text, in the ANSI code page.
  virtual std::string ReportSubject() const = 0;

 protected:
  ReportableFailure() = default;
  ReportableFailure(const ReportableFailure&) = default;
  ReportableFailure& operator=(const ReportableFailure&) = default;
};

}  // namespace tessark
