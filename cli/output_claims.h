// Which inputs of one run would write the same output file. Checked before
// any conversion starts, so that two inputs (a.bmp and a.BMP, or the same
// file named twice) never write one output in turn, the second silently
// replacing the first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessark {

// For each output path (nothing for an input that writes no file), the
// index of the earliest earlier entry that names the same file, or nothing.
// Two paths name the same file when their folders are one folder (the same
// file identity; the same spelling where the folder does not exist) and
// their file names are equal as the platform compares them: byte for byte
// on POSIX, ignoring the case of ASCII letters on Windows.
std::vector<std::optional<std::size_t>> FindSharedOutputs(
    const std::vector<std::optional<std::string>>& outputs);

}  // namespace tessark
