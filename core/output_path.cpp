/*
 * Cuts a path into folder, name and title, and joins folder and title into the output's path. Both
 * cuts rest on FindLastOf, which walks whole characters, not bytes. The views returned point into
 * the caller's text, which must outlive them.
 */
#include "core/output_path.h"

#include "platform/ansi_code_page.h"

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
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The scan runs from the front because a trail byte cannot be told from behind. A lead byte
    // that ends the text has no partner and is tested as a single byte.
    if (is_lead_byte(byte) && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (chars.find(text[i]) != std::string_view::npos) last = i;
    ++i;
  }
  return last;
}

std::string_view FileNameOf(std::string_view full_path, const PathSyntax& syntax) {
  const std::size_t sep = FindLastOf(full_path, syntax.separators, syntax.is_lead_byte);
  // A path that ends in a separator gives an empty name.
  return sep == std::string_view::npos ? full_path : full_path.substr(sep + 1);
}

std::string_view FileTitleOf(std::string_view file_name, LeadBytePredicate is_lead_byte) {
  const std::size_t dot = FindLastOf(file_name, ".", is_lead_byte);
  return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

std::string MakeOutputPath(std::string_view full_path, std::string_view file_name,
                           std::string_view file_title) {
  std::string_view folder;
  // For "C:\pics\cat.bmp" and "cat.bmp", 15 - 7 leaves the 8 bytes "C:\pics\".
  if (full_path.ends_with(file_name)) {
    folder = full_path.substr(0, full_path.size() - file_name.size());
  } else {
    folder = full_path.substr(0, full_path.size() - FileNameOf(full_path).size());
  }
  std::string result;
  result.reserve(folder.size() + file_title.size() + 4);
  result.append(folder).append(file_title).append(".txt");
  return result;
}

}  // namespace tessark
