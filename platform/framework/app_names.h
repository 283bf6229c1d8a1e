// The names the layer derives from the executable's path at start-up: the
// application title (caption of every message box the layer shows) and the
// help file's path.
#pragma once

#include <string>
#include <string_view>

#include "platform/path_name.h"

namespace tessark {

struct AppNames {
  std::string title;      // the executable's name without its extension
  std::string help_path;  // the path without the extension, then ".HLP"
};

// Cuts `module_path` at the last '.' of its last component and takes the
// text after the last '\', '/' or ':' as the title. Double-byte characters
// are stepped over whole, so a trail byte is never taken for a dot or a
// separator. A dot inside a folder name is not an extension.
AppNames DeriveAppNames(std::string_view module_path, LeadBytePredicate is_lead_byte);

}  // namespace tessark
