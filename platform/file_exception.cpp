/*
 * Builds the exception's text once, at construction, from the file name and the words Describe
 * finds for the cause, so what() only hands out a stored string.
 */
#include <utility>

#include "platform/file.h"

// The operation's pointer is kept, not its text, so the text must outlive the exception; null
// becomes an empty string.
CFileException::CFileException(Cause cause, std::int32_t os_error, std::string file_name,
                               const char* operation)
    : cause_(cause),
      os_error_(os_error),
      file_name_(std::move(file_name)),
      operation_(operation != nullptr ? operation : "") {
  message_ = file_name_.empty() ? std::string("(unnamed file)") : file_name_;
  message_ += ": ";
  message_ += Describe(cause_);
}

const char* CFileException::Describe(Cause cause) noexcept {
  static constexpr const char* kTexts[kCauseCount] = {
      "no error",
      "unspecified error",
      "file not found",
      "all or part of the path is invalid",
      "too many open files",
      "access was denied",
      "invalid file handle",
      "the current directory cannot be removed",
      "the directory is full",
      "positioning in the file failed",
      "hardware input/output error",
      "sharing violation",
      "locking violation",
      "the disk is full",
      "the end of the file was reached",
  };
  const int index = static_cast<int>(cause);
  // A number outside 0 to 14 gets the generic words: 15, for instance, reads kTexts[1].
  return index >= 0 && index < kCauseCount ? kTexts[index] : kTexts[generic];
}
