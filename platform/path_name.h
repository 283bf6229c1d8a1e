// Splitting a path into its folder, its file name and the name's title.
// Pure string work on byte strings in the system's 8-bit code page; no file
// is touched.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ansi_code_page.h"

namespace tessark {

// How the platform spells paths: the bytes that end a folder name, and the
// lead-byte test by which double-byte characters are stepped over whole.
struct PathSyntax {
  std::string_view separators;
  LeadBytePredicate is_lead_byte;
};

// Windows: '\', '/' and ':' in the ANSI code page (code page 936 has trail
// bytes equal to '\'). POSIX: '/' in UTF-8, where neither '/' nor '.' can
// occur inside a character.
PathSyntax NativePathSyntax();

// Position of the last byte of `text` that is one of `chars` and not part of
// a double-byte character, or npos.
std::size_t FindLastOf(std::string_view text, std::string_view chars,
                       LeadBytePredicate is_lead_byte);

// The last component of a full path: everything after its last separator.
std::string_view FileNameOf(std::string_view full_path,
                            const PathSyntax& syntax = NativePathSyntax());

// A file name cut before its last dot; the whole name when it has none.
std::string_view FileTitleOf(std::string_view file_name,
                             LeadBytePredicate is_lead_byte = NativePathSyntax().is_lead_byte);

}  // namespace tessark
