#include <windows.h>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/write_all.h"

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

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  const char* name = stream == StandardStream::kOutput ? "standard output" : "standard error";
  HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, name, "GetStdHandle");
  }
  WriteAll(handle, data, size, name);
}

void EnableTerminalColor() {
  HANDLE handle = HandleOf(StandardStream::kOutput);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    SetConsoleMode(handle, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
  }
}

}  // namespace tessark
