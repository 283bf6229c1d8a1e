/*
 * Runs a program through a staged show and hands each step to an outside capturer by files in a
 * shared folder. RunStage starts the program, waits for its dialog to settle and calls the
 * callback, which can call StageStep per picture; exceptions end in an error file and exit code 1.
 */
#include "testing/driver/stage.h"

#include <chrono>
#include <exception>
#include <fstream>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/wait.h"

namespace tessark::driver {

// An empty rectangle counts too: {0,0,0,0} with {50,60,90,80} gives {0,0,90,80}.
RECT Union(RECT a, RECT b) {
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

void StageStep(const std::filesystem::path& folder, const std::string& name, RECT area) {
  {
    // The inner block closes the stream, so the text is flushed and the file free before the
    // rename.
    std::ofstream ready(folder / (name + ".ready.tmp"));
    ready << area.left << ' ' << area.top << ' ' << area.right << ' ' << area.bottom << '\n';
  }
  std::filesystem::rename(folder / (name + ".ready.tmp"), folder / (name + ".ready"));
  WaitUntil([&] { return std::filesystem::exists(folder / (name + ".done")); },
            "the capture of " + name, std::chrono::seconds(60));
}

int RunStage(const char* name, int extra_arguments, const std::function<void(StageRun&)>& show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // The count includes the program's own name: with one extra argument, argc must be 4.
  if (!argv || argc != 3 + extra_arguments) return 2;
  const std::filesystem::path folder = argv[2];
  try {
    ProgramResources resources(argv[1]);
    Program program = Program::Start(argv[1]);
    Window main = WaitForDialog(program.process_id(), resources.Dialog(IDD_CONVERT).caption);
    StageRun run{std::move(resources), std::move(program), main, folder,
                 std::vector<std::wstring>(argv + 3, argv + argc)};
    WaitSettled(run.program, run.main);
    show(run);
    run.main.post_command(IDCANCEL);
    run.program.WaitForExit();
    return 0;
  } catch (const std::exception& error) {
    std::ofstream(folder / "stage-error.txt") << name << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace tessark::driver
