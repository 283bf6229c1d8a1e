// A file name as messages write it: each control character (a line break,
// the escape that starts a terminal's colour codes, DEL) as a backslash
// escape, \n, \r and \t by letter and the others as \xHH; every other byte,
// backslashes and the bytes of other scripts included, as it is. A name
// then never breaks a message's line nor sends a terminal a command.
#pragma once

#include <string>
#include <string_view>

namespace tessark {

std::string PrintableName(std::string_view name);

}  // namespace tessark
