// convert_stage.exe PROGRAM FOLDER BITMAP: shows a conversion in a program
// one step at a time, for screenshots: presses the convert button, types
// BITMAP (a full path) into the file dialog and, once FOLDER\file-dialog.done
// exists, confirms it; waits until the conversion is over and ends the
// program. At the step it writes FOLDER\file-dialog.ready holding the screen
// rectangle to capture ("left top right bottom"). Exit code 0 when the
// conversion ran and showed nothing; otherwise FOLDER\stage-error.txt says
// why. A GUI program: a console of its own would take the activation from
// the dialogs.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/program.h"
#include "testing/driver/resources.h"
#include "testing/driver/stage.h"
#include "testing/driver/text.h"
#include "testing/driver/window.h"

using tessark::driver::StageStep;
using tessark::driver::Union;
using tessark::driver::Window;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4) return 2;
  const std::filesystem::path folder = argv[2];
  try {
    // The windows are found by the captions in the program's own resources.
    const tessark::driver::ProgramResources resources(argv[1]);
    auto program = tessark::driver::Program::Start(argv[1]);
    Window main =
        tessark::driver::WaitForDialog(program.process_id(), resources.Dialog(IDD_CONVERT).caption);
    tessark::driver::WaitSettled(program, main);
    tessark::driver::BringToFront(main);

    main.control(IDC_CONVERT).click();
    auto dialog = tessark::driver::FileDialog::Wait(program);
    dialog.Type(tessark::driver::Utf8(argv[3]));
    tessark::driver::WaitSteady([&] { return dialog.window().visible(); }, "the file dialog shown",
                                std::chrono::milliseconds(500));
    StageStep(folder, "file-dialog", Union(main.rect(), dialog.window().rect()));

    dialog.Open();
    dialog.WaitClosed();
    tessark::driver::WaitSettled(program, main);
    main.post_command(IDCANCEL);
    program.WaitForExit();
    return 0;
  } catch (const std::exception& error) {
    std::ofstream(folder / "stage-error.txt") << "convert_stage: " << error.what() << '\n';
    return 1;
  }
}
