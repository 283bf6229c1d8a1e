// The hand-over between a stage program, which shows a program one step at
// a time, and scripts/screenshots.sh, which captures each step.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace tessark::driver {

// The smallest rectangle that holds both.
RECT Union(RECT a, RECT b);

// Announces step `name` by writing FOLDER\<name>.ready with the screen
// rectangle to capture ("left top right bottom"), written under another name
// first so the script never reads half of it, then waits up to a minute for
// FOLDER\<name>.done. Throws DriverError when the capture never comes.
void StageStep(const std::filesystem::path& folder, const std::string& name, RECT area);

}  // namespace tessark::driver
