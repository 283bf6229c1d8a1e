// driver_stage.exe PROGRAM FOLDER: shows a program's About box (opened from
// the system menu) and then its main dialog, one step at a time, for
// screenshots. At each step it writes FOLDER\<step>.ready holding the
// screen rectangle to capture ("left top right bottom") and waits for
// FOLDER\<step>.done; then it ends the program. Exit code 0 when every step
// was shown; otherwise FOLDER\stage-error.txt says why. A GUI program: a
// console of its own would take the activation from the dialogs.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/program.h"
#include "testing/driver/resources.h"
#include "testing/driver/stage.h"
#include "testing/driver/window.h"

using tessark::driver::StageStep;
using tessark::driver::Union;
using tessark::driver::Window;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) return 2;
  const std::filesystem::path folder = argv[2];
  try {
    // The windows are found by the captions in the program's own resources.
    const tessark::driver::ProgramResources resources(argv[1]);
    auto program = tessark::driver::Program::Start(argv[1]);
    Window main =
        tessark::driver::WaitForDialog(program.process_id(), resources.Dialog(IDD_CONVERT).caption);
    tessark::driver::WaitSettled(program, main);
    main.post_syscommand(ID_SYS_ABOUT);
    Window about =
        tessark::driver::WaitForDialog(program.process_id(), resources.Dialog(IDD_ABOUT).caption);
    tessark::driver::WaitSteady([&] { return about.visible(); }, "the About box shown",
                                std::chrono::milliseconds(300));
    StageStep(folder, "about", Union(main.rect(), about.rect()));

    about.control(IDOK).click();
    tessark::driver::WaitSettled(program, main);
    // The main dialog second: with no window manager, wine shows the first
    // window of a desktop inactive until an activation inside it, here the
    // About box's end.
    tessark::driver::BringToFront(main);
    tessark::driver::WaitSteady([&] { return GetForegroundWindow() == main.handle(); },
                                "the main dialog in front", std::chrono::milliseconds(500));
    StageStep(folder, "main", main.rect());

    main.post_command(IDCANCEL);
    program.WaitForExit();
    return 0;
  } catch (const std::exception& error) {
    std::ofstream(folder / "stage-error.txt") << "driver_stage: " << error.what() << '\n';
    return 1;
  }
}
