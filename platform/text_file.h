// Writes the character picture to its file.
#pragma once

#include <string_view>

namespace tessark {

// Creates the file at `path`, or empties an existing one without asking,
// writes all of `text` (no write at all when it is empty) and closes it.
// Throws CFileException on any failure; a file created before the failure
// stays on disk.
void WriteTextFile(std::string_view path, std::string_view text);

}  // namespace tessark
