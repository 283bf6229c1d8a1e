/*
 * Reaches the console and the standard streams through Win32 handles, looked up again on each call
 * rather than kept. The only state shared between calls is the armed flag, set by
 * ArmColorResetOnInterrupt and read by ResetColorOnInterrupt. It is accessed atomically because
 * Windows runs console control handlers on a thread of their own.
 */
#include <windows.h>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/scoped_handle.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// Windows gives a process without a standard handle none at all, and
// nothing the program opens takes its place.
void OpenClosedStandardStreams() {}

bool StandardStreamWasClosed(int) { return false; }

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  // The call fails on a file or pipe, so redirected output counts as no terminal.
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

std::optional<TerminalSize> TerminalWindowSize() {
  // Standard input is a console's input side, which has no window of its
  // own; the console's screen stands in for it.
  const FileHandle screen(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  for (HANDLE handle :
       {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE), screen.get()}) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info)) {
      // The window's edges are inclusive, hence the + 1: Left 0 and Right 119 make 120 columns.
      return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                          info.srWindow.Bottom - info.srWindow.Top + 1};
    }
  }
  return std::nullopt;
}

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  const char* name = stream == StandardStream::kOutput ? "standard output" : "standard error";
  HANDLE handle = HandleOf(stream);
  // Null means the process has no such stream, INVALID_HANDLE_VALUE that the lookup failed.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, name, "GetStdHandle");
  }
  WriteAll(handle, data, size, name);
}

namespace {
volatile LONG g_color_reset_armed = 0;
}

void ArmColorResetOnInterrupt(bool armed) {
  InterlockedExchange(&g_color_reset_armed, armed ? 1 : 0);
}

void ResetColorOnInterrupt() noexcept {
  static const char kReset[] = "\x1b[0m";
  // Swapping 0 for 0 changes nothing: it is an atomic read, and the flag stays armed.
  if (InterlockedCompareExchange(&g_color_reset_armed, 0, 0) == 1) {
    DWORD written = 0;
    // The - 1 leaves out the terminating zero, so four bytes go out.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kReset, sizeof kReset - 1, &written, nullptr);
  }
}

void EnableTerminalColor() {
  HANDLE handle = HandleOf(StandardStream::kOutput);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // Adds the one bit to the current mode, keeping the console's other settings.
    SetConsoleMode(handle, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
  }
}

}  // namespace tessark
