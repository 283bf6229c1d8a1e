#include "platform/error_text.h"

#include "platform/file.h"

namespace tessark {

std::string FileErrorText(const CFileException& failure) {
  if (failure.os_error() > 0) return SystemErrorText(failure.os_error());
  return CFileException::Describe(failure.cause());
}

}  // namespace tessark
