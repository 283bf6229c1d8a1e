// driver_stage.exe PROGRAM FOLDER: shows a program's About box (opened from
// the system menu) and then its main dialog, one step at a time, for
// screenshots. At each step it writes FOLDER\<step>.ready holding the
// screen rectangle to capture ("left top right bottom") and waits for
// FOLDER\<step>.done; then it ends the program. Exit code 0 when every step
// was shown; otherwise FOLDER\stage-error.txt says why. A GUI program: a
// console of its own would take the activation from the dialogs.
#include <windows.h>

#include <chrono>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/stage.h"
#include "testing/driver/window.h"

namespace driver = tessark::driver;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return driver::RunStage("driver_stage", 0, [](driver::StageRun& run) {
    run.main.post_syscommand(ID_SYS_ABOUT);
    const driver::Window about =
        driver::WaitForDialog(run.program.process_id(), run.resources.Dialog(IDD_ABOUT).caption);
    driver::WaitSteady([&] { return about.visible(); }, "the About box shown",
                       std::chrono::milliseconds(300));
    driver::StageStep(run.folder, "about", driver::Union(run.main.rect(), about.rect()));

    about.control(IDOK).click();
    driver::WaitSettled(run.program, run.main);
    // The main dialog second: with no window manager, wine shows the first
    // window of a desktop inactive until an activation inside it, here the
    // About box's end.
    driver::BringToFront(run.main);
    driver::WaitSteady([&] { return GetForegroundWindow() == run.main.handle(); },
                       "the main dialog in front", std::chrono::milliseconds(500));
    driver::StageStep(run.folder, "main", run.main.rect());
  });
}
