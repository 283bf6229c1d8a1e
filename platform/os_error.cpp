/*
 * Throws a CFileException built from the code, the cause derived from it and a copied file name.
 */
#include "platform/os_error.h"

#include <string>

#include "platform/file.h"

namespace tessark {

void ThrowOsError(const char* operation, std::int32_t code, std::string_view file_name) {
  throw CFileException(CFileException::CauseFromOsError(code), code, std::string(file_name),
                       operation);
}

}  // namespace tessark
