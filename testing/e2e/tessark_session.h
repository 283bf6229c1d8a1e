// One run of Tessark.exe for an end-to-end test: the program started (from
// the build's folder, or a copy under another name), its main dialog found,
// and the probe in it, so that help calls never reach a help viewer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/probe.h"
#include "testing/driver/program.h"
#include "testing/driver/resources.h"
#include "testing/driver/window.h"

namespace tessark::e2e {

inline constexpr int kConvertButton = IDC_CONVERT;
inline constexpr UINT kAboutCommand = ID_SYS_ABOUT;

// Tessark.exe as built, beside the test program.
std::filesystem::path BuiltProgram();

// The resources of the built program, read once: the texts the tests look
// for on screen come from there.
const driver::ProgramResources& Resources();
// UTF-8, as the driver reads windows.
std::string MainCaption();
std::string AboutCaption();
// The title that the program takes from its file name, Tessark.exe.
std::string ProgramTitle();

// A folder of the test's own under the temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A copy of Tessark.exe in this folder under `file_name` (UTF-8).
  std::filesystem::path CopyOfProgram(const std::string& file_name) const;

 private:
  std::filesystem::path path_;
};

class Session {
 public:
  // Starts the program and waits for its main dialog; the probe is attached
  // before the test does anything.
  explicit Session(const std::filesystem::path& executable = BuiltProgram());

  driver::Program& program() { return program_; }
  const driver::Window& main() const { return main_; }
  driver::Probe& probe() { return probe_; }
  const driver::Probe& probe() const { return probe_; }

  // Opens the About box from the system menu and waits for it.
  driver::Window OpenAbout();

  // Throws unless the probe catches the program's help calls, so that a
  // test pressing F1 never starts the system's help viewer.
  void RequireHelpCapture() const;

  // The run is over: the main dialog alone, enabled.
  void Settle() { driver::WaitSettled(program_, main_); }

 private:
  driver::Program program_;
  driver::Window main_;
  driver::Probe probe_;
};

// Names a parameterised case after its `name` field.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& param_info) const {
    return param_info.param.name;
  }
};

}  // namespace tessark::e2e
