// The texts of a program's resources, read from its executable file without
// running it: the captions and control texts of its dialog templates and
// the strings of its string table. The end-to-end tests and the stage
// programs look for what the program shows through these, so a text changed
// in the resource script needs no second copy in the tests.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/driver/owners.h"

namespace tessark::driver {

// One control of a dialog template. A class or text given by number (the
// predefined classes, an icon's resource) reads "#n".
struct TemplateControl {
  int id = 0;
  std::string window_class;  // "Button", "Static", ... or "#n"
  std::string text;          // UTF-8
};

struct DialogTexts {
  std::string caption;                    // UTF-8
  std::vector<TemplateControl> controls;  // in the template's order

  // The text of control `id`; throws DriverError when the template has none.
  const std::string& control(int id) const;
};

class ProgramResources {
 public:
  // Loads `executable` as a data file; throws DriverError when it cannot.
  explicit ProgramResources(const std::filesystem::path& executable);

  // String `id` of the string table, UTF-8; throws DriverError when the
  // table has no such string.
  std::string String(UINT id) const;

  // Dialog template `id`; throws DriverError when there is none or it is
  // damaged.
  DialogTexts Dialog(UINT id) const;

 private:
  std::string name_;  // UTF-8, for messages
  Module module_;
};

}  // namespace tessark::driver
