// Text conversions of the test driver: the driver speaks UTF-8 to tests and
// UTF-16 to the system.
#pragma once

#include <string>
#include <string_view>

namespace tessark::driver {

// UTF-16 to UTF-8.
std::string Utf8(std::wstring_view text);

// UTF-8 to UTF-16.
std::wstring Wide(std::string_view text);

// Bytes in the system's ANSI code page (936 under the test setup) to UTF-8.
std::string Utf8FromAnsi(std::string_view bytes);

}  // namespace tessark::driver
