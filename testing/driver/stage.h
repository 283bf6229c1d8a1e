// The hand-over between a stage program, which shows a program one step at
// a time, and scripts/screenshots.sh, which captures each step.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/driver/program.h"
#include "testing/driver/resources.h"
#include "testing/driver/window.h"

namespace tessark::driver {

// The smallest rectangle that holds both.
RECT Union(RECT a, RECT b);

// Announces step `name` by writing FOLDER\<name>.ready with the screen
// rectangle to capture ("left top right bottom"), written under another name
// first so the script never reads half of it, then waits up to a minute for
// FOLDER\<name>.done. Throws DriverError when the capture never comes.
void StageStep(const std::filesystem::path& folder, const std::string& name, RECT area);

// What a stage program works with: the program it shows, started, with its
// main dialog found by the caption in the program's resources and settled;
// the folder of the hand-over; and the arguments after those two.
struct StageRun {
  ProgramResources resources;
  Program program;
  Window main;
  std::filesystem::path folder;
  std::vector<std::wstring> arguments;
};

// The whole of a stage program called `name`, run as "name PROGRAM FOLDER"
// and `extra_arguments` more: 2 for a wrong command line; otherwise runs
// `show`, then ends the program with IDCANCEL and waits for it to go. 0 when
// all went well; 1, with FOLDER\stage-error.txt saying why, when not.
int RunStage(const char* name, int extra_arguments, const std::function<void(StageRun&)>& show);

}  // namespace tessark::driver
