// Naming of the output file: the text goes beside the bitmap, named after
// the bitmap's file name up to its last dot, followed by ".txt". Pure string
// work on byte strings in the system's 8-bit code page; no file is touched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessark {

// Whether a byte starts a double-byte character in the paths' code page.
using LeadBytePredicate = bool (*)(unsigned char);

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

// The output path: the folder of `full_path` (with its closing separator),
// then `file_title`, then ".txt". The folder is `full_path` without
// `file_name` at its end; should `file_name` not end `full_path`, the folder
// is taken from `full_path` alone, up to its last separator.
std::string MakeOutputPath(std::string_view full_path, std::string_view file_name,
                           std::string_view file_title);

}  // namespace tessark
