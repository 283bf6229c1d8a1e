/*
 * Converts text between UTF-16, UTF-8 and the ANSI code page. Each conversion calls the system
 * twice, first for the size, then to fill a string of that size.
 */
#include "testing/driver/text.h"

#include <windows.h>

namespace tessark::driver {
namespace {

std::wstring ToWide(UINT code_page, std::string_view text) {
  // The system call treats a zero length as an error, so empty text returns early.
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  // The explicit length keeps a terminator out of the count: U+00E9 alone gives 2 bytes.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(std::string_view text) { return ToWide(CP_UTF8, text); }

std::string Utf8FromAnsi(std::string_view bytes) { return Utf8(ToWide(CP_ACP, bytes)); }

}  // namespace tessark::driver
