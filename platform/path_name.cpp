/*
 * Finds separators and dots by walking the text forward one whole character at a time, because a
 * byte's role depends on the bytes before it; the name and title are then views cut at the
 * position found, sharing the caller's storage.
 */
#include "platform/path_name.h"

namespace tessark {

PathSyntax NativePathSyntax() {
#ifdef _WIN32
  return PathSyntax{"\\/:", &IsAnsiLeadByte};
#else
  return PathSyntax{"/", &IsAnsiLeadByte};
#endif
}

std::size_t FindLastOf(std::string_view text, std::string_view chars,
                       LeadBytePredicate is_lead_byte) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t step = CharacterSizeAt(text, i, is_lead_byte);
    if (step == 1 && chars.find(text[i]) != std::string_view::npos) last = i;
    i += step;
  }
  return last;
}

std::string_view FileNameOf(std::string_view full_path, const PathSyntax& syntax) {
  const std::size_t sep = FindLastOf(full_path, syntax.separators, syntax.is_lead_byte);
  // A path that ends in a separator gives an empty name, since substr accepts a start equal to the
  // size.
  return sep == std::string_view::npos ? full_path : full_path.substr(sep + 1);
}

std::string_view FileTitleOf(std::string_view file_name, LeadBytePredicate is_lead_byte) {
  const std::size_t dot = FindLastOf(file_name, ".", is_lead_byte);
  return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

}  // namespace tessark
