// Naming of the output file: the text goes beside the bitmap, named after
// the bitmap's file name up to its last dot, followed by ".txt". Pure string
// work on byte strings in the system's 8-bit code page; no file is touched.
// The path splitting it builds on is platform/path_name.h.
#pragma once

#include <string>
#include <string_view>

namespace tessark {

// The output path: the folder of `full_path` (with its closing separator),
// then `file_title`, then ".txt". The folder is `full_path` without
// `file_name` at its end; should `file_name` not end `full_path`, the folder
// is taken from `full_path` alone, up to its last separator.
std::string MakeOutputPath(std::string_view full_path, std::string_view file_name,
                           std::string_view file_title);

}  // namespace tessark
