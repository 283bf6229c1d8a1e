/*
 * Finds the built program beside the test program, starts it and gives tests the texts it should
 * show. The resources are read at the first call of Resources and kept, and the captions taken
 * from them are what Session and OpenAbout wait for.
 */
#include "testing/e2e/tessark_session.h"

#include <windows.h>

#include "testing/driver/text.h"

namespace tessark::e2e {
std::filesystem::path BuiltProgram() { return driver::OwnFolder() / "Tessark.exe"; }

const driver::ProgramResources& Resources() {
  static const driver::ProgramResources resources(BuiltProgram());
  return resources;
}

std::string MainCaption() { return Resources().Dialog(IDD_CONVERT).caption; }
std::string AboutCaption() { return Resources().Dialog(IDD_ABOUT).caption; }
std::string ProgramTitle() { return driver::Utf8(BuiltProgram().stem().wstring()); }

// The process id separates test programs running at once, the counter the folders within one.
// Anything left under the same name is removed first.
ScratchFolder::ScratchFolder() {
  static int count = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("tessark-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::CopyOfProgram(const std::string& file_name) const {
  std::filesystem::path copy = path_ / driver::Wide(file_name);
  std::filesystem::copy_file(BuiltProgram(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// Each member needs the one before it, so their order in the class must stay program, dialog,
// probe.
Session::Session(const std::filesystem::path& executable)
    : program_(driver::Program::Start(executable)),
      main_(driver::WaitForDialog(program_.process_id(), MainCaption())),
      probe_(driver::Probe::Attach(main_)) {}

driver::Window Session::OpenAbout() {
  main_.post_syscommand(kAboutCommand);
  return driver::WaitForDialog(program_.process_id(), AboutCaption());
}

void Session::RequireHelpCapture() const {
  if (probe_.patched_imports() != 1)
    throw driver::DriverError("the probe redirected " + std::to_string(probe_.patched_imports()) +
                              " WinHelp imports of the program, not one");
}

}  // namespace tessark::e2e
