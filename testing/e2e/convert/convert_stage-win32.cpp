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

#include <chrono>

#include "res/resource_ids.h"
#include "testing/driver/dialogs.h"
#include "testing/driver/stage.h"
#include "testing/driver/text.h"
#include "testing/driver/window.h"

namespace driver = tessark::driver;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return driver::RunStage("convert_stage", 1, [](driver::StageRun& run) {
    driver::BringToFront(run.main);
    run.main.control(IDC_CONVERT).click();
    auto dialog = driver::FileDialog::Wait(run.program);
    dialog.Type(driver::Utf8(run.arguments[0]));
    driver::WaitSteady([&] { return dialog.window().visible(); }, "the file dialog shown",
                       std::chrono::milliseconds(500));
    driver::StageStep(run.folder, "file-dialog",
                      driver::Union(run.main.rect(), dialog.window().rect()));

    dialog.Open();
    dialog.WaitClosed();
    driver::WaitSettled(run.program, run.main);
  });
}
