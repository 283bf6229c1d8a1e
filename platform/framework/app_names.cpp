/*
 * Finds the last separator and the last dot of a path and cuts the title and the help file's path
 * out between them.
 */
#include "platform/framework/app_names.h"

namespace tessark {

AppNames DeriveAppNames(std::string_view module_path, LeadBytePredicate is_lead_byte) {
  static constexpr std::string_view kSeparators = "\\/:";
  const std::size_t separator = FindLastOf(module_path, kSeparators, is_lead_byte);
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::size_t dot = FindLastOf(module_path, ".", is_lead_byte);
  // In "C:\my.tools\conv" the dot is at 5 and the name starts at 12, so nothing is cut.
  const std::string_view cut =
      dot != std::string_view::npos && dot >= name_start ? module_path.substr(0, dot) : module_path;

  AppNames names;
  names.title = std::string(cut.substr(name_start));
  names.help_path = std::string(cut) + ".HLP";
  return names;
}

}  // namespace tessark
