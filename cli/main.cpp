// tessark: pictures to character pictures on the command line.
#include "cli/options.h"
#include "cli/run.h"
#include "platform/console.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  // Before anything is opened, so that nothing takes a closed stream's
  // number (platform/console.h).
  tessark::OpenClosedStandardStreams();
  const tessark::CommandLine command = tessark::ParseCommandLine(argc, argv);
  if (!command.run) {
    try {
      if (!command.out.empty()) {
        tessark::WriteStandard(tessark::StandardStream::kOutput, command.out.data(),
                               command.out.size());
      }
      if (!command.error.empty()) {
        tessark::WriteStandard(tessark::StandardStream::kError, command.error.data(),
                               command.error.size());
      }
    } catch (const CFileException&) {
      return command.exit_code == 0 ? tessark::kExitSomeFailed : command.exit_code;
    }
    return command.exit_code;
  }
  return tessark::RunConversions(command.options);
}
