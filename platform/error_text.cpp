/*
 * Looks a system error code up in the platform's table, for its words or for its cause. A code the
 * table lacks still gets an answer: its number as text, and generic as its cause.
 */
#include "platform/error_text.h"

#include "platform/error_table.h"
#include "platform/file.h"

namespace tessark {
namespace {

const ErrorEntry* EntryOf(std::int32_t code) {
  for (const ErrorEntry& entry : SystemErrorTable()) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string SystemErrorText(std::int32_t code) {
  const ErrorEntry* entry = EntryOf(code);
  // An entry may exist only for its cause; without words it falls through to the number.
  if (entry != nullptr && entry->text != nullptr) return entry->text;
  return "system error " + std::to_string(code);
}

std::string FileErrorText(const CFileException& failure) {
  // Without a positive system code, only the cause is left to describe.
  if (failure.os_error() > 0) return SystemErrorText(failure.os_error());
  return CFileException::Describe(failure.cause());
}

}  // namespace tessark

// Code 0 (NO_ERROR on Windows) is no failure on either system.
CFileException::Cause CFileException::CauseFromOsError(std::int32_t code) noexcept {
  if (code == 0) return none;
  const tessark::ErrorEntry* entry = tessark::EntryOf(code);
  return entry != nullptr ? entry->cause : generic;
}
