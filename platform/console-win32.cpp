#include <windows.h>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/scoped_handle.h"

namespace tessark {
namespace {

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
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
      return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                          info.srWindow.Bottom - info.srWindow.Top + 1};
    }
  }
  return std::nullopt;
}

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  const char* name = stream == StandardStream::kOutput ? "standard output" : "standard error";
  HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, name);
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD ask = size > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(size);
    DWORD stored = 0;
    if (!WriteFile(handle, bytes, ask, &stored, nullptr)) {
      const auto code = static_cast<std::int32_t>(GetLastError());
      throw CFileException(CFileException::CauseFromOsError(code), code, name);
    }
    if (stored == 0) throw CFileException(CFileException::diskFull, -1, name);
    bytes += stored;
    size -= stored;
  }
}

void EnableTerminalColor() {
  HANDLE handle = HandleOf(StandardStream::kOutput);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    SetConsoleMode(handle, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
  }
}

}  // namespace tessark
